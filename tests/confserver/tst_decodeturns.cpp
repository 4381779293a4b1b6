/*
 * Drives a CDecodeTurns from several threads at once, to check when a decode may begin. CAskers
 * starts each request on a thread of its own, records the name once take() returns, and keeps the
 * turn until the test calls letGo(). The tests read the order of those names, together with
 * waiting(), to tell a turn that is held back from one that is only slow to start.
 */
#include <QtTest>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "statewait.h"
#include "pictures/cdecodeturns.h"

using confserver::CDecodeTurns;

namespace {

// Turns asked for on threads of their own, each held until the test lets
// it go.
class CAskers
{
public:
    explicit CAskers(CDecodeTurns &turns) : m_turns(turns) {}
    // Every asker is let go before it is joined: a thread still blocked on its promise would make
    // join() wait forever, and a std::thread that is destroyed while joinable ends the program.
    ~CAskers()
    {
        for (auto &asker : m_askers) {
            letGo(asker.first);
            asker.second->thread.join();
        }
    }

    // Each name must be new, because a second ask under the same name would replace an entry whose
    // thread is still joinable.
    void ask(const QString &name, int owner, int64_t bytes)
    {
        auto asker = std::make_unique<CAsker>();
        // The future is taken before the asker is moved into the map, and it travels with the
        // lambda, while the promise stays behind for letGo().
        asker->thread = std::thread([this, name, owner, bytes, release = asker->release.get_future()] {
            const CDecodeTurns::CTurn turn = m_turns.take(owner, bytes);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The name is appended only after take() returns, so m_begun lists the turns in
                // the order they were granted.
                m_begun << name;
            }
            // The turn lives until the lambda returns, so it ends only once the test lets this
            // asker go.
            release.wait();
        });
        m_askers[name] = std::move(asker);
    }
    void letGo(const QString &name)
    {
        // An unknown name throws from at(), and the flag keeps a second set_value(), which a
        // std::promise refuses, from being called by the destructor.
        CAsker &asker = *m_askers.at(name);
        if (!asker.released) {
            asker.released = true;
            asker.release.set_value();
        }
    }
    // The names whose turns began, in the order they did.
    QStringList begun() const
    {
        // A copy is returned under the lock, since asker threads append to the list at the same
        // time.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_begun;
    }

private:
    struct CAsker
    {
        std::thread thread;
        std::promise<void> release;
        bool released = false;
    };

    CDecodeTurns &m_turns;
    std::map<QString, std::unique_ptr<CAsker>> m_askers;
    mutable std::mutex m_mutex;
    QStringList m_begun;
};

} // namespace

// Who decodes a picture when: within the memory and the number at once,
// one picture of an owner at a time, the owners taking turns.
class TestDecodeTurns : public QObject
{
    Q_OBJECT

private slots:
    void decodesWaitForRoom_data();
    void decodesWaitForRoom();
    void ownersTakeTurns();
};

void TestDecodeTurns::decodesWaitForRoom_data()
{
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("heldBytes");
    QTest::addColumn<int>("askedBytes");
    QTest::addColumn<bool>("waits");
    // A budget of 100 bytes.
    QTest::newRow("room beside another") << 4 << 0 << 60 << 40 << false;
    QTest::newRow("no room left") << 4 << 0 << 60 << 50 << true;
    QTest::newRow("as many at once as may be") << 1 << 0 << 10 << 10 << true;
    QTest::newRow("larger than the budget runs alone") << 4 << 0 << 10 << 500 << true;
    // With a reserve of 20, the held 10 bytes are within the reserve, so the 500-byte ask is
    // expected to start beside them; in the last row 21 is one byte over it.
    QTest::newRow("the largest goes beside one of the reserve's size") << 4 << 20 << 10 << 500 << false;
    QTest::newRow("the reserve's size goes beside the largest") << 4 << 20 << 500 << 20 << false;
    QTest::newRow("larger than the reserve waits for the largest") << 4 << 20 << 500 << 21 << true;
}

// The held and asked turns belong to different owners, so only the budget, the count at once and
// the reserve decide here; a row that does not wait never releases the held turn.
void TestDecodeTurns::decodesWaitForRoom()
{
    QFETCH(int, atOnce);
    QFETCH(int, reserve);
    QFETCH(int, heldBytes);
    QFETCH(int, askedBytes);
    QFETCH(bool, waits);
    CDecodeTurns turns(100, atOnce, reserve);
    CAskers askers(turns);
    askers.ask("held", 1, heldBytes);
    // Waiting until the first turn has begun fixes which of the two is the held one.
    QTRY_COMPARE_WITH_TIMEOUT(askers.begun(), QStringList{"held"}, kdtest::kStateWaitMs);
    askers.ask("asked", 2, askedBytes);
    if (waits) {
        // Once it waits, only a turn that ends lets it go on.
        QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 1, kdtest::kStateWaitMs);
        QCOMPARE(askers.begun(), QStringList{"held"});
        askers.letGo("held");
    }
    QTRY_COMPARE_WITH_TIMEOUT(askers.begun(), (QStringList{"held", "asked"}), kdtest::kStateWaitMs);
}

void TestDecodeTurns::ownersTakeTurns()
{
    // The budget of 1000 holds all four 10-byte pictures, so only the one-at-a-time limit makes
    // them queue.
    CDecodeTurns turns(1000, 1);
    CAskers askers(turns);
    askers.ask("first of 1", 1, 10);
    QTRY_COMPARE_WITH_TIMEOUT(askers.begun(), QStringList{"first of 1"}, kdtest::kStateWaitMs);
    // Owner 1's second picture came before the others'.
    askers.ask("second of 1", 1, 10);
    // Each ask waits until the queue has grown before the next is made, so the order of arrival is
    // fixed.
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 1, kdtest::kStateWaitMs);
    askers.ask("one of 2", 2, 10);
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 2, kdtest::kStateWaitMs);
    askers.ask("one of 3", 3, 10);
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 3, kdtest::kStateWaitMs);
    for (int begun = 1; begun < 4; ++begun) {
        // The turn that began last is the one running, and releasing it must start exactly one
        // more.
        askers.letGo(askers.begun().at(begun - 1));
        QTRY_COMPARE_WITH_TIMEOUT(askers.begun().size(), begun + 1, kdtest::kStateWaitMs);
    }
    QCOMPARE(askers.begun(), (QStringList{"first of 1", "one of 2", "one of 3", "second of 1"}));
}

QTEST_GUILESS_MAIN(TestDecodeTurns)
#include "tst_decodeturns.moc"
