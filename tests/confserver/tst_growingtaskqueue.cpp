#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "http/cgrowingtaskqueue.h"
#include "statewait.h"

using confserver::CGrowingTaskQueue;

namespace {

// Starts workers as the queue would, but refuses the next threads when it
// is told to, the way a process at its limit of threads is refused.
class CRefusingStarter
{
public:
    void refuseNext(int threads) { m_refusals = threads; }
    CGrowingTaskQueue::ThreadStarter starter()
    {
        return [this](std::function<void()> loop) {
            if (m_refusals.fetch_sub(1) > 0) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            CGrowingTaskQueue::startDetached(std::move(loop));
        };
    }

private:
    std::atomic<int> m_refusals{0};
};

// A task that says whether it was shed, and may hold its worker until let go.
class CTask
{
public:
    std::function<void()> run(bool hold = false)
    {
        return [this, hold] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_bShed = CGrowingTaskQueue::isShedding();
            m_bRan = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this, hold] { return !hold || m_bReleased; });
        };
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }
    bool ran()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bRan;
    }
    bool wasShed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bShed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bRan = false;
    bool m_bShed = false;
    bool m_bReleased = false;
};

} // namespace

// The connection workers' queue when the system has no thread to give, and
// when it stops.
class TestGrowingTaskQueue : public QObject
{
    Q_OBJECT

private slots:
    void refusedThreadShedsOnlyItsTask();
    void taskAfterShutdownIsShed();
};

// A thread the system refuses ends the one connection that needed it: its
// task is shed (it closes the connection unserved) instead of an exception
// ending the server, and the workers already there, and those started
// later, serve on.
void TestGrowingTaskQueue::refusedThreadShedsOnlyItsTask()
{
    CRefusingStarter threads;
    CTask busy;
    CTask refused;
    CTask later;
    CGrowingTaskQueue queue(4, 8, 0, threads.starter());
    // Before the queue waits for its workers to end.
    const auto releaseBusy = qScopeGuard([&busy] { busy.release(); });
    queue.enqueue(busy.run(true));
    QTRY_VERIFY_WITH_TIMEOUT(busy.ran(), kdtest::kStateWaitMs);
    QCOMPARE(queue.workerCount(), size_t(1));

    threads.refuseNext(1);
    queue.enqueue(refused.run());
    QVERIFY(refused.ran());
    QVERIFY(refused.wasShed());
    QCOMPARE(queue.workerCount(), size_t(1));

    queue.enqueue(later.run());
    QTRY_VERIFY_WITH_TIMEOUT(later.ran(), kdtest::kStateWaitMs);
    QVERIFY(!later.wasShed());
}

// A connection accepted while the server stops is closed unserved: its task
// is shed, not dropped unrun with the connection left open.
void TestGrowingTaskQueue::taskAfterShutdownIsShed()
{
    CTask late;
    CGrowingTaskQueue queue(4, 8, 0);
    queue.shutdown();
    queue.enqueue(late.run());
    QVERIFY(late.ran());
    QVERIFY(late.wasShed());
}

QTEST_GUILESS_MAIN(TestGrowingTaskQueue)
#include "tst_growingtaskqueue.moc"
