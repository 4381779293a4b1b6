// The state waits every test uses (statewait.h). A check of something that
// moves (a grab of the screen, a page, a server's list) may hold at one look
// and not at the next: the wait passes once it held. A check that never holds
// still fails, and says so.

#include <QtTest>

#include "statewait.h"

class TestStateWait : public QObject
{
    Q_OBJECT

private slots:
    void stateThatHeldAMoment_data();
    void stateThatHeldAMoment();
    void stateThatNeverHeldFails_data();
    void stateThatNeverHeldFails();
};

namespace {

// Each look at the state, counted; it holds at the given look only.
struct MomentaryState
{
    int heldAt = 1;
    int looks = 0;
    bool look() { return ++looks == heldAt; }
};

const char *const kChecks[] = {"verify", "verify2", "compare"};

// Runs the named QTRY check on the state; the test fails where the check does.
void tryCheck(const QString &check, MomentaryState &state, int timeoutMs)
{
    if (check == QLatin1String("verify")) {
        QTRY_VERIFY_WITH_TIMEOUT(state.look(), timeoutMs);
    } else if (check == QLatin1String("verify2")) {
        QTRY_VERIFY2_WITH_TIMEOUT(state.look(), "the state never held", timeoutMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(state.look(), true, timeoutMs);
    }
}

} // namespace

void TestStateWait::stateThatHeldAMoment_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("heldAt");
    for (const char *check : kChecks) {
        for (int heldAt : {1, 3}) {
            QTest::addRow("%s, look %d", check, heldAt) << QString(check) << heldAt;
        }
    }
}

void TestStateWait::stateThatHeldAMoment()
{
    QFETCH(QString, check);
    QFETCH(int, heldAt);
    MomentaryState state{heldAt};
    tryCheck(check, state, kdtest::kStateWaitMs);
    QCOMPARE(state.looks, heldAt);
}

void TestStateWait::stateThatNeverHeldFails_data()
{
    QTest::addColumn<QString>("check");
    for (const char *check : kChecks) {
        QTest::newRow(check) << QString(check);
    }
}

void TestStateWait::stateThatNeverHeldFails()
{
    QFETCH(QString, check);
    // Held before the check began: the check sees it no more.
    MomentaryState state{0};
    QEXPECT_FAIL("", "the state never holds while the check looks", Abort);
    tryCheck(check, state, 200);
}

QTEST_GUILESS_MAIN(TestStateWait)
#include "tst_statewait.moc"
