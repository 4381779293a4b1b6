/*
 * Checks, over HTTP against one running server, how meetings being started, permanent rooms,
 * personal rooms and call numbers answer, and how ended meetings and their numbers are kept and
 * later forgotten. The server is started once in initTestCase over the fixture's store, and init
 * loads the seed again and issues a token for user 1, Alice, before each test function. Requests
 * go through call, either to engine API paths given whole or to REST paths built by rest, which
 * appends Alice's token. Some steps drive the store directly instead, to set statuses and limits,
 * move its clock, or add meetings and users without the network.
 */
#include <QtTest>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "serverclient.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;

namespace {

// Alice owns a meeting being started and a permanent room; Bob's call number
// and Alice's personal room are no meetings' numbers.
const QByteArray kSeed = kdtest::CTestSeed()
                             .field("firstMeetingNumber", "8200998")
                             .member(kdtest::kAlice, R"("vmr": "9001", "callNumber": "6001")")
                             .member(kdtest::kBob, R"("vmr": "9002", "callNumber": "6002")")
                             .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Starting", "startInMinutes": 0, "status": "LAUNCHING",
         "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 2, "numericId": 8201000, "name": "Room", "startInMinutes": -60, "applicantId": 1, "userIds": [1]},
        {"id": 3, "numericId": 8200998, "name": "Just below the rooms", "startInMinutes": 60, "applicantId": 1,
         "userIds": [1]})");

} // namespace

// Meetings being started, permanent rooms, personal rooms and direct calls.
class TestMeetingKinds : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before all the slots below and init before each of them, and
    // runs the test slots in the order declared.
    void initTestCase();
    void init();
    void launchingMeetingRuns();
    void newMeetingsSkipThePermanentRooms();
    void dialledNumbers_data();
    void dialledNumbers();
    void personalRoomIsJoinedAndLeft();
    void statusSetByTheConferenceSide();
    void meetingsPerOrganiserAreBounded();
    void endedMeetingTellsItsPeople();
    void endedMeetingsAreBounded();
    void endedMeetingToldFromNone_data();
    void endedMeetingToldFromNone();
    void generatedUsersGetAvatarsWhenAsked();

private:
    // Sends one request to the running server's base URL and returns its reply; the path may carry
    // its own query string.
    CReply call(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray())
    {
        return m_client.call(m_server->baseUrl(), verb, path, body);
    }
    // Appends the token as the whole query, so the path given must hold no query of its own; with
    // init's token, every such request is Alice's.
    QString rest(const QString &path) const { return "/api/rest/v2.0/" + path + "?token=" + m_token; }

    // The server is built over this store, so statuses, limits and meetings the tests set here
    // directly are what its routes then answer from.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    CServerClient m_client;
    QString m_token;
};

void TestMeetingKinds::initTestCase()
{
    // One server for every test function; between them only the store is seeded again.
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
}

void TestMeetingKinds::init()
{
    // Alice (user 1) is the organiser of every seeded meeting, so m_token may end, delete and list
    // them.
    QVERIFY(m_store.loadSeed(kSeed));
    m_token = m_store.issueToken(1);
}

void TestMeetingKinds::launchingMeetingRuns()
{
    const QJsonArray listed = call("GET", rest("meetings")).array();
    // The LAUNCHING meeting is listed first with its seeded status and counts as running: both
    // APIs show its one seeded participant, Bob.
    QCOMPARE(listed.at(0).toObject().value("status").toString(), QString("LAUNCHING"));
    QCOMPARE(call("GET", rest("meetings/70001/simpleparticipants")).array().size(), 1);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/70001").errorCode(), 0);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/70001/participants").array().size(), 1);
    // A running meeting is not deleted (3040) but terminated; after that the engine API answers
    // its number with 3070, the code the ended-meeting tests below rely on.
    QCOMPARE(call("DELETE", rest("meetings/1")).errorCode(), 3040);
    QCOMPARE(call("PUT", rest("meetings/1/control/terminate")).status, 204);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/70001").errorCode(), 3070);
}

