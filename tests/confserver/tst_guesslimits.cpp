#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "statewait.h"
#include "serverfixture.h"

using confserver::CServerLimits;

// Guesses the server does not allow: wrong passwords of meetings, sign-ins
// and SIP accounts counted per key and client, and guests' joins per
// address, without holding back anybody else.
class TestGuessLimits : public CServerFixture
{
    Q_OBJECT

private slots:
    void passwordGuessesAreLimited();
    void meetingPasswordGuessesAreLimitedInAll();
    void signInGuessesAreLimited();
    void sipGuessesAreLimited();
    void fullGuessTablesLetOthersIn_data();
    void fullGuessTablesLetOthersIn();
    void joinsPerAddressAreLimited();
    void signedInJoinsAreNotGuestJoins();
};

void TestGuessLimits::passwordGuessesAreLimited()
{
    // A window the five requests below fit in on a loaded machine, short
    // enough to be waited out at the end.
    m_server->setPasswordAttemptLimit(10, 3, std::chrono::milliseconds(8000));
    const auto guess = [this](const char *route, const char *password) {
        return call("POST", QStringLiteral("/api/engine/v1/meetings/70001/%1").arg(route),
                    QJsonDocument(QJsonObject{{"password", password}}).toJson());
    };
    QCOMPARE(guess("password", "0000").errorCode(), 6601);
    QCOMPARE(guess("join", "0001").errorCode(), 6601);
    QCOMPARE(guess("password", "4711").errorCode(), 0); // a right password is not a failure
    QCOMPARE(guess("password", "0002").errorCode(), 6601);
    // Used up: even the right password waits, on both routes, and is told
    // for how many seconds at most.
    const CReply refused = guess("password", "4711");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    const int retryAfter = refused.json().value("retryAfter").toInt();
    QVERIFY2(retryAfter >= 1 && retryAfter <= 8, qPrintable(QString::number(retryAfter)));
    QCOMPARE(guess("join", "4711").status, 429);
    // Another meeting is counted apart.
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(guess("password", "4711").errorCode(), 0, kdtest::kStateWaitMs);
}

// A meeting's password is guessed from many clients at once: all their
// wrong guesses are counted for the meeting, however its number is written;
// those the meeting belongs to are neither counted nor held back.
void TestGuessLimits::meetingPasswordGuessesAreLimitedInAll()
{
    m_server->setPasswordAttemptLimit(6, 3, std::chrono::minutes(1));
    const auto guess = [this](const char *source, const QString &number, const char *password) {
        return statusFrom(source, "POST", "/api/engine/v1/meetings/" + number + "/password",
                          QJsonDocument(QJsonObject{{"password", password}}).toJson());
    };
    QCOMPARE(guess("127.0.0.1", "70001", "0000"), 400);
    QCOMPARE(guess("127.0.0.1", "070001", "0001"), 400);
    QCOMPARE(guess("127.0.0.1", "000070001", "0002"), 400);
    QCOMPARE(guess("127.0.0.1", "0070001", "4711"), 429);
    QCOMPARE(guess("127.0.0.2", "70001", "0003"), 400);
    QCOMPARE(guess("127.0.0.3", "70001", "0004"), 400);
    QCOMPARE(guess("127.0.0.4", "70001", "0005"), 400);
    QCOMPARE(guess("127.0.0.5", "70001", "4711"), 429);
    QCOMPARE(statusFrom("127.0.0.5", "POST", "/api/engine/v1/meetings/70001/join", R"({"password": "4711"})"), 429);
    QCOMPARE(guess("127.0.0.5", "70002", ""), 200);

    // Its organiser and invited members get in with the password all the same.
    const QByteArray right = R"({"password": "4711"})";
    for (const int member : {1, 2}) {
        const QString token = m_store.issueToken(member);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70001/password?token=" + token, right).status, 200);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/070001/join?token=" + token, right).errorCode(), 0);
    }
    // Signed in to an account the meeting does not belong to, a guesser is one.
    const QString carl = m_store.issueToken(5);
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70001/password?token=" + carl, right).status, 429);
}

