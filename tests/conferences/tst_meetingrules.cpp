/*
 * Data-driven Qt tests pin down the rules CMeetingRules applies on the client: how a meeting is
 * classed from its number and status, whether a meeting belongs to the current user, how a length
 * in milliseconds is shown, which start a new meeting proposes, and which field of a request is
 * refused. Each *_data method fills a table, and its paired test fetches one row at a time and
 * compares the static rule's result with the expected column. The last test also posts each
 * request to an in-process CConfStore, so the client's verdict is checked against the server's.
 */
#include <QtTest>

#include "store/cconfstore.h"
#include "testmembers.h"
#include "models/cmeetingrules.h"
#include "models/cucmapimanager.h"

using kd_app::models::CMeetingRules;
using kd_app::models::CUCMApiManager;

class TestMeetingRules : public QObject
{
    Q_OBJECT

private slots:
    void kind_data();
    void kind();
    void notMine_data();
    void notMine();
    void durationText_data();
    void durationText();
    void nextStart_data();
    void nextStart();
    void refusedFieldAgreesWithTheServer_data();
    void refusedFieldAgreesWithTheServer();
};

void TestMeetingRules::kind_data()
{
    QTest::addColumn<int>("numericId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("kind");
    // Numbers 8201000 through 8209999, both ends included, give Fixed whatever the status; the
    // rows just outside each end fall back to the status rule.
    QTest::newRow("first room, running") << 8201000 << "ONGOING" << int(CMeetingRules::Fixed);
    QTest::newRow("last room") << 8209999 << "SCHEDULED" << int(CMeetingRules::Fixed);
    QTest::newRow("below the rooms") << 8200999 << "ONGOING" << int(CMeetingRules::Ongoing);
    QTest::newRow("above the rooms") << 8210000 << "LAUNCHING" << int(CMeetingRules::Ongoing);
    // A negative number is outside the range and takes the status path, where SCHEDULED gives
    // Scheduled.
    QTest::newRow("negative number") << -5 << "SCHEDULED" << int(CMeetingRules::Scheduled);
    QTest::newRow("running") << 80001 << "ONGOING" << int(CMeetingRules::Ongoing);
    QTest::newRow("launching") << 80001 << "LAUNCHING" << int(CMeetingRules::Ongoing);
    // Status is matched case-sensitively: only upper-case ONGOING and LAUNCHING give Ongoing, so
    // lower-case ongoing, SCHEDULED and an empty status all give Scheduled.
    QTest::newRow("lower case is not running") << 80001 << "ongoing" << int(CMeetingRules::Scheduled);
    QTest::newRow("scheduled") << 80001 << "SCHEDULED" << int(CMeetingRules::Scheduled);
    QTest::newRow("no status") << 80001 << "" << int(CMeetingRules::Scheduled);
}

void TestMeetingRules::kind()
{
    QFETCH(int, numericId);
    QFETCH(QString, status);
    QFETCH(int, kind);
    ucmconferenceData meeting;
    meeting.numericId = numericId;
    meeting.status = status;
    QCOMPARE(CMeetingRules::kindOf(meeting), kind);
}

void TestMeetingRules::notMine_data()
{
    QTest::addColumn<quint64>("userId");
    QTest::addColumn<int>("applicantId");
    QTest::addColumn<int>("flag");
    // The flag is 0 when the user is the applicant and 1 otherwise.
    QTest::newRow("own") << quint64(7) << 7 << 0;
    QTest::newRow("someone else's") << quint64(7) << 8 << 1;
    // A userId of 2^32 + 7 still matches applicant 7, because the bits above the low 32 are
    // ignored.
    QTest::newRow("low 32 bits decide") << (quint64(1) << 32 | 7) << 7 << 0;
}

void TestMeetingRules::notMine()
{
    QFETCH(quint64, userId);
    QFETCH(int, applicantId);
    QFETCH(int, flag);
    QCOMPARE(CMeetingRules::notMineFlag(userId, applicantId), flag);
}

void TestMeetingRules::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    const qint64 minute = 60 * 1000;
    // Hours and minutes are two digits each; 90 minutes plus 59999 ms still reads 01:30 because
    // leftover seconds are dropped, not rounded.
    QTest::newRow("nothing") << qint64(0) << "00:00";
    QTest::newRow("90 minutes") << 90 * minute << "01:30";
    QTest::newRow("seconds are cut") << 90 * minute + 59999 << "01:30";
    QTest::newRow("longest day") << (23 * 60 + 59) * minute << "23:59";
    // Hours do not wrap at a day: 24 hours reads 24:00 and 36.5 hours reads 36:30.
    QTest::newRow("a whole day") << 24 * 60 * minute << "24:00";
    QTest::newRow("a day and a half") << (36 * 60 + 30) * minute << "36:30";
    // A negative length gives an empty string rather than a time.
    QTest::newRow("negative") << -minute << "";
}

