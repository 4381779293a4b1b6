/*
 * Runs connection tasks on a worker pool that grows on demand and shrinks after idle time. enqueue
 * hands a task to an idle worker, queues it, starts a new worker, or sheds it onto the caller's
 * thread. Workers in work() take tasks from the shared deque under m_mutex and count themselves in
 * m_idle while they wait. shutdown sets the flag, wakes every worker and waits until the last one
 * to leave signals m_allDone.
 */
#include "http/cgrowingtaskqueue.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>

namespace confserver {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(30);
// Set while a shed task runs.
thread_local bool t_bShedding = false;
} // namespace

CGrowingTaskQueue::CGrowingTaskQueue(size_t maxWorkers, size_t maxWaiting, size_t keptWorkers,
                                     ThreadStarter startThread, std::function<void()> taskEnded)
    : m_maxWorkers(maxWorkers), m_maxWaiting(maxWaiting), m_keptWorkers(keptWorkers),
      m_startThread(std::move(startThread)), m_taskEnded(std::move(taskEnded))
{
}

bool CGrowingTaskQueue::isShedding()
{
    return t_bShedding;
}

void CGrowingTaskQueue::startDetached(std::function<void()> loop)
{
    // Detached: shutdown() waits for the count of workers to reach zero instead.
    std::thread(std::move(loop)).detach();
}

void CGrowingTaskQueue::shed(const std::function<void()> &fn)
{
    // The flag is thread-local, so only the task run here, on the accepting thread, sees
    // isShedding() as true.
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
    std::unique_lock<std::mutex> lock(m_mutex);
    // Dropped unrun, the task would leave its connection open.
    if (m_bShutdown || (m_workers >= m_maxWorkers && m_tasks.size() >= m_idle + m_maxWaiting)) {
        lock.unlock();
        shed(fn);
        return;
    }
    // An idle worker not yet claimed by a queued task will pick this one up, so no thread is
    // started; at the ceiling the task simply waits.
    if (m_idle > m_tasks.size() || m_workers >= m_maxWorkers) {
        m_tasks.push_back(std::move(fn));
        m_wake.notify_one();
        return;
    }
    // The lock is still held here, so the new worker blocks on m_mutex until this call has counted
    // it and queued the task.
    if (!startWorker()) {
        lock.unlock();
        shed(fn);
        return;
    }
    ++m_workers;
    m_tasks.push_back(std::move(fn));
}

bool CGrowingTaskQueue::startWorker()
{
    try {
        // The loop captures this, so the queue must outlive its workers; the destructor's shutdown
        // waits for all of them.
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
        // wait_for returns the predicate's value, so false means 30 seconds passed with no task
        // and no shutdown.
        const bool woken = m_wake.wait_for(lock, kIdleLifetime, [this] { return m_bShutdown || !m_tasks.empty(); });
        --m_idle;
        // Queued connections are still served during shutdown: the server
        // has stopped accepting, and dropping them would leave their
        // sockets open.
        if (m_tasks.empty() && (m_bShutdown || (!woken && m_workers > m_keptWorkers))) {
            // A worker ends only when no task is queued, and either shutdown began or its wait
            // timed out while more than m_keptWorkers exist; the kept ones keep waiting.
            break;
        }
        if (m_tasks.empty()) {
            continue;
        }
        const std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The lock is released while the task runs, so enqueue and the other workers go on
        // meanwhile.
        lock.unlock();
        task();
        if (m_taskEnded) {
            m_taskEnded();
        }
        lock.lock();
    }
    // The last worker to leave wakes shutdown, which waits for the count to reach zero.
    if (--m_workers == 0) {
        m_allDone.notify_all();
    }
}

} // namespace confserver
