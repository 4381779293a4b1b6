/*
 * Runs the engine's sign-in and account API, and the REST routes the engine and call controller
 * use, against one CConfServer started over a CConfStore and reached through CServerClient. The
 * server is started once for the whole run, but init() loads the seed again before every test
 * function and data row, so each row starts from the seeded accounts and meetings. call() sends a
 * request relative to the server's base URL, and login() returns the token of a sign-in, or an
 * empty string when it fails. Most rows compare the reply's error code, and often its HTTP status.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "serverclient.h"
#include "testmembers.h"

using confserver::CConfServer;
using confserver::CConfStore;

namespace {

// Dora's account is locked and Emil's not in use: their ids are their own.
const QByteArray kSeed =
    kdtest::CTestSeed()
        .member(kdtest::kAlice, R"("email": "alice@example.org", "dept": "Field service")")
        .member(kdtest::kBob, R"("sipUserName": "6002", "sipAuthName": "auth6002", "sipPassword": "Sip6002!")")
        .users(R"(
        {"id": 3, "name": "dora", "password": "Dora2026!", "displayName": "Dora", "accountState": "locked"},
        {"id": 4, "name": "emil", "password": "Emil2026!", "displayName": "Emil", "accountState": "unused"})")
        .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Locked", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 2, "numericId": 70002, "name": "Later", "startInMinutes": 60, "applicantId": 1, "userIds": [1]})");

} // namespace

// The engine's sign-in API and the parts of the REST API only the engine and
// the call controller use.
class TestEngineApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void login_data();
    void login();
    void tokenRefreshKeepsRestAccess();
    void changesPassword_data();
    void changesPassword();
    void changesDisplayName_data();
    void changesDisplayName();
    void uploadsAvatar();
    void uploadsFeedback();
    void feedbackFolderKeepsEarlierUploads();
    void dialledMeeting_data();
    void dialledMeeting();
    void acsToken_data();
    void acsToken();
    void joinAndLeave_data();
    void joinAndLeave();
    void meetingTimesFromOutside_data();
    void meetingTimesFromOutside();
    void probes_data();
    void probes();
    void sipRegistration_data();
    void sipRegistration();

private:
    CReply call(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());
    // When the sign-in is refused, the reply has no token, and toString() of the missing value
    // gives an empty string, which the password rows test for.
    QString login(const QString &account, const QString &password);

    // Declared before the server, so the store is destroyed after the server that was built on it.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    CServerClient m_client;
};

// One server for all test functions: only the store's content is reset between them, by init().
void TestEngineApi::initTestCase()
{
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
}

void TestEngineApi::init()
{
    QVERIFY(m_store.loadSeed(kSeed));
}

CReply TestEngineApi::call(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    return m_client.call(m_server->baseUrl(), verb, path, body);
}

QString TestEngineApi::login(const QString &account, const QString &password)
{
    const QJsonObject body{{"account", account}, {"password", password}};
    return call("POST", "/api/engine/v1/login", QJsonDocument(body).toJson()).json().value("token").toString();
}

// A wrong password gives the same 2000 and 401 as an unknown account, even for the locked account;
// only the right password shows that an account is locked (2010) or not in use (2020), both with
// 403.
void TestEngineApi::login_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("status");
    QTest::newRow("by name") << kdtest::kAlice.name << kdtest::kAlice.password << 0 << 200;
    QTest::newRow("by e-mail") << "alice@example.org" << kdtest::kAlice.password << 0 << 200;
    QTest::newRow("wrong password") << kdtest::kAlice.name << "alice2026!" << 2000 << 401;
    QTest::newRow("unknown account") << "mallory" << kdtest::kAlice.password << 2000 << 401;
    QTest::newRow("empty account") << ""
                                   << "" << 2000 << 401;
    QTest::newRow("locked account") << "dora"
                                    << "Dora2026!" << 2010 << 403;
    // Without the password nobody learns that the account exists.
    QTest::newRow("locked account, wrong password") << "dora"
                                                    << "Dora2027!" << 2000 << 401;
    QTest::newRow("account not in use") << "emil"
                                        << "Emil2026!" << 2020 << 403;
}

void TestEngineApi::login()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, errorCode);
    QFETCH(int, status);
    const QJsonObject body{{"account", account}, {"password", password}};
    const CReply reply = call("POST", "/api/engine/v1/login", QJsonDocument(body).toJson());
    QCOMPARE(reply.errorCode(), errorCode);
    QCOMPARE(reply.status, status);
    if (errorCode) {
        QVERIFY(reply.json().value("token").toString().isEmpty());
        return;
    }
    const QString token = reply.json().value("token").toString();
    const QJsonObject user = reply.json().value("user").toObject();
    QCOMPARE(user.value("id").toInt(), 1);
    // The returned user carries no password, or only an empty one.
    QCOMPARE(user.value("password").toString(), QString());
    // The engine's token is the REST API's token.
    const CReply users = call("GET", "/api/rest/v2.0/users?token=" + token);
    QCOMPARE(users.status, 200);
    // Four is every seeded user: the two members and the locked and unused accounts.
    QCOMPARE(QJsonDocument::fromJson(users.body).array().size(), 4);
    // The features route answers without a token.
    QCOMPARE(call("GET", "/api/engine/v1/features").json().value("enableChangePassword").toBool(), true);
}

// Once a token has expired, the REST routes refuse it, but the engine's user route still takes it
// once and hands out a new one, after which the old token is refused there too.
void TestEngineApi::tokenRefreshKeepsRestAccess()
{
    const QString token = login(kdtest::kBob.name, kdtest::kBob.password);
    // Before expiry, the refresh returns the same token.
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + token).json().value("token").toString(), token);
    m_store.expireToken(token);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + token).errorCode(), 1010);
    const CReply refreshed = call("GET", "/api/engine/v1/user?token=" + token);
    const QString renewed = refreshed.json().value("token").toString();
    QVERIFY(!renewed.isEmpty() && renewed != token);
    QCOMPARE(refreshed.json().value("user").toObject().value("name").toString(), QString(kdtest::kBob.name));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + renewed).status, 200);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + token).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=nonsense").errorCode(), 1010);
}

void TestEngineApi::changesPassword_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("errorCode");
    // The client's own rule, which a server of this kind takes over: 4 to
    // 16 characters, no space.
    QTest::newRow("accepted") << kdtest::kAlice.password << "Sunrise#42" << 0;
    // "abcd" is the four-character minimum, "Ab1" is one character short, and "Abcdefghij123456!"
    // is 17 characters, one over the maximum.
    QTest::newRow("shortest") << kdtest::kAlice.password << "abcd" << 0;
    QTest::newRow("wrong old password") << "nope"
                                        << "Sunrise#42" << 4010;
    QTest::newRow("too short") << kdtest::kAlice.password << "Ab1" << 4020;
    QTest::newRow("too long") << kdtest::kAlice.password << "Abcdefghij123456!" << 4020;
    QTest::newRow("a space") << kdtest::kAlice.password << "Sun rise42" << 4020;
}

void TestEngineApi::changesPassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(int, errorCode);
    // The policy is read without a token and matches the bounds the rows test.
    const QJsonObject policy = call("GET", "/api/engine/v1/passwordPolicy").json();
    QCOMPARE(policy.value("minLength").toInt(), 4);
    QCOMPARE(policy.value("maxLength").toInt(), 16);
    const QString token = login(kdtest::kAlice.name, kdtest::kAlice.password);
    const QJsonObject body{{"oldPassword", oldPassword}, {"newPassword", newPassword}};
    QCOMPARE(call("POST", "/api/engine/v1/password?token=" + token, QJsonDocument(body).toJson()).errorCode(),
             errorCode);
    // On success only the new password signs in; on any refusal only the old one does, which holds
    // for the wrong-old-password row because "Sunrise#42" was never set.
    QCOMPARE(login(kdtest::kAlice.name, newPassword).isEmpty(), errorCode != 0);
    QCOMPARE(login(kdtest::kAlice.name, kdtest::kAlice.password).isEmpty(), errorCode == 0);
}

void TestEngineApi::changesDisplayName_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("validToken");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("kept");

    // Surrounding spaces are trimmed before the name is checked and kept; 128 characters is the
    // longest allowed, and 129 gives its own code (1021) rather than the 1020 of a blank, missing
    // or malformed name.
    QTest::newRow("renamed, trimmed") << QByteArray(R"({"displayName": "  Alicia 爱丽丝 "})") << true << 0
                                      << "Alicia 爱丽丝";
    QTest::newRow("128 characters") << QByteArray("{\"displayName\": \"" + QByteArray(128, 'a') + "\"}") << true << 0
                                    << QString(128, 'a');
    QTest::newRow("129 characters") << QByteArray("{\"displayName\": \"" + QByteArray(129, 'a') + "\"}") << true << 1021
                                    << "Alice";
    QTest::newRow("blank") << QByteArray(R"({"displayName": "   "})") << true << 1020 << "Alice";
    QTest::newRow("no name") << QByteArray(R"({"name": "Alicia"})") << true << 1020 << "Alice";
    QTest::newRow("not an object") << QByteArray("[]") << true << 1020 << "Alice";
    QTest::newRow("unknown token") << QByteArray(R"({"displayName": "Alicia"})") << false << 1010 << "Alice";
}

void TestEngineApi::changesDisplayName()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, validToken);
    QFETCH(int, errorCode);
    QFETCH(QString, kept);
    const QString token = login(kdtest::kAlice.name, kdtest::kAlice.password);
    // A token the server never issued is refused with 1010, and the name stays the seeded one.
    const CReply reply =
        call("PUT", "/api/engine/v1/user/displayName?token=" + (validToken ? token : "nonsense"), body);
    QCOMPARE(reply.errorCode(), errorCode);
    if (!errorCode) {
        QCOMPARE(reply.json().value("displayName").toString(), kept);
    }
    // The engine's refresh of the user and the REST API both tell it, with the unit.
    const QJsonObject refreshed = call("GET", "/api/engine/v1/user?token=" + token).json().value("user").toObject();
    QCOMPARE(refreshed.value("displayName").toString(), kept);
    // A rename touches only the display name: the department from the seed is unchanged.
    QCOMPARE(refreshed.value("dept").toString(), QStringLiteral("Field service"));
    QCOMPARE(call("GET", "/api/rest/v2.0/users/1?token=" + token).json().value("displayName").toString(), kept);
}

// The seeded avatar exists already, and the engine's avatar route serves the same bytes as the
// user file.
void TestEngineApi::uploadsAvatar()
{
    const QString token = login(kdtest::kAlice.name, kdtest::kAlice.password);
    const QByteArray before = call("GET", "/userFiles/avatar/1.jpg").body;
    QVERIFY(!QImage::fromData(before).isNull());
    QCOMPARE(call("GET", "/api/engine/v1/avatar?token=" + token).body, before);

    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const CReply uploaded = call("POST", "/api/engine/v1/avatar?token=" + token, png);
    QCOMPARE(uploaded.json().value("imageURL").toString(), QStringLiteral("/userFiles/avatar/1.jpg"));
    const QImage after = QImage::fromData(call("GET", "/userFiles/avatar/1.jpg").body);
    // A 200x120 upload is kept as a 120x120 square, the length of its shorter side, and its centre
    // pixel is still red.
    QCOMPARE(after.size(), QSize(120, 120));
    QVERIFY(qRed(after.pixel(60, 60)) > 200);
    // Bytes that are no picture are refused with 1020, and a user without an avatar file gets 404.
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, "not a picture").errorCode(), 1020);
    QCOMPARE(call("GET", "/userFiles/avatar/9.jpg").status, 404);
}

void TestEngineApi::uploadsFeedback()
{
    const QString token = login(kdtest::kBob.name, kdtest::kBob.password);
    // The reply reports the stored size, here all 4096 bytes.
    const CReply sent = call("POST", "/api/engine/v1/feedback?token=" + token, QByteArray(4096, 'z'));
    QCOMPARE(sent.json().value("size").toInt(), 4096);
    QCOMPARE(m_store.feedbackCount(), 1);
    // An empty body is refused with 1020, and an unknown token with 1010.
    QCOMPARE(call("POST", "/api/engine/v1/feedback?token=" + token, QByteArray()).errorCode(), 1020);
    QCOMPARE(call("POST", "/api/engine/v1/feedback?token=x", "data").errorCode(), 1010);
}

// A folder outlives a server run, and may serve more than one server: an
// upload takes a number after those it holds and never writes over a file.
void TestEngineApi::feedbackFolderKeepsEarlierUploads()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto read = [&folder](const QString &name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    {
        // The earlier run's store is destroyed at the end of this block, before the second store
        // opens the same folder.
        CConfStore earlierRun;
        earlierRun.setFeedbackFolder(folder.path());
        QVERIFY(!earlierRun.uploadFeedback(QString(), "first", "earlier run", "first archive").isError());
    }
    CConfStore store;
    store.setFeedbackFolder(folder.path());
    // Another server on the folder takes the next number first.
    QFile taken(folder.filePath("feedback-2.zip"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("another server's archive");
    taken.close();

    const confserver::CResult stored = store.uploadFeedback(QString(), "second", "this run", "second archive");
    QVERIFY(!stored.isError());
    // The folder holds numbers 1 and 2, so the next free number is 3; feedback-2 stays the other
    // server's archive, with no JSON beside it.
    QCOMPARE(stored.value.toObject().value("feedbackId").toInt(), 3);
    QCOMPARE(read("feedback-1.zip"), QByteArray("first archive"));
    QCOMPARE(QJsonDocument::fromJson(read("feedback-1.json")).object().value("contact").toString(),
             QStringLiteral("first"));
    QCOMPARE(read("feedback-2.zip"), QByteArray("another server's archive"));
    QVERIFY(!QFile::exists(folder.filePath("feedback-2.json")));
    QCOMPARE(read("feedback-3.zip"), QByteArray("second archive"));
    QCOMPARE(QJsonDocument::fromJson(read("feedback-3.json")).object().value("contact").toString(),
             QStringLiteral("second"));
}

void TestEngineApi::dialledMeeting_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("infoError");
    QTest::addColumn<bool>("passwordRequired");
    QTest::addColumn<int>("participants");
    // Someone who only dialled the number sees neither the people nor the name.
    QTest::newRow("running with password") << "70001" << 0 << true << 1040;
    QTest::newRow("scheduled") << "70002" << 0 << false << 3070;
    QTest::newRow("unknown number") << "70009" << 4205 << false << 3010;
    QTest::newRow("dial string") << "70001*4711" << 4205 << false << 1020;
}

void TestEngineApi::dialledMeeting()
{
    QFETCH(QString, number);
    QFETCH(int, infoError);
    QFETCH(bool, passwordRequired);
    QFETCH(int, participants);
    const CReply info = call("GET", "/api/engine/v1/meetings/" + number);
    QCOMPARE(info.errorCode(), infoError);
    QCOMPARE(info.json().value("passwordRequired").toBool(), passwordRequired);
    const CReply list = call("GET", "/api/engine/v1/meetings/" + number + "/participants");
    if (participants >= 1000) {
        QCOMPARE(list.errorCode(), participants);
    } else {
        const QJsonArray people = QJsonDocument::fromJson(list.body).array();
        QCOMPARE(people.size(), participants);
        QCOMPARE(people.at(0).toObject().value("name").toString(), QStringLiteral("Bob"));
    }
    if (passwordRequired) {
        QVERIFY(!info.json().contains("name"));
        // The meeting password is checked apart from joining: the right one returns the meeting's
        // name, which the info reply withholds, and a wrong one gives 6601.
        const auto check = [this, &number](const char *password) {
            return call("POST", "/api/engine/v1/meetings/" + number + "/password",
                        QJsonDocument(QJsonObject{{"password", password}}).toJson());
        };
        const CReply right = check("4711");
        QCOMPARE(right.errorCode(), 0);
        QCOMPARE(right.json().value("name").toString(), QStringLiteral("Locked"));
        QCOMPARE(check("4712").errorCode(), 6601);
    }
}

void TestEngineApi::acsToken_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("errorCode");
    // The device id is the largest unsigned 64-bit number, so ids of the full range are accepted;
    // a missing device id is refused with 1020.
    QTest::newRow("running meeting") << "confNumericId=70001&deviceId=18446744073709551615" << 0;
    QTest::newRow("not running") << "confNumericId=70002&deviceId=1" << 3070;
    QTest::newRow("unknown meeting") << "confNumericId=70009&deviceId=1" << 3010;
    QTest::newRow("dial string") << "confNumericId=70001*4711&deviceId=1" << 1020;
    QTest::newRow("no device") << "confNumericId=70001" << 1020;
}

void TestEngineApi::acsToken()
{
    QFETCH(QString, query);
    QFETCH(int, errorCode);
    const QString token = login(kdtest::kAlice.name, kdtest::kAlice.password);
    const CReply reply = call("GET", "/api/rest/v2.0/acsToken?token=" + token + "&" + query);
    QCOMPARE(reply.errorCode(), errorCode);
    if (errorCode == 0) {
        // A JSON Web Token has three parts separated by dots; both edge addresses are the loopback
        // one the test server gives.
        QCOMPARE(reply.json().value("acsJsonWebToken").toString().count('.'), 2);
        QCOMPARE(reply.json().value("internalEdgeIp").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(reply.json().value("externalEdgeIp").toString(), QStringLiteral("127.0.0.1"));
    }
}

void TestEngineApi::joinAndLeave_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<bool>("controllable");
    // Names listed while joined, "name/v" for video and "name/a" for audio only.
    QTest::addColumn<QStringList>("listed");
    const QStringList before{"Bob/v"};
    // The join body asks for audio only, so every joiner is listed with "/a". The second member is
    // already listed with video, and joining replaces that entry instead of adding one. The
    // meeting that has not started takes the organiser without a password, and the unknown
    // meeting's list stays empty.
    QTest::newRow("organiser") << kdtest::kAlice.name << "70001"
                               << "4711" << 0 << true << QStringList{"Bob/v", "Alice/a"};
    QTest::newRow("listed person takes over the entry") << kdtest::kBob.name << "70001"
                                                        << "4711" << 0 << false << QStringList{"Bob/a"};
    QTest::newRow("guest") << ""
                           << "70001"
                           << "4711" << 0 << false << QStringList{"Bob/v", "Gast/a"};
    QTest::newRow("meeting not started yet") << kdtest::kAlice.name << "70002"
                                             << "" << 0 << true << QStringList{"Alice/a"};
    QTest::newRow("wrong password") << kdtest::kAlice.name << "70001"
                                    << "1" << 6601 << false << before;
    QTest::newRow("no password") << ""
                                 << "70001"
                                 << "" << 6601 << false << before;
    QTest::newRow("unknown meeting") << kdtest::kAlice.name << "70009"
                                     << "" << 4205 << false << QStringList();
    QTest::newRow("unknown token") << "nobody"
                                   << "70001"
                                   << "4711" << 1010 << false << before;
}

void TestEngineApi::joinAndLeave()
{
    QFETCH(QString, account);
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, errorCode);
    QFETCH(bool, controllable);
    QFETCH(QStringList, listed);
    QString query;
    // An empty account joins as a guest without a token, and "nobody" sends a token the server
    // never issued.
    if (account == "nobody") {
        query = "?token=0123456789abcdef";
    } else if (!account.isEmpty()) {
        query = "?token=" +
                login(account, account == kdtest::kAlice.name ? kdtest::kAlice.password : kdtest::kBob.password);
    }
    // Read as the organiser: the list is only for those in the meeting.
    const QString organiser = login(kdtest::kAlice.name, kdtest::kAlice.password);
    // A refused list, for instance of an unknown meeting, has no JSON array, so fromJson() yields
    // an empty array and the lambda returns no names.
    const auto people = [this, &number, &organiser] {
        QStringList names;
        const CReply list = call("GET", "/api/engine/v1/meetings/" + number + "/participants?token=" + organiser);
        for (const QJsonValue &value : QJsonDocument::fromJson(list.body).array()) {
            const QJsonObject person = value.toObject();
            names << person.value("name").toString() + (person.value("videoMode").toBool() ? "/v" : "/a");
        }
        return names;
    };
    const QStringList initially = people();
    // The rows expect the guest listed under this display name, while the members keep their own.
    const QJsonObject body{{"displayName", "Gast"}, {"videoMode", false}, {"password", password}};

    const CReply joined =
        call("POST", "/api/engine/v1/meetings/" + number + "/join" + query, QJsonDocument(body).toJson());

    // The list is compared before a refused join returns, so every refusal is shown to leave the
    // list as it was.
    QCOMPARE(joined.errorCode(), errorCode);
    QCOMPARE(people(), listed);
    if (errorCode != 0) {
        return;
    }
    QCOMPARE(joined.json().value("controllable").toBool(), controllable);
    // The others in the meeting, as the join tells them: never the joiner,
    // also where the joiner took over an entry the meeting listed.
    QStringList others;
    for (const QJsonValue &value : joined.json().value("participants").toArray()) {
        const QJsonObject person = value.toObject();
        others << person.value("name").toString() + (person.value("videoMode").toBool() ? "/v" : "/a");
    }
    QStringList expectedOthers = initially;
    // The second member's own earlier entry is the one taken over, so it is missing from what the
    // join reports as the others.
    if (account == kdtest::kBob.name) {
        expectedOthers.removeOne("Bob/v");
    }
    QCOMPARE(others, expectedOthers);
    const double participantId = joined.json().value("participantId").toDouble();
    QVERIFY(participantId > 0);
    const QByteArray leave = QJsonDocument(QJsonObject{{"participantId", participantId}}).toJson();
    QCOMPARE(call("POST", "/api/engine/v1/meetings/" + number + "/leave", leave).errorCode(), 0);
    // After the leave the list is back to its first size, except for the takeover: in 70001 the
    // list went from the second member on video, to the same member on audio, to nobody, one fewer
    // than at the start.
    QCOMPARE(people().size(), initially.size() + (account == kdtest::kBob.name ? -1 : 0));
    // A second leave of the same entry finds nobody.
    QCOMPARE(call("POST", "/api/engine/v1/meetings/" + number + "/leave", leave).errorCode(), 1020);
}

// Times a client posts are range-checked before they become numbers: one
// that no 64-bit time holds is refused, not stored as nonsense.
void TestEngineApi::meetingTimesFromOutside_data()
{
    QTest::addColumn<QByteArray>("startTime");
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("in range") << QByteArray("4102444800000") << QByteArray("3600000") << 0;
    // 1.7e22 is far beyond the largest signed 64-bit value (about 9.2e18), and -1e300 is far below
    // the smallest; a start out of range gives 1020, and a duration out of range gives 1021.
    QTest::newRow("start beyond 64 bits") << QByteArray("1.7e22") << QByteArray("3600000") << 1020;
    QTest::newRow("start far below 64 bits") << QByteArray("-1e300") << QByteArray("3600000") << 1020;
    QTest::newRow("duration beyond 64 bits") << QByteArray("4102444800000") << QByteArray("1e300") << 1021;
    QTest::newRow("negative duration beyond 64 bits") << QByteArray("4102444800000") << QByteArray("-1e300") << 1021;
}

void TestEngineApi::meetingTimesFromOutside()
{
    QFETCH(QByteArray, startTime);
    QFETCH(QByteArray, duration);
    QFETCH(int, errorCode);
    const QString token = login(kdtest::kAlice.name, kdtest::kAlice.password);
    QVERIFY(!token.isEmpty());
    const QByteArray body = R"({"name": "Range", "startTime": )" + startTime + R"(, "duration": )" + duration + "}";
    const CReply reply = call("POST", "/api/rest/v2.0/meetings?token=" + token, body);
    QCOMPARE(reply.errorCode(), errorCode);
    if (errorCode == 0) {
        // The stored start time comes back as the same number that was posted.
        QCOMPARE(reply.json().value("startTime").toDouble(), startTime.toDouble());
    }
}

QTEST_GUILESS_MAIN(TestEngineApi)
#include "tst_engineapi.moc"

void TestEngineApi::probes_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answerSize"); // -1: a JSON answer

    QTest::newRow("plain probe") << QByteArray("GET") << QString() << 0 << 200 << -1;
    QTest::newRow("download") << QByteArray("GET") << QString("?size=4096") << 0 << 200 << 4096;
    QTest::newRow("empty download") << QByteArray("GET") << QString("?size=0") << 0 << 200 << 0;
    // The engine's network report asks for 128 KiB.
    QTest::newRow("largest download") << QByteArray("GET") << QString("?size=131072") << 0 << 200 << 131072;
    QTest::newRow("too large") << QByteArray("GET") << QString("?size=131073") << 0 << 400 << -1;
    QTest::newRow("negative") << QByteArray("GET") << QString("?size=-1") << 0 << 400 << -1;
    QTest::newRow("not a number") << QByteArray("GET") << QString("?size=lots") << 0 << 400 << -1;
    QTest::newRow("upload") << QByteArray("POST") << QString() << 65536 << 200 << -1;
    // A larger one is refused from its head, as every route's body beyond
    // its bound (TestServerGuards::refusedBodies).
    QTest::newRow("largest upload") << QByteArray("POST") << QString() << 131072 << 200 << -1;
}

// The engine's probes need no token and carry at most what the engine's
// network report sends and fetches either way.
void TestEngineApi::probes()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, query);
    QFETCH(int, bodySize);
    QFETCH(int, status);
    QFETCH(int, answerSize);

    // Every probe goes without a token, and a GET carries an empty body, since its row's size is
    // 0.
    const CReply reply = call(verb, "/api/engine/v1/ping" + query, QByteArray(bodySize, 'x'));
    QCOMPARE(reply.status, status);
    // A refused probe carries 1020; a download's body is exactly the bytes asked for, an upload
    // reports how many it received, and a plain probe answers with pong.
    if (status != 200) {
        QCOMPARE(reply.errorCode(), 1020);
    } else if (answerSize >= 0) {
        QCOMPARE(reply.body.size(), answerSize);
    } else if (verb == "POST") {
        QCOMPARE(reply.json().value("received").toInt(), bodySize);
    } else {
        QVERIFY(reply.json().value("pong").toBool());
    }
}

void TestEngineApi::sipRegistration_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorCode");

    // Registration takes the authentication name, not the number in sipUserName; the password is
    // case-sensitive, and an account without a SIP password is refused (4010) even when the
    // password sent is empty.
    QTest::newRow("authentication name") << QByteArray(R"({"username": "auth6002", "password": "Sip6002!"})") << 0;
    QTest::newRow("number is not the name") << QByteArray(R"({"username": "6002", "password": "Sip6002!"})") << 4010;
    QTest::newRow("wrong password") << QByteArray(R"({"username": "auth6002", "password": "sip6002!"})") << 4010;
    QTest::newRow("no SIP password") << QByteArray(R"({"username": "alice", "password": ""})") << 4010;
    QTest::newRow("no user name") << QByteArray(R"({"password": "Sip6002!"})") << 1020;
    QTest::newRow("not an object") << QByteArray("[1]") << 1020;
}

// A SIP account registers with its authentication name and SIP password, and
// the password never comes back in a user object.
void TestEngineApi::sipRegistration()
{
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);

    const CReply reply = call("POST", "/api/engine/v1/sip/register", body);
    QCOMPARE(reply.errorCode(), errorCode);
    // Only an accepted registration leaves the account registered, and unregistering it clears
    // that again.
    QCOMPARE(m_store.isSipRegistered("auth6002"), errorCode == 0);
    if (errorCode == 0) {
        QCOMPARE(reply.json().value("number").toString(), QString("6002"));
        QCOMPARE(call("POST", "/api/engine/v1/sip/unregister", R"({"username": "auth6002"})").status, 200);
        QVERIFY(!m_store.isSipRegistered("auth6002"));
    }
    const QString token = login(kdtest::kBob.name, kdtest::kBob.password);
    const CReply users = call("GET", "/api/rest/v2.0/users?token=" + token);
    // The users list carries no SIP password, whether or not the registration was accepted.
    QVERIFY(!users.body.contains("Sip6002!"));
}