void TestMeetingRules::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(CMeetingRules::durationText(ms), text);
}

void TestMeetingRules::nextStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    const QDate day(2026, 3, 14);
    // The proposed start is the next five-minute mark strictly after now, keeping the seconds:
    // 09:58:41 gives 10:00:41, and exactly 10:00 gives 10:05.
    QTest::newRow("09:58:41") << QDateTime(day, QTime(9, 58, 41)) << QDateTime(day, QTime(10, 0, 41));
    QTest::newRow("10:00") << QDateTime(day, QTime(10, 0)) << QDateTime(day, QTime(10, 5));
    QTest::newRow("10:04") << QDateTime(day, QTime(10, 4)) << QDateTime(day, QTime(10, 5));
    QTest::newRow("10:05") << QDateTime(day, QTime(10, 5)) << QDateTime(day, QTime(10, 10));
    QTest::newRow("10:09") << QDateTime(day, QTime(10, 9, 59)) << QDateTime(day, QTime(10, 10, 59));
    // From 23:55 the mark rolls into the next date: 23:55 gives 00:00 and 23:59:30 gives 00:00:30.
    QTest::newRow("23:55 is the next day") << QDateTime(day, QTime(23, 55)) << QDateTime(day.addDays(1), QTime(0, 0));
    QTest::newRow("23:59") << QDateTime(day, QTime(23, 59, 30)) << QDateTime(day.addDays(1), QTime(0, 0, 30));
}

void TestMeetingRules::nextStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QCOMPARE(CMeetingRules::nextStart(now), start);
}

void TestMeetingRules::refusedFieldAgreesWithTheServer_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("field");
    const qint64 minute = 60 * 1000;
    const qint64 day = 24 * 60 * minute;
    QTest::newRow("usual") << "Weekly" << 30 * minute << int(CMeetingRules::NoField);
    QTest::newRow("no title") << "" << 30 * minute << int(CMeetingRules::Title);
    // The title is trimmed before it is checked, so blanks alone count as no title.
    QTest::newRow("blank title") << "   " << 30 * minute << int(CMeetingRules::Title);
    QTest::newRow("longest title") << QString(128, 'x') << 30 * minute << int(CMeetingRules::NoField);
    // The 128-character limit applies after trimming, so the two blanks do not push this title to
    // 130.
    QTest::newRow("blanks around the longest title")
        << " " + QString(128, 'x') + " " << 30 * minute << int(CMeetingRules::NoField);
    QTest::newRow("title one too long") << QString(129, 'x') << 30 * minute << int(CMeetingRules::Title);
    QTest::newRow("240 characters") << QString(240, QChar(0x00e4)) << 30 * minute << int(CMeetingRules::Title);
    // Duration must be above zero and at most one day: a minute and exactly 24 hours pass, while
    // 0, a day plus one millisecond and 25:30 are refused.
    QTest::newRow("no time") << "Weekly" << qint64(0) << int(CMeetingRules::Duration);
    QTest::newRow("a minute") << "Weekly" << minute << int(CMeetingRules::NoField);
    QTest::newRow("a whole day") << "Weekly" << day << int(CMeetingRules::NoField);
    QTest::newRow("25:30") << "Weekly" << day + 90 * minute << int(CMeetingRules::Duration);
    QTest::newRow("a day and a moment") << "Weekly" << day + 1 << int(CMeetingRules::Duration);
    // With both title and duration wrong, Title is reported, so the title is checked first.
    QTest::newRow("title before duration") << "" << qint64(-1) << int(CMeetingRules::Title);
}

// The client's rules are the server's: what they let through is accepted,
// what they stop would be refused.
void TestMeetingRules::refusedFieldAgreesWithTheServer()
{
    QFETCH(QString, title);
    QFETCH(qint64, duration);
    QFETCH(int, field);
    ucmconferenceRequest meeting;
    meeting.name = title;
    // An hour from now keeps the start in the future, leaving title and duration as the only
    // fields the rows vary.
    meeting.startTime = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    meeting.duration = duration;
    QCOMPARE(int(CMeetingRules::refusedField(meeting)), field);

    // A fresh store seeded with one member receives the JSON the client would post; it must refuse
    // exactly the rows the client rule refuses and accept the rest.
    confserver::CConfStore store;
    QVERIFY(store.loadSeed(kdtest::CTestSeed().member(kdtest::kAlice)));
    const confserver::CResult answer =
        store.addMeeting(store.issueToken(1), CUCMApiManager::buildPostConferenceJson(meeting));
    QCOMPARE(answer.isError(), field != CMeetingRules::NoField);
}

QTEST_MAIN(TestMeetingRules)
#include "tst_meetingrules.moc"
