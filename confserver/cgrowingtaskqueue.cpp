/*
 * enqueue() decides under m_mutex whether a task waits in m_tasks, gets a newly started worker, or
 * is shed on the caller's thread. Each started worker runs work(), which takes tasks through
 * nextTask() and keeps m_idle, m_workers and m_running current. shutdown() sets the flag, wakes
 * every waiting loop and blocks until the last worker to leave signals m_allDone.
 */
#include "cgrowingtaskqueue.h"

#include <chrono>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

namespace confserver {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(30);
// Set while a shed task runs.
thread_local bool t_bShedding = false;
// Set while a keyed queue asks a task for its key.
thread_local std::string *t_askedKey = nullptr;
} // namespace

CGrowingTaskQueue::CGrowingTaskQueue(size_t maxWorkers, size_t maxWaiting, size_t keptWorkers,
                                     ThreadStarter startThread, bool keyed)
    : m_maxWorkers(maxWorkers), m_maxWaiting(maxWaiting), m_keptWorkers(keptWorkers),
      m_startThread(std::move(startThread)), m_bKeyed(keyed)
{
}

bool CGrowingTaskQueue::isShedding()
{
    return t_bShedding;
}

std::string *CGrowingTaskQueue::askedKey()
{
    return t_askedKey;
}

void CGrowingTaskQueue::startDetached(std::function<void()> loop)
{
    // Detached: shutdown() waits for the count of workers to reach zero instead.
    std::thread(std::move(loop)).detach();
}

void CGrowingTaskQueue::shed(const std::function<void()> &fn)
{
    t_bShedding = true;
    fn();
    t_bShedding = false;
}

CGrowingTaskQueue::~CGrowingTaskQueue()
{
    shutdown();
}

void CGrowingTaskQueue::enqueue(std::function<void()> fn)
{
    CTask task{std::string(), std::move(fn)};
    if (m_bKeyed) {
        // The key is asked for before the lock is taken, so it is known before the task is placed.
        t_askedKey = &task.key;
        task.run();
        t_askedKey = nullptr;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bShutdown) {
        return;
    }
    // Idle workers count as room, since each takes one queued task. For example, with 512 of 512
    // workers, 2 idle and maxWaiting 1024, the 1026th queued task is shed.
    if (m_workers >= m_maxWorkers && m_tasks.size() >= m_idle + m_maxWaiting) {
        lock.unlock();
        shed(task.run);
        return;
    }
    // An idle worker beyond the tasks already queued will take this one; at the ceiling the task
    // waits without a new worker.
    if (m_idle > m_tasks.size() || m_workers >= m_maxWorkers) {
        m_tasks.push_back(std::move(task));
        m_wake.notify_one();
        return;
    }
    if (!startWorker()) {
        lock.unlock();
        shed(task.run);
        return;
    }
    // The new loop blocks on m_mutex until this call returns, so the count and the task are in
    // place before it looks.
    ++m_workers;
    m_tasks.push_back(std::move(task));
}

bool CGrowingTaskQueue::startWorker()
{
    try {
        m_startThread([this] { work(); });
        return true;
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    return false;
}

void CGrowingTaskQueue::shutdown()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bShutdown = true;
    m_wake.notify_all();
    m_allDone.wait(lock, [this] { return m_workers == 0; });
}

size_t CGrowingTaskQueue::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers;
}

void CGrowingTaskQueue::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        // False only when the idle lifetime passed with no task and no shutdown.
        const bool woken = m_wake.wait_for(lock, kIdleLifetime, [this] { return m_bShutdown || !m_tasks.empty(); });
        --m_idle;
        // Queued connections are still served during shutdown: the server
        // has stopped accepting, and dropping them would leave their
        // sockets open.
        if (m_tasks.empty() && (m_bShutdown || (!woken && m_workers > m_keptWorkers))) {
            break;
        }
        // Reached when time ran out for one of the kept workers: it waits another lifetime.
        if (m_tasks.empty()) {
            continue;
        }
        const auto next = nextTask();
        CTask task = std::move(*next);
        m_tasks.erase(next);
        // Counted before unlocking so that other workers' nextTask() weighs this key; unkeyed,
        // every task shares the empty key.
        ++m_running[task.key];
        lock.unlock();
        task.run();
        lock.lock();
        const auto running = m_running.find(task.key);
        if (--running->second == 0) {
            m_running.erase(running);
        }
    }
    // Only the last worker to leave wakes shutdown().
    if (--m_workers == 0) {
        m_allDone.notify_all();
    }
}

std::deque<CGrowingTaskQueue::CTask>::iterator CGrowingTaskQueue::nextTask()
{
    auto next = m_tasks.begin();
    size_t fewest = std::numeric_limits<size_t>::max();
    // A key with nothing running cannot be beaten, so the scan stops there; strict < keeps the
    // oldest of equals. Running a:2 and b:0 with a queue of [a, a, b] picks the b.
    for (auto task = m_tasks.begin(); task != m_tasks.end() && fewest > 0; ++task) {
        const auto running = m_running.find(task->key);
        const size_t count = running == m_running.end() ? 0 : running->second;
        if (count < fewest) {
            fewest = count;
            next = task;
        }
    }
    return next;
}

} // namespace confserver
