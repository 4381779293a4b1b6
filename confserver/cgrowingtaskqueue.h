#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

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
// worker (a limit of its resources): the workers there are go on.
// Keyed, the queue asks each task for its key as it comes (the task runs at
// once on the enqueuing thread with askedKey() set, tells its key and
// returns), and a free worker takes the oldest task of the key that has the
// fewest tasks running: a key with many tasks waiting does not make
// another's wait behind all of them.
class CGrowingTaskQueue : public httplib::TaskQueue
{
public:
    // Runs a worker's loop on a thread of its own, which outlives the call;
    // throws like std::thread when the system has no thread to give.
    using ThreadStarter = std::function<void(std::function<void()> loop)>;

    explicit CGrowingTaskQueue(size_t maxWorkers = 512, size_t maxWaiting = 1024, size_t keptWorkers = 8,
                               ThreadStarter startThread = startDetached, bool keyed = false);
    ~CGrowingTaskQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    size_t workerCount() const;
    // True on the thread running a task that is shed.
    static bool isShedding();
    // Set on the enqueuing thread while a keyed queue asks a task for its
    // key: the task stores it there and returns without doing its work.
    static std::string *askedKey();
    static void startDetached(std::function<void()> loop);

private:
    struct CTask
    {
        std::string key;
        std::function<void()> run;
    };

    void work();
    // The next task a free worker takes; tasks are waiting.
    std::deque<CTask>::iterator nextTask();
    // False when the system refuses the thread.
    bool startWorker();
    // Runs the task on this thread, to close its connection unserved.
    static void shed(const std::function<void()> &fn);

    const size_t m_maxWorkers;
    const size_t m_maxWaiting;
    const size_t m_keptWorkers;
    const ThreadStarter m_startThread;
    const bool m_bKeyed;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_allDone;
    std::deque<CTask> m_tasks;
    // Tasks running, by key.
    std::map<std::string, size_t> m_running;
    size_t m_workers = 0;
    size_t m_idle = 0;
    bool m_bShutdown = false;
};

} // namespace confserver