void TestMeetingKinds::newMeetingsSkipThePermanentRooms()
{
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const QJsonObject body{
        {"name", "New"}, {"startTime", double(later)}, {"duration", 1800000}, {"userIds", QJsonArray{1}}};
    QList<int> numbers;
    for (int i = 0; i < 3; ++i) {
        // The first new number is 8200999, one above the seed's highest; the next would be the
        // seeded room's 8201000, and numbering goes on at 8210000 instead, then 8210001.
        numbers << call("POST", rest("meetings"), QJsonDocument(body).toJson()).json().value("numericId").toInt();
    }
    // The seed's highest meeting number is 8200998; a room is seeded at 8201000.
    QCOMPARE(numbers, QList<int>({8200999, 8210000, 8210001}));
    // Meetings the store generates take numbers from the same sequence: the generated one is
    // listed last with 8210002.
    m_store.addGeneratedMeetings(1, 1);
    QCOMPARE(call("GET", rest("meetings")).array().last().toObject().value("numericId").toInt(), 8210002);
}

void TestMeetingKinds::dialledNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("direct");
    // What an engine rung with the number, or in its call, hears of its state.
    QTest::addColumn<bool>("ended");
    // Rooms answer as meetings, a call number answers with its member's name and pointToPoint, and
    // a number nobody owns gets 4205; no row asks for a password or is reported ended.
    QTest::newRow("permanent room") << "8201000" << 0 << "Room" << false << false;
    QTest::newRow("personal room") << "9001" << 0 << "Alice's room" << false << false;
    QTest::newRow("call number") << "6002" << 0 << "Bob" << true << false;
    QTest::newRow("nobody's number") << "6003" << 4205 << "" << false << false;
}

void TestMeetingKinds::dialledNumbers()
{
    QFETCH(QString, number);
    QFETCH(int, errorCode);
    QFETCH(QString, name);
    QFETCH(bool, direct);
    QFETCH(bool, ended);
    // Each number is asked twice: for the meeting's details and for its state.
    const CReply info = call("GET", "/api/engine/v1/meetings/" + number);
    QCOMPARE(info.errorCode(), errorCode);
    QCOMPARE(info.json().value("name").toString(), name);
    QCOMPARE(info.json().value("pointToPoint").toBool(), direct);
    QCOMPARE(info.json().value("passwordRequired").toBool(), false);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/" + number + "/state").json().value("ended").toBool(), ended);
}

// A personal room has no meeting record; joining it lists the caller all
// the same, and only its owner runs it.
void TestMeetingKinds::personalRoomIsJoinedAndLeft()
{
    const QString room = "/api/engine/v1/meetings/9001";
    const auto people = [&] {
        QStringList names;
        for (const QJsonValue &value : call("GET", room + "/participants").array()) {
            names << value.toObject().value("name").toString();
        }
        return names;
    };
    // Nobody is listed before the first join; the room exists only as Alice's vmr number, with no
    // meeting record.
    QCOMPARE(people(), QStringList());
    const QByteArray body = QJsonDocument(QJsonObject{{"displayName", ""}, {"videoMode", true}}).toJson();
    // Joining with an empty displayName under Alice's token lists her by her account's name, and
    // as the room's owner she may control it.
    const CReply owner = call("POST", room + "/join?token=" + m_token, body);
    QCOMPARE(owner.errorCode(), 0);
    QVERIFY(owner.json().value("controllable").toBool());
    // A guest without a token is listed by the name it sent and may not control; its reply's
    // participant list holds one entry.
    const CReply guest = call("POST", room + "/join", QJsonDocument(QJsonObject{{"displayName", "Gast"}}).toJson());
    QCOMPARE(guest.errorCode(), 0);
    QVERIFY(!guest.json().value("controllable").toBool());
    QCOMPARE(guest.json().value("participants").toArray().size(), 1);
    QCOMPARE(people(), QStringList({"Alice", "Gast"}));

    // Leaving names the participant by the id the join returned; the same leave sent again is
    // refused with 1020.
    const QByteArray leave =
        QJsonDocument(QJsonObject{{"participantId", owner.json().value("participantId").toDouble()}}).toJson();
    QCOMPARE(call("POST", room + "/leave", leave).errorCode(), 0);
    QCOMPARE(people(), QStringList({"Gast"}));
    QCOMPARE(call("POST", room + "/leave", leave).errorCode(), 1020);
    // A call number is no room to join.
    QCOMPARE(call("POST", "/api/engine/v1/meetings/6002/join", body).errorCode(), 4205);
}

