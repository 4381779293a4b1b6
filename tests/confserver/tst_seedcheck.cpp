/*
 * Checks that CConfStore::loadSeed refuses a seed whose numbers lie outside the ranges the store
 * computes with, names the field in its error, and keeps what it had loaded before. The data
 * function builds the seeds, each paired with the field its refusal must name. The test loads the
 * server seed first, then the row's seed, and tells the two outcomes apart by the user count.
 */
#include <QtTest>

#include "limitedserver.h"

using confserver::CConfStore;

// The numbers of a seed the store loads are within the ranges it computes
// with.
class TestSeedCheck : public QObject
{
    Q_OBJECT

private slots:
    void seedNumbersOutOfRange_data();
    void seedNumbersOutOfRange();
};

void TestSeedCheck::seedNumbersOutOfRange_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QString>("field"); // empty: the seed loads
    // Wraps the row's fields in a seed with one user and one meeting applied for by that user, so
    // each row varies only the meeting's numbers.
    const auto meeting = [](const char *fields) {
        return QByteArray(R"({"users": [{"id": 1, "name": "alice"}], "meetings": [{"applicantId": 1, )") + fields +
               "}]}";
    };
    // The largest values the store accepts; a seed that loads replaces the store, which then holds
    // its single user.
    QTest::newRow("largest numbers") << meeting(R"("id": 999999999, "numericId": 999999999, "startInMinutes": -52000000,
                                               "durationMinutes": 52000000)")
                                     << QString();
    QTest::newRow("start far away") << meeting(R"("startInMinutes": 1e300)") << "meetings[0].startInMinutes";
    QTest::newRow("start far back") << meeting(R"("startInMinutes": -1e20)") << "meetings[0].startInMinutes";
    QTest::newRow("endless meeting") << meeting(R"("durationMinutes": 1e17)") << "meetings[0].durationMinutes";
    QTest::newRow("negative duration") << meeting(R"("durationMinutes": -5)") << "meetings[0].durationMinutes";
    // The int maximum is refused here and for the user id and first meeting number below, though
    // it fits an int.
    QTest::newRow("meeting id at the top") << meeting(R"("id": 2147483647)") << "meetings[0].id";
    QTest::newRow("meeting id a fraction") << meeting(R"("id": 1.5)") << "meetings[0].id";
    QTest::newRow("meeting number at the top") << meeting(R"("numericId": 2147483647)") << "meetings[0].numericId";
    QTest::newRow("user id at the top") << QByteArray(R"({"users": [{"id": 2147483647, "name": "max"}]})")
                                        << "users[0].id";
    QTest::newRow("first number at the top")
        << QByteArray(R"({"firstMeetingNumber": 2147483647})") << "firstMeetingNumber";
}

// The demo seed's numbers are computed with: one out of range is refused by
// its name, and the store keeps what it had.
void TestSeedCheck::seedNumbersOutOfRange()
{
    QFETCH(QByteArray, seed);
    QFETCH(QString, field);
    CConfStore store;
    // The store must hold something first, so that a refused seed can be shown to leave it
    // unchanged.
    QVERIFY(store.loadSeed(kServerSeed));
    QString error;
    QCOMPARE(store.loadSeed(seed, &error), field.isEmpty());
    if (field.isEmpty()) {
        QCOMPARE(store.userCount(), 1);
        return;
    }
    QVERIFY2(error.contains(field), qPrintable(error));
    // Three users are those of the seed loaded first.
    QCOMPARE(store.userCount(), 3);
}

QTEST_GUILESS_MAIN(TestSeedCheck)
#include "tst_seedcheck.moc"
