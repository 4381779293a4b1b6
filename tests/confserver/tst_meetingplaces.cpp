#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

#include "serverfixture.h"

using confserver::CConfStore;
using confserver::CResult;

// Who is in a meeting: seen only by its members, within a bounded number of
// places, some of them kept for its members, and left by calls gone silent.
class TestMeetingPlaces : public CServerFixture
{
    Q_OBJECT

private slots:
    void meetingPeopleOnlyForMembers_data();
    void meetingPeopleOnlyForMembers();
    void meetingPeopleAreBounded();
    void meetingsKeepPlacesForTheirMembers_data();
    void meetingsKeepPlacesForTheirMembers();
    void silentCallsLeave_data();
    void silentCallsLeave();

private:
    // Filling every place of a meeting takes longer on a slow machine (the
    // sanitizers on two busy cores) than a silent call may stay: the first
    // guests would leave before the last came. While the returned guard
    // lives, a join stays however long the fill takes.
    auto stayWhileFilling()
    {
        m_store.setPresenceTimeout(std::chrono::hours(24));
        return qScopeGuard([this] { m_store.setPresenceTimeout(CConfStore::kPresenceTimeout); });
    }
};

void TestMeetingPlaces::meetingPeopleOnlyForMembers_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("peopleError");
    // What is only for those in the meeting: the board, and the engine's list of a protected meeting.
    QTest::addColumn<int>("inMeetingError");
    QTest::newRow("organiser") << "alice"
                               << "70001" << 0 << 0;
    QTest::newRow("invited") << "bob"
                             << "70001" << 0 << 0;
    QTest::newRow("not invited") << "carl"
                                 << "70001" << 1040 << 1040;
    QTest::newRow("not invited, joined with the password") << "carl+join"
                                                           << "70001" << 0 << 0;
    QTest::newRow("not invited, open meeting") << "carl"
                                               << "70002" << 1040 << 1040;
    // Who is there may be seen before joining; the board is for those in it.
    QTest::newRow("invited, not joined yet") << "carl"
                                             << "70003" << 0 << 1040;
}

void TestMeetingPlaces::meetingPeopleOnlyForMembers()
{
    QFETCH(QString, who);
    QFETCH(QString, number);
    QFETCH(int, peopleError);
    QFETCH(int, inMeetingError);
    const QString token = login(who.section('+', 0, 0));
    QVERIFY(!token.isEmpty());
    if (who.endsWith("+join")) {
        const QJsonObject body{{"displayName", "Carl"}, {"password", "4711"}};
        QCOMPARE(
            call("POST", "/api/engine/v1/meetings/" + number + "/join?token=" + token, QJsonDocument(body).toJson())
                .errorCode(),
            0);
    }
    QCOMPARE(call("GET", "/api/rest/v2.0/meetings/" + number + "/simpleparticipants?token=" + token).errorCode(),
             peopleError);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/" + number + "/participants?token=" + token).errorCode(),
             number == "70002" ? 0 : inMeetingError);
    QCOMPARE(
        call("GET", "/api/rest/v2.0/acsToken?token=" + token + "&confNumericId=" + number + "&deviceId=1").errorCode(),
        inMeetingError);
}

// However many join, a meeting lists a bounded number; a signed-in user who
// joins again from the same device takes the place of the earlier join.
void TestMeetingPlaces::meetingPeopleAreBounded()
{
    const auto staying = stayWhileFilling();
    const QString alice = m_store.issueToken(1);
    const QByteArray device = R"({"deviceId": "7"})";
    const CResult first = m_store.joinMeeting(alice, "70002", device);
    QVERIFY(!first.isError());
    // Hers, and guests up to the limit.
    for (int i = 1; i < CConfStore::kParticipantsPerMeeting; ++i) {
        QVERIFY(!m_store.joinMeeting(QString(), "70002", R"({"displayName": "Guest"})").isError());
    }
    const CResult full = m_store.joinMeeting(QString(), "70002", "{}");
    QCOMPARE(full.errorCode, 4104);
    const CResult again = m_store.joinMeeting(alice, "70002", device);
    QCOMPARE(again.errorCode, 0);
    QCOMPARE(again.value.toObject().value("participants").toArray().size(), CConfStore::kParticipantsPerMeeting - 1);
    QCOMPARE(m_store.peopleIn("70002").value.toArray().size(), CConfStore::kParticipantsPerMeeting);
    // The earlier join is gone with its place.
    const QJsonObject earlier{{"participantId", first.value.toObject().value("participantId")}};
    QCOMPARE(m_store.leaveMeeting("70002", QJsonDocument(earlier).toJson()).errorCode, 1020);
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join", "{}");
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.errorCode(), 4104);
}