// Wrong passwords at sign-in are counted for the account, whatever name it
// is given by, and for the client; a client over either waits, even with the
// right password, and then signs in.
void TestGuessLimits::signInGuessesAreLimited()
{
    m_server->setSignInAttemptLimit(3, 5, std::chrono::minutes(1));
    const auto signIn = [this](const char *account, const char *password) {
        return call("POST", "/api/engine/v1/login",
                    QJsonDocument(QJsonObject{{"account", account}, {"password", password}}).toJson());
    };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(signIn("alice", "Alice2025!").errorCode(), 2000);
    }
    const CReply refused = signIn(kdtest::kAlice.name, kdtest::kAlice.password);
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    QVERIFY(refused.json().value("token").toString().isEmpty());
    QCOMPARE(signIn("alice@example.org", kdtest::kAlice.password).errorCode(), 6609);
    // Another account from the same client is not held back by hers...
    QCOMPARE(signIn(kdtest::kBob.name, kdtest::kBob.password).errorCode(), 0);
    QCOMPARE(signIn("bob", "Bob2025!").errorCode(), 2000);
    QCOMPARE(signIn("carl", "Carl2025!").errorCode(), 2000);
    // ...until the client has guessed wrong too often.
    QCOMPARE(signIn("carl", "Carl2026!").errorCode(), 6609);
    CRawConnection other(quint16(QUrl(m_server->baseUrl()).port()), "127.0.0.2");
    const QByteArray carl = R"({"account": "carl", "password": "Carl2026!"})";
    QVERIFY(other.send("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       QByteArray::number(carl.size()) + "\r\n\r\n" + carl));
    QCOMPARE(other.status(10000), 200);
    // The wait is over once the failures are older than the window.
    m_server->setSignInAttemptLimit(3, 5, std::chrono::milliseconds(200));
    QTRY_COMPARE_WITH_TIMEOUT(signIn(kdtest::kAlice.name, kdtest::kAlice.password).errorCode(), 0,
                              kdtest::kStateWaitMs);
}

// A SIP account's password is guessed as a sign-in's is: wrong ones are
// counted for the SIP account and for the client, whose wrong sign-ins
// count as well.
void TestGuessLimits::sipGuessesAreLimited()
{
    m_server->setSignInAttemptLimit(3, 5, std::chrono::minutes(1));
    const auto registerSip = [this](const char *source, const char *username, const char *password) {
        return statusFrom(source, "POST", "/api/engine/v1/sip/register",
                          QJsonDocument(QJsonObject{{"username", username}, {"password", password}}).toJson());
    };
    for (const char *source : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
        QCOMPARE(registerSip(source, "6001", "wrong"), 401);
    }
    QCOMPARE(registerSip("127.0.0.4", "6001", "s1"), 429);
    QVERIFY(!m_store.isSipRegistered("6001"));
    QCOMPARE(registerSip("127.0.0.1", "6002", "s2"), 200);

    QCOMPARE(registerSip("127.0.0.5", "6002", "wrong"), 401);
    QCOMPARE(registerSip("127.0.0.5", "no such name", "wrong"), 401);
    const QByteArray wrongSignIn = R"({"account": "carl", "password": "Carl2025!"})";
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(statusFrom("127.0.0.5", "POST", "/api/engine/v1/login", wrongSignIn), 401);
    }
    QCOMPARE(registerSip("127.0.0.5", "6002", "s2"), 429);
}

void TestGuessLimits::fullGuessTablesLetOthersIn_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("flood"); // a body; %1: a number of the flood's own
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("each");         // requests from each address
    QTest::addColumn<QByteArray>("right"); // a member's request
    QTest::newRow("sign-ins naming accounts that do not exist")
        << "/api/engine/v1/login"
        << R"({"account": "ghost%1", "password": "x"})" << 4 << 30 << kdtest::kAlice.signInBody();
    QTest::newRow("SIP registrations naming accounts that do not exist")
        << "/api/engine/v1/sip/register"
        << R"({"username": "ghost%1", "password": "x"})" << 4 << 30
        << QByteArray(R"({"username": "6001", "password": "s1"})");
    QTest::newRow("guest joins from many addresses") << "/api/engine/v1/meetings/70002/join"
                                                     << "{}" << 60 << 1 << QByteArray("{}");
}

// Strangers who fill a table of guesses (or joins) with keys of their own
// do not hold back anybody else: a member's right password, from an
// address that has not been guessing, is let in.
void TestGuessLimits::fullGuessTablesLetOthersIn()
{
    QFETCH(QString, route);
    QFETCH(QString, flood);
    QFETCH(int, addresses);
    QFETCH(int, each);
    QFETCH(QByteArray, right);
    CServerLimits limits;
    limits.limiterKeys = 40;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    for (int address = 0; address < addresses; ++address) {
        const QByteArray source = "127.0.3." + QByteArray::number(address + 1);
        for (int i = 0; i < each; ++i) {
            const QByteArray body = flood.arg(address * each + i).toUtf8();
            QVERIFY(statusAt(server.port(), source, "POST", route, body) > 0);
        }
    }
    QCOMPARE(statusAt(server.port(), "127.0.4.1", "POST", route, right), 200);
}

// Joins cost the server a list entry each and need no account: one client
// may ask for only so many within a while; others are not held back.
void TestGuessLimits::joinsPerAddressAreLimited()
{
    m_server->setJoinLimit(3, std::chrono::minutes(1));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    }
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join", "{}");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    QVERIFY(refused.json().value("errorInfo").toString().contains("join"));
    const int retryAfter = refused.json().value("retryAfter").toInt();
    QVERIFY2(retryAfter >= 1 && retryAfter <= 60, qPrintable(QString::number(retryAfter)));
    CRawConnection other(quint16(QUrl(m_server->baseUrl()).port()), "127.0.0.2");
    QVERIFY(other.send("POST /api/engine/v1/meetings/70002/join HTTP/1.1\r\nHost: x\r\n"
                       "Content-Length: 2\r\n\r\n{}"));
    QCOMPARE(other.status(10000), 200);
    m_server->setJoinLimit(3, std::chrono::milliseconds(200));
    // Each try is a join that counts: once one is let in, it is not tried
    // again (a second try could come while the window is full once more).
    bool admitted = false;
    QTRY_VERIFY_WITH_TIMEOUT(admitted ||
                                 (admitted = call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode() == 0),
                             kdtest::kStateWaitMs);
}

// Only guests are counted per address: signed in, each account has joins
// of its own, however many share the address (an office behind one).
void TestGuessLimits::signedInJoinsAreNotGuestJoins()
{
    m_server->setJoinLimit(3, std::chrono::minutes(1));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    }
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 6609);
    const QString alice = m_store.issueToken(1);
    for (const int user : {1, 2, 5}) {
        const QString token = user == 1 ? alice : m_store.issueToken(user);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + token, "{}").errorCode(), 0);
    }
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}").errorCode(), 0);
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}").errorCode(), 0);
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
}

QTEST_GUILESS_MAIN(TestGuessLimits)
#include "tst_guesslimits.moc"
