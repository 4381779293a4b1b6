#include <QtTest>

#include <chrono>
#include <cstring>
#include <string>

#include "statewait.h"
#include "store/cattemptlimiter.h"
#include "residentmemory.h"
#include "smallquarantine.h"

using confserver::CAttemptLimiter;
using kdtest::residentKb;

namespace {

std::string longKey(char fill, const char *end)
{
    std::string key(1 << 20, fill);
    key.replace(key.size() - std::strlen(end), std::strlen(end), end);
    return key;
}

} // namespace

// What the local server counts attempts with (wrong passwords, joins): the
// keys it is given come from clients, so what it keeps of them is bounded,
// a flood of keys never wipes out the count of one held back, and a full
// table holds back nobody for want of room.
class TestAttemptLimiter : public QObject
{
    Q_OBJECT

private slots:
    void keysCountAsThemselves_data();
    void keysCountAsThemselves();
    void longKeysAreKeptSmall();
    void aFullTableForgetsTheLeastTried_data();
    void aFullTableForgetsTheLeastTried();
    void aFullTableCountsAgainOnceKeysAreOld();

private:
    static constexpr int kAttempts = 3;
};

void TestAttemptLimiter::keysCountAsThemselves_data()
{
    QTest::addColumn<QByteArray>("guessed");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("shared"); // whether the other key is held back with the guessed one
    const std::string name = longKey('n', "-alice");
    QTest::newRow("short keys") << QByteArray("name|alice") << QByteArray("name|bob") << false;
    QTest::newRow("the same long key") << QByteArray::fromStdString(name) << QByteArray::fromStdString(name) << true;
    QTest::newRow("long keys that differ at the end")
        << QByteArray::fromStdString(name) << QByteArray::fromStdString(longKey('n', "-bobby")) << false;
    QTest::newRow("a long key and its start")
        << QByteArray::fromStdString(name) << QByteArray::fromStdString(name.substr(0, 64)) << false;
}

// However a key is kept, it is counted as itself: one long key held back
// holds back no other.
void TestAttemptLimiter::keysCountAsThemselves()
{
    QFETCH(QByteArray, guessed);
    QFETCH(QByteArray, other);
    QFETCH(bool, shared);
    CAttemptLimiter limiter(kAttempts);
    for (int i = 0; i < kAttempts; ++i) {
        QVERIFY(!limiter.blocked(guessed.toStdString()));
        limiter.failed(guessed.toStdString());
    }
    QVERIFY(limiter.blocked(guessed.toStdString()));
    QCOMPARE(limiter.blocked(other.toStdString()), shared);
}

// Keys of a mebibyte each (account names a client made up) cost the server
// no more than short ones.
void TestAttemptLimiter::longKeysAreKeptSmall()
{
    CAttemptLimiter limiter(kAttempts);
    std::string key = longKey('x', "");
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    for (int i = 0; i < 100; ++i) {
        const std::string number = std::to_string(i);
        key.replace(key.size() - number.size(), number.size(), number);
        limiter.failed(key);
    }
    const qint64 grown = residentKb() - before;
    // Kept whole, the keys took a hundred mebibytes.
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(grown)));
}

void TestAttemptLimiter::aFullTableForgetsTheLeastTried_data()
{
    QTest::addColumn<int>("guessed");  // attempts of the key being guessed before the flood
    QTest::addColumn<int>("flood");    // attempts of each key of the flood
    QTest::addColumn<bool>("kept");    // the guessed key's count outlives the flood
    QTest::addColumn<bool>("counted"); // a newcomer after the flood is counted
    QTest::newRow("a guessed key, keys of one attempt") << kAttempts - 1 << 1 << true << true;
    QTest::newRow("a used-up key, keys one short") << kAttempts << kAttempts - 1 << true << true;
    // Every key kept is held back: nothing may be forgotten, and a newcomer is let be.
    QTest::newRow("a used-up key, used-up keys") << kAttempts << kAttempts << true << false;
    // What a flood can wipe out: a key with fewer attempts than each of its own.
    QTest::newRow("a key of one attempt, keys of more") << 1 << 2 << false << true;
}

// Full, the table makes room by forgetting the keys of the fewest
// attempts: a flood of new keys wipes out the count of a key being guessed
// only with as many attempts for each of its keys, and never that of a key
// held back. A newcomer is never held back for want of room: it is counted,
// or, while every key kept is held back, let be.
void TestAttemptLimiter::aFullTableForgetsTheLeastTried()
{
    QFETCH(int, guessed);
    QFETCH(int, flood);
    QFETCH(bool, kept);
    QFETCH(bool, counted);
    CAttemptLimiter limiter(kAttempts, std::chrono::minutes(1), 8);
    for (int i = 0; i < guessed; ++i) {
        limiter.failed("guessed");
    }
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    for (int key = 0; key < 200000; ++key) {
        for (int i = 0; i < flood; ++i) {
            limiter.failed("flood " + std::to_string(key));
        }
    }
    // Kept whole, the flood's keys took tens of megabytes.
    const qint64 grown = residentKb() - before;
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(grown)));
    for (int i = guessed; i < kAttempts; ++i) {
        limiter.failed("guessed");
    }
    QCOMPARE(limiter.blocked("guessed"), kept);

    QVERIFY(!limiter.blocked("newcomer"));
    for (int i = 0; i < kAttempts; ++i) {
        QVERIFY(limiter.take("newcomer"));
    }
    QCOMPARE(limiter.blocked("newcomer"), counted);
    QCOMPARE(limiter.take("newcomer"), !counted);
}

// A table full of keys held back counts newcomers again once the keys'
// attempts leave the window; till then, they tell how long they wait.
void TestAttemptLimiter::aFullTableCountsAgainOnceKeysAreOld()
{
    CAttemptLimiter limiter(kAttempts, std::chrono::minutes(1), 4);
    for (int key = 0; key < 4; ++key) {
        for (int i = 0; i < kAttempts; ++i) {
            limiter.failed("held " + std::to_string(key));
        }
    }
    const std::chrono::milliseconds wait = limiter.waitOf("held 0");
    QVERIFY2(wait > std::chrono::milliseconds(0) && wait <= std::chrono::minutes(1),
             qPrintable(QString::number(wait.count())));
    QCOMPARE(limiter.waitOf("newcomer").count(), 0);
    for (int i = 0; i < kAttempts; ++i) {
        limiter.failed("newcomer");
    }
    QVERIFY(!limiter.blocked("newcomer"));

    limiter.setLimit(kAttempts, std::chrono::milliseconds(300));
    QVERIFY(kdtest::waitForState([&limiter] { return !limiter.blocked("held 0"); }, kdtest::kStateWaitMs));
    for (int i = 0; i < kAttempts; ++i) {
        limiter.failed("newcomer");
    }
    QVERIFY(limiter.blocked("newcomer"));
}

QTEST_GUILESS_MAIN(TestAttemptLimiter)
#include "tst_attemptlimiter.moc"
