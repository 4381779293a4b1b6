#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "statewait.h"
#include "http/crequestturns.h"
#include "http/cworkerturn.h"

using confserver::CRequestTurns;
using confserver::CWorkerTurn;
using Taken = CRequestTurns::Taken;

namespace {

// A request on a worker of its own: it takes a turn of its party, holds it
// (or puts it aside) until let go, then gives it back.
class CRequest
{
public:
    CRequest(CRequestTurns &turns, const std::string &party, bool stepAside = false)
    {
        m_thread = std::thread([this, &turns, party, stepAside] {
            CWorkerTurn worker;
            CRequestTurns::CTurn turn = turns.take(party);
            m_taken = int(turn.taken());
            worker.hold(std::move(turn));
            m_bAnswered = true;
            if (stepAside && m_taken == int(Taken::Turn)) {
                const CWorkerTurn::CAside aside(worker);
                m_bAside = true;
                while (!m_bStepBack) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            m_bBack = true;
            while (!m_bDone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            worker.giveBack();
        });
    }
    ~CRequest() { finish(); }

    // What take() answered; -1 while it waits.
    int taken() const { return m_bAnswered ? m_taken.load() : -1; }
    bool isAside() const { return m_bAside; }
    // Back from its wait, with its turn taken again.
    bool isBack() const { return m_bBack; }
    void stepBack() { m_bStepBack = true; }
    void finish()
    {
        m_bStepBack = true;
        m_bDone = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
    std::atomic<int> m_taken{-1};
    std::atomic<bool> m_bAnswered{false};
    std::atomic<bool> m_bAside{false};
    std::atomic<bool> m_bStepBack{false};
    std::atomic<bool> m_bBack{false};
    std::atomic<bool> m_bDone{false};
};

constexpr int kTurn = int(Taken::Turn);

} // namespace

// One party's requests take turns among themselves; another party's
// requests never wait behind them.
class TestRequestTurns : public QObject
{
    Q_OBJECT

private slots:
    void onePartyQueuesBehindItself();
    void refusals_data();
    void refusals();
    void waitingLetsTheNextRun();
};

// Two run; the third waits, and runs when one of the two is done, before
// the fourth that came after it; another party runs meanwhile.
void TestRequestTurns::onePartyQueuesBehindItself()
{
    CRequestTurns turns(2, 8, std::chrono::minutes(1));
    CRequest first(turns, "user|1");
    CRequest second(turns, "user|1");
    QTRY_COMPARE_WITH_TIMEOUT(turns.running("user|1"), 2, kdtest::kStateWaitMs);
    CRequest third(turns, "user|1");
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting("user|1"), 1, kdtest::kStateWaitMs);
    CRequest fourth(turns, "user|1");
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting("user|1"), 2, kdtest::kStateWaitMs);

    CRequest other(turns, "address|127.0.0.2");
    QTRY_COMPARE_WITH_TIMEOUT(other.taken(), kTurn, kdtest::kStateWaitMs);

    first.finish();
    QTRY_COMPARE_WITH_TIMEOUT(third.taken(), kTurn, kdtest::kStateWaitMs);
    QCOMPARE(fourth.taken(), -1);
    second.finish();
    QTRY_COMPARE_WITH_TIMEOUT(fourth.taken(), kTurn, kdtest::kStateWaitMs);
    third.finish();
    fourth.finish();
    other.finish();
    // Nothing is kept of parties that ask nothing.
    QCOMPARE(turns.running("user|1"), 0);
    QCOMPARE(turns.waiting("user|1"), 0);
}

void TestRequestTurns::refusals_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("longestWaitMs");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("taken");
    QTest::newRow("queue full") << 0 << 60000 << false << int(Taken::TooMany);
    QTest::newRow("waited too long") << 1 << 50 << false << int(Taken::TimedOut);
    QTest::newRow("server stops") << 1 << 60000 << true << int(Taken::Closed);
}

// A request that gets no turn is told why, and the party's turns stay as
// they were: the running one goes on, and the next one runs after it.
void TestRequestTurns::refusals()
{
    QFETCH(int, waiting);
    QFETCH(int, longestWaitMs);
    QFETCH(bool, close);
    QFETCH(int, taken);
    CRequestTurns turns(1, waiting, std::chrono::milliseconds(longestWaitMs));
    CRequest running(turns, "user|1");
    QTRY_COMPARE_WITH_TIMEOUT(running.taken(), kTurn, kdtest::kStateWaitMs);
    CRequest refused(turns, "user|1");
    if (close) {
        QTRY_COMPARE_WITH_TIMEOUT(turns.waiting("user|1"), 1, kdtest::kStateWaitMs);
        turns.close();
    }
    QTRY_COMPARE_WITH_TIMEOUT(refused.taken(), taken, kdtest::kStateWaitMs);
    QCOMPARE(turns.running("user|1"), 1);
    QCOMPARE(turns.waiting("user|1"), 0);
    running.finish();
    QCOMPARE(turns.running("user|1"), 0);
    if (!close) {
        CRequest next(turns, "user|1");
        QTRY_COMPARE_WITH_TIMEOUT(next.taken(), kTurn, kdtest::kStateWaitMs);
    }
}

// A request that waits for something else (a whiteboard poll) lets its
// party's next request run, and takes a turn again when its wait ends.
void TestRequestTurns::waitingLetsTheNextRun()
{
    CRequestTurns turns(1, 8, std::chrono::minutes(1));
    CRequest poll(turns, "user|1", true);
    QTRY_VERIFY_WITH_TIMEOUT(poll.isAside(), kdtest::kStateWaitMs);
    CRequest stroke(turns, "user|1");
    QTRY_COMPARE_WITH_TIMEOUT(stroke.taken(), kTurn, kdtest::kStateWaitMs);
    poll.stepBack();
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting("user|1"), 1, kdtest::kStateWaitMs);
    QVERIFY(!poll.isBack());
    stroke.finish();
    QTRY_VERIFY_WITH_TIMEOUT(poll.isBack(), kdtest::kStateWaitMs);
    QCOMPARE(turns.running("user|1"), 1);
}

QTEST_GUILESS_MAIN(TestRequestTurns)
#include "tst_requestturns.moc"