void TestMeetingPlaces::meetingsKeepPlacesForTheirMembers_data()
{
    QTest::addColumn<QString>("number"); // empty: one alice schedules now, inviting bob and carl
    QTest::addColumn<QList<int>>("members");
    QTest::newRow("scheduled meeting") << QString() << QList<int>{1, 2, 5};
    QTest::newRow("personal room") << "9005" << QList<int>{5};
}

// However many guests come, a meeting keeps a place for its organiser and
// each member it invited who is not in it yet.
void TestMeetingPlaces::meetingsKeepPlacesForTheirMembers()
{
    QFETCH(QString, number);
    QFETCH(QList<int>, members);
    if (number.isEmpty()) {
        const QJsonObject meeting{{"name", "Planning"},
                                  {"startTime", double(QDateTime::currentMSecsSinceEpoch())},
                                  {"duration", 3600000},
                                  {"userIds", QJsonArray{2, 5}}};
        const CResult added = m_store.addMeeting(m_store.issueToken(1), QJsonDocument(meeting).toJson());
        QCOMPARE(added.errorCode, 0);
        number = QString::number(added.value.toObject().value("numericId").toInt());
    }
    const auto staying = stayWhileFilling();
    int guests = 0;
    CResult joined;
    while (!(joined = m_store.joinMeeting(QString(), number, "{}")).isError()) {
        ++guests;
    }
    QCOMPARE(joined.errorCode, 4104);
    QCOMPARE(guests, CConfStore::kParticipantsPerMeeting - members.size());
    for (const int member : members) {
        QCOMPARE(m_store.joinMeeting(m_store.issueToken(member), number, R"({"deviceId": "1"})").errorCode, 0);
    }
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), CConfStore::kParticipantsPerMeeting);
    // The places kept are for the members themselves, not their other devices.
    QCOMPARE(m_store.joinMeeting(m_store.issueToken(members.last()), number, R"({"deviceId": "2"})").errorCode, 4104);
}

void TestMeetingPlaces::silentCallsLeave_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("user"); // 0: guests
    QTest::newRow("guests in a meeting") << "70002" << QString() << 0;
    QTest::newRow("invited member on two devices") << "70001"
                                                   << "4711" << 2;
    QTest::newRow("guests in a personal room") << "9005" << QString() << 0;
}

// Whoever joined stays listed while their engine asks about the meeting;
// an entry that stops asking leaves, as a dropped call would, and its place
// with it.
void TestMeetingPlaces::silentCallsLeave()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, user);
    const QString path = "/api/engine/v1/meetings/" + number;
    const QString token = user ? "?token=" + m_store.issueToken(user) : QString();
    const int before = m_store.peopleIn(number).value.toArray().size();
    const auto join = [&](const char *device) {
        const QJsonObject body{{"deviceId", device}, {"password", password}};
        const CReply joined = call("POST", path + "/join" + token, QJsonDocument(body).toJson());
        return QString::number(qint64(joined.json().value("participantId").toDouble()));
    };
    const auto leave = [&](const QString &participantId) {
        return call("POST", path + "/leave", "{\"participantId\": " + participantId.toLatin1() + "}").errorCode();
    };
    const QString polling = join("1");
    const QString silent = join("2");
    const int listed = m_store.peopleIn(number).value.toArray().size();
    QVERIFY2(listed > before, qPrintable(QString::number(listed)));

    using std::chrono::seconds;
    m_store.advanceClock(CConfStore::kPresenceTimeout - seconds(1));
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), listed);
    QCOMPARE(call("GET", path + "/state?participantId=" + polling).json().value("ended").toBool(true), false);
    m_store.advanceClock(seconds(2));
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), listed - 1);
    QCOMPARE(leave(silent), 1020);

    m_store.advanceClock(CConfStore::kPresenceTimeout);
    QCOMPARE(leave(polling), 1020);
    // An invited member's entry goes with the call, as on leaving.
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), before - (user ? 1 : 0));
}

QTEST_GUILESS_MAIN(TestMeetingPlaces)
#include "tst_meetingplaces.moc"
