#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <httplib.h>

namespace confserver {

// The server's connection workers. Every open connection holds a worker
// while it waits for its next request, so a fixed pool lets a handful of
// idle or slow clients starve everybody else. This queue starts a worker
// whenever none is free, up to a generous ceiling, and lets surplus
// workers end after a quiet spell. Connections that find every worker busy
// wait, up to a limit; beyond it the load is shed: the task runs at once on
// the accepting thread with isShedding() true, and is to close its
// connection unserved. So is a task for which the system refuses a new
// worker (a limit of its resources): the workers there are go on. So is a
// task that comes once the queue shuts down. Behind the server's front the
// connections are nginx's, which waits on slow clients itself: a worker
// here serves a whole request at loopback speed.
class CGrowingTaskQueue : public httplib::TaskQueue
{
public:
    // Runs a worker's loop on a thread of its own, which outlives the call;
    // throws like std::thread when the system has no thread to give.
    using ThreadStarter = std::function<void(std::function<void()> loop)>;

    // taskEnded: called on the worker after each task it ran, to let go of
    // what the task's thread held for it.
    explicit CGrowingTaskQueue(size_t maxWorkers = 512, size_t maxWaiting = 1024, size_t keptWorkers = 8,
                               ThreadStarter startThread = startDetached, std::function<void()> taskEnded = {});
    ~CGrowingTaskQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    size_t workerCount() const;
    // True on the thread running a task that is shed.
    static bool isShedding();
    static void startDetached(std::function<void()> loop);

private:
    void work();
    // False when the system refuses the thread.
    bool startWorker();
    // Runs the task on this thread, to close its connection unserved.
    static void shed(const std::function<void()> &fn);

    const size_t m_maxWorkers;
    const size_t m_maxWaiting;
    const size_t m_keptWorkers;
    const ThreadStarter m_startThread;
    const std::function<void()> m_taskEnded;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_allDone;
    std::deque<std::function<void()>> m_tasks;
    size_t m_workers = 0;
    size_t m_idle = 0;
    bool m_bShutdown = false;
};

} // namespace confserver
