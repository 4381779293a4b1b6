#include <QtTest>

#include <chrono>
#include <cstring>
#include <string>

#include "statewait.h"
#include "cattemptlimiter.h"
#include "residentmemory.h"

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
// and a flood of keys never wipes out the count of one being guessed.
class TestAttemptLimiter : public QObject
{
    Q_OBJECT

private slots:
    void keysCountAsThemselves_data();
    void keysCountAsThemselves();
    void longKeysAreKeptSmall();
    void aFullTableKeepsItsCounts();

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

// With as many keys as it keeps, a newcomer is held back rather than
// counted in the place of another: a key being guessed keeps its count
// whatever floods in. Keys with no attempt within the window make room.
void TestAttemptLimiter::aFullTableKeepsItsCounts()
{
    CAttemptLimiter limiter(kAttempts, std::chrono::minutes(1), 4);
    for (int i = 0; i < kAttempts - 1; ++i) {
        limiter.failed("victim");
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY(limiter.take("caller " + std::to_string(i)));
    }
    QVERIFY(limiter.blocked("newcomer"));
    QVERIFY(!limiter.take("newcomer"));
    for (int i = 0; i < 1000; ++i) {
        limiter.failed("flood " + std::to_string(i));
    }
    QVERIFY(!limiter.blocked("victim"));
    limiter.failed("victim");
    QVERIFY(limiter.blocked("victim"));
    QVERIFY(limiter.take("caller 0"));

    limiter.setLimit(kAttempts, std::chrono::milliseconds(300));
    QVERIFY(kdtest::waitForState([&limiter] { return limiter.take("newcomer"); }, kdtest::kStateWaitMs));
    QVERIFY(!limiter.blocked("newcomer"));
}

QTEST_GUILESS_MAIN(TestAttemptLimiter)
#include "tst_attemptlimiter.moc"