void TestMeetingKinds::statusSetByTheConferenceSide()
{
    // Sets a status directly, as the conference side would; an id with no meeting (99) is refused.
    QVERIFY(m_store.setMeetingStatus(3, "ONGOING"));
    QVERIFY(!m_store.setMeetingStatus(99, "ONGOING"));
    // Once ONGOING, meeting 3 can no longer be deleted (3040); once ENDED it drops out of the
    // list, leaving 2 of the 3 seeded meetings.
    QCOMPARE(call("DELETE", rest("meetings/3")).errorCode(), 3040);
    QVERIFY(m_store.setMeetingStatus(3, "ENDED"));
    QCOMPARE(call("GET", rest("meetings")).array().size(), 2);
}

// Each meeting may carry a board and its picture: one account schedules
// only so many that have not ended.
void TestMeetingKinds::meetingsPerOrganiserAreBounded()
{
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const QByteArray body = QJsonDocument(QJsonObject{{"name", "Planned"},
                                                      {"startTime", double(later)},
                                                      {"duration", 1800000},
                                                      {"userIds", QJsonArray{1}}})
                                .toJson();
    // The seed's three of Alice's, then as many more as she may have.
    for (int i = 3; i < CConfStore::kMeetingsPerUser; ++i) {
        // Added through the store, not HTTP; the loop starts at 3 because the seed already gives
        // Alice three meetings that have not ended, so it stops with her at kMeetingsPerUser.
        QVERIFY(!m_store.addMeeting(m_token, body).isError());
    }
    const CReply refused = call("POST", rest("meetings"), body);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.errorCode(), 1021);
    // Another organiser is not held back by hers.
    QCOMPARE(call("POST", "/api/rest/v2.0/meetings?token=" + m_store.issueToken(2), body).status, 200);
    // One that ends makes room.
    QCOMPARE(call("PUT", rest("meetings/1/control/terminate")).status, 204);
    // Terminating meeting 1 puts her one below the bound again, so the same body is accepted.
    QCOMPARE(call("POST", rest("meetings"), body).status, 200);
}

