#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "serverfixture.h"

using confserver::CConfStore;
using confserver::CServerLimits;

// A sign-in's token: read only where the request names it once, ended by
// its time, by a changed password and by newer sign-ins; and the secrets of
// others that it does not show.
class TestSignInTokens : public CServerFixture
{
    Q_OBJECT

private slots:
    void tokenNamedOnceOnly_data();
    void tokenNamedOnceOnly();
    void userListsHoldNoPasswords();
    void tokensExpire();
    void passwordChangeEndsOtherSignIns();
    void sessionsPerAccountAreCapped();
};

void TestSignInTokens::tokenNamedOnceOnly_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::newRow("once") << "token=%1" << 200;
    QTest::newRow("another one first") << "token=decoy&token=%1" << 401;
    QTest::newRow("another one after") << "token=%1&token=decoy" << 401;
    QTest::newRow("another case first") << "TOKEN=decoy&token=%1" << 401;
    QTest::newRow("another case after") << "token=%1&Token=decoy" << 401;
    QTest::newRow("another case alone") << "TOKEN=%1" << 401;
}

// A token the request names twice, or in another case besides, is left to
// the reader (one takes the first, another the last, or names in any
// case): it names none, so that no reader of it counts the request under
// another account than this server does.
void TestSignInTokens::tokenNamedOnceOnly()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    CLimitedServer limited{CServerLimits()};
    QVERIFY(limited.started);
    const QString token = limited.store.issueToken(2);
    const QString path = "/api/rest/v2.0/users?" + query.arg(token);
    QCOMPARE(m_client.call(limited.server.baseUrl(), "GET", path).status, status);
}

void TestSignInTokens::userListsHoldNoPasswords()
{
    const QString token = login("alice");
    const QJsonArray users = call("GET", "/api/rest/v2.0/users?token=" + token).array();
    QCOMPARE(users.size(), 3);
    for (const QJsonValue &user : users) {
        QVERIFY(!user.toObject().contains("sipPassword"));
        QVERIFY(!user.toObject().contains("password"));
    }
    QVERIFY(!call("GET", "/api/rest/v2.0/users/2?token=" + token).json().contains("sipPassword"));
    // One's own record still carries what the client registers with.
    QCOMPARE(call("GET", "/api/rest/v2.0/users/1?token=" + token).json().value("sipPassword").toString(),
             QStringLiteral("s1"));
}

void TestSignInTokens::tokensExpire()
{
    using std::chrono::milliseconds;
    // The store's clock stands still but where the test moves it.
    m_store.setTokenLifetime(milliseconds(400), milliseconds(400));
    const QString token = login("alice");
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + token).status, 200);
    // Past its lifetime the REST API refuses it with the code the client renews on ...
    m_store.advanceClock(milliseconds(400));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + token).errorCode(), 1010);
    // ... and the engine's refresh swaps it for a new one.
    const QString renewed = call("GET", "/api/engine/v1/user?token=" + token).json().value("token").toString();
    QVERIFY(!renewed.isEmpty());
    QVERIFY(renewed != token);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + renewed).status, 200);
    // Renewals count from the sign-in: its renewal over, no token of it is taken.
    m_store.advanceClock(milliseconds(400));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + renewed).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + renewed).errorCode(), 1010);
    const QString again = login("alice");
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + again).json().value("token").toString(), again);

    // Sign-ins that are never used again do not pile up (one account keeps
    // only its newest few: these are of many accounts).
    const int firstGenerated = 6; // after the seed's last user
    m_store.addGeneratedUsers(3000);
    for (int i = 0; i < 3000; ++i) {
        m_store.issueToken(firstGenerated + i);
    }
    QVERIFY(m_store.tokenCount() >= 3000);
    // Past lifetime and renewal, also for those made in this millisecond.
    m_store.advanceClock(milliseconds(400 + 400 + 1));
    QCOMPARE(m_store.tokenCount(), 0);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + again).errorCode(), 1010);
}

// A password changed ends the account's other sign-ins (whoever knew the
// old password may hold one), with their whiteboard tokens; the one that
// changed it goes on, and the new password signs in.
void TestSignInTokens::passwordChangeEndsOtherSignIns()
{
    const QString other = login("alice");
    const QString changing = login("alice");
    const QString bob = login("bob");
    const QString board = m_store.acsToken(other, "70001", "1").value.toObject().value("acsJsonWebToken").toString();
    QVERIFY(m_store.acsGrant(board));
    const QByteArray change = R"({"oldPassword": "Alice2026!", "newPassword": "Alice2027!"})";
    QCOMPARE(call("POST", "/api/engine/v1/password?token=" + changing, change).status, 200);

    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + other).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + other).errorCode(), 1010);
    QVERIFY(!m_store.acsGrant(board));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + changing).status, 200);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + bob).status, 200);
    const QJsonObject signIn{{"account", "alice"}, {"password", "Alice2027!"}};
    QCOMPARE(call("POST", "/api/engine/v1/login", QJsonDocument(signIn).toJson()).status, 200);
}

void TestSignInTokens::sessionsPerAccountAreCapped()
{
    QStringList tokens;
    for (int i = 0; i <= CConfStore::kSessionsPerUser; ++i) {
        tokens << login("alice");
    }
    QCOMPARE(tokens.size(), CConfStore::kSessionsPerUser + 1);
    QCOMPARE(m_store.sessionCount(1), CConfStore::kSessionsPerUser);
    // The oldest sign-in went.
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.first()).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.at(1)).status, 200);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.last()).status, 200);
}

QTEST_GUILESS_MAIN(TestSignInTokens)
#include "tst_signintokens.moc"