// One who took part in a meeting that the organiser ends hears that it
// ended, on every route that asks about it, not that they may not ask.
void TestMeetingKinds::endedMeetingTellsItsPeople()
{
    // Starts now and carries a password; Bob, invited through userIds, joins with that password.
    const QByteArray meeting = QJsonDocument(QJsonObject{{"name", "Locked"},
                                                         {"startTime", QDateTime::currentMSecsSinceEpoch()},
                                                         {"duration", 1800000},
                                                         {"confPassword", "4711"},
                                                         {"userIds", QJsonArray{1, 2}}})
                                   .toJson();
    const QJsonObject created = call("POST", rest("meetings"), meeting).json();
    const QString number = QString::number(created.value("numericId").toInt());
    const QString bob = m_store.issueToken(2);
    const CReply joined = call("POST", "/api/engine/v1/meetings/" + number + "/join?token=" + bob,
                               QJsonDocument(QJsonObject{{"password", "4711"}}).toJson());
    QCOMPARE(joined.errorCode(), 0);
    // QString::number on the double itself would use its default 'g' format with six digits, which
    // can write a large id with an exponent; the cast keeps the query plain digits.
    const QString participantId = QString::number(qint64(joined.json().value("participantId").toDouble()));
    const QString people = "/api/rest/v2.0/meetings/" + number + "/simpleparticipants?token=" + bob;
    const QString enginePeople =
        "/api/engine/v1/meetings/" + number + "/participants?token=" + bob + "&participantId=" + participantId;
    const QString board = "/api/rest/v2.0/acsToken?token=" + bob + "&confNumericId=" + number + "&deviceId=1";
    QCOMPARE(call("GET", people).errorCode(), 0);
    QCOMPARE(call("GET", enginePeople).errorCode(), 0);

    // Terminated by its record id, not by the numeric id the engine routes use.
    QCOMPARE(call("PUT", rest(QStringLiteral("meetings/%1/control/terminate").arg(created.value("id").toInt()))).status,
             204);
    // Each of Bob's three routes, two of which answered 0 before, now answers 3070; a failure
    // prints the path and the body.
    for (const QString &path : {people, enginePeople, board}) {
        const CReply ended = call("GET", path);
        QVERIFY2(ended.errorCode() == 3070, qPrintable(path + ": " + ended.body));
    }
    // Somebody who was never in it learns no more than the engine API tells anyone.
    QCOMPARE(call("GET", "/api/engine/v1/meetings/" + number + "/state").json().value("ended").toBool(), true);
}

// Ended meetings are kept for those still asking about them, but only the
// newest: each organiser's, and everybody's together.
void TestMeetingKinds::endedMeetingsAreBounded()
{
    // Keeps 2 ended meetings per organiser and 3 in all, as the trace below bears out.
    m_store.setEndedMeetingsKept(2, 3);
    const QByteArray body = QJsonDocument(QJsonObject{{"name", "Short"},
                                                      {"startTime", QDateTime::currentMSecsSinceEpoch()},
                                                      {"duration", 1800000},
                                                      {"userIds", QJsonArray{1, 2}}})
                                .toJson();
    const QString bob = m_store.issueToken(2);
    // Ends a new meeting of the token's user; its number.
    const auto endNew = [this, &body](const QString &token) {
        // Adds through the store and terminates by record id at once; the numeric id returned is
        // what the routes are asked with.
        const QJsonObject created = m_store.addMeeting(token, body).value.toObject();
        m_store.terminateMeeting(token, QString::number(created.value("id").toInt()));
        return QString::number(created.value("numericId").toInt());
    };
    // Alice asks for the participants: 3070 while the ended meeting is still kept, 3010 once it is
    // forgotten.
    const auto state = [this](const QString &number) { return m_store.participants(m_token, number).errorCode; };
    const QString first = endNew(m_token);
    const QString second = endNew(m_token);
    const QString third = endNew(m_token);
    // Alice has ended three: only her two newest are kept, so the first is already forgotten.
    QCOMPARE(state(first), 3010);
    QCOMPARE(state(second), 3070);
    QCOMPARE(state(third), 3070);
    // Bob's two make four kept in all, one over three: the oldest, Alice's second, is forgotten,
    // while her third stays.
    endNew(bob);
    endNew(bob);
    QCOMPARE(state(second), 3010);
    QCOMPARE(state(third), 3070);
    // What has not ended is never forgotten.
    QCOMPARE(state("70001"), 0);
}

void TestMeetingKinds::endedMeetingToldFromNone_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("steps");
    // What each route of the engine API answers: 0 for {"ended": true} at the state route.
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("words");
    const QString over = "The meeting has ended";
    const QString none = "The meeting does not exist";
    // Deleting meeting 3 before its start counts as ending it; 70009 was never seeded and gets
    // 4205 with its own words; a terminated number is forgotten once the clock passes
    // kEndedNumberKeptFor, or once a later ended one pushes it out while only one is kept.
    QTest::newRow("ended") << "70001" << QStringList{"terminate"} << 3070 << over;
    QTest::newRow("deleted before its start") << "8200998" << QStringList{"delete"} << 3070 << over;
    QTest::newRow("never a meeting") << "70009" << QStringList() << 4205 << none;
    QTest::newRow("ended over a week ago") << "70001" << QStringList{"terminate", "week"} << 4205 << none;
    QTest::newRow("ended before as many others")
        << "70001" << QStringList{"keep one", "terminate", "delete"} << 4205 << none;
}

// One who dials a meeting that is over hears so, not that there never was
// one; the server keeps the numbers for a week, and only so many.
void TestMeetingKinds::endedMeetingToldFromNone()
{
    QFETCH(QString, number);
    QFETCH(QStringList, steps);
    QFETCH(int, errorCode);
    QFETCH(QString, words);
    // Steps run in the row's order: in the last row the limit of one is set before both endings,
    // so deleting meeting 3 pushes out 70001, terminated just before.
    for (const QString &step : steps) {
        if (step == "keep one") {
            m_store.setEndedNumbersKept(1);
        } else if (step == "terminate") {
            QCOMPARE(call("PUT", rest("meetings/1/control/terminate")).status, 204);
        } else if (step == "delete") {
            QCOMPARE(call("DELETE", rest("meetings/3")).status, 204);
        } else if (step == "week") {
            m_store.advanceClock(CConfStore::kEndedNumberKeptFor + std::chrono::minutes(1));
        }
    }
    // Restored before the checks: a number forgotten while the limit was one stays forgotten, as
    // the last row expects, and later tests run with the default.
    m_store.setEndedNumbersKept(CConfStore::kEndedNumbersKept);

    const QString meeting = "/api/engine/v1/meetings/" + number;
    const CReply info = call("GET", meeting);
    QCOMPARE(info.errorCode(), errorCode);
    QCOMPARE(info.json().value("errorInfo").toString(), words);
    const QByteArray guest = QJsonDocument(QJsonObject{{"displayName", "Gast"}}).toJson();
    // The join and password routes answer with the same code as the details route, even with a
    // guest body and the seeded password.
    QCOMPARE(call("POST", meeting + "/join", guest).errorCode(), errorCode);
    const QByteArray password = QJsonDocument(QJsonObject{{"password", "4711"}}).toJson();
    QCOMPARE(call("POST", meeting + "/password", password).errorCode(), errorCode);
    const CReply state = call("GET", meeting + "/state");
    // Only the state route answers a kept ended meeting without an error, with ended true; a
    // forgotten or unknown number gets the same 4205 there too.
    QCOMPARE(state.errorCode(), errorCode == 3070 ? 0 : errorCode);
    QCOMPARE(state.json().value("ended").toBool(), errorCode == 3070);
}

void TestMeetingKinds::generatedUsersGetAvatarsWhenAsked()
{
    // The seed has two members, so 40 generated users make 42, and the last listed has id 42.
    m_store.addGeneratedUsers(40);
    QCOMPARE(m_store.userCount(), 42);
    const QJsonArray users = call("GET", rest("users")).array();
    QCOMPARE(users.size(), 42);
    const QJsonObject last = users.last().toObject();
    QCOMPARE(last.value("id").toInt(), 42);
    QVERIFY(!last.value("displayName").toString().isEmpty());
    // The imageURL is fetched through call, so it is a path on this server; the reply must decode
    // as an image.
    const CReply picture = call("GET", last.value("imageURL").toString());
    QCOMPARE(picture.status, 200);
    QVERIFY(!QImage::fromData(picture.body).isNull());
    // Names share their parts, as a search over real names needs.
    QSet<QString> givenNames;
    for (const QJsonValue &user : users) {
        givenNames << user.toObject().value("displayName").toString().section(' ', 0, 0);
    }
    // Fewer than 30 distinct first words among 42 names means given names repeat.
    QVERIFY(givenNames.size() < 30);
}

// QTEST_MAIN rather than the GUI-less form, since the avatar check decodes images with QImage from
// the GUI module.
QTEST_MAIN(TestMeetingKinds)
#include "tst_meetingkinds.moc"
