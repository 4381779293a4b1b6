#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "heldport.h"
#include "httpbackendfixture.h"

using namespace kd::engine;
using confserver::CConfServer;
using confserver::CFault;
using kd_app::models::CKDSdkManager;

namespace {

// A front that serves HTTPS on its port as nginx does: TLS goes on to the
// server behind it, and plain HTTP is answered by the front itself, with a
// page of its own (400), not with the engine API's words.
class CTlsFront : public QObject
{
public:
    explicit CTlsFront(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] { take(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void take(QTcpSocket *client)
    {
        if (auto *upstream = client->findChild<QTcpSocket *>()) {
            if (upstream->state() == QAbstractSocket::ConnectedState) {
                upstream->write(client->readAll());
            }
            return;
        }
        const QByteArray seen = client->peek(64 * 1024);
        // A TLS connection begins with a handshake record.
        if (seen.startsWith('\x16')) {
            auto *upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            return;
        }
        if (!seen.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray page = "<html><head><title>400 The plain HTTP request was sent to HTTPS port</title></head>"
                                "<body><center><h1>400 Bad Request</h1></center></body></html>";
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page);
        client->disconnectFromHost();
    }

    QTcpServer m_server;
    quint16 m_target;
};

// A server of the engine API for one guest's meeting (70001), whose
// participant list is given: either a body, or an answer that never ends
// (or ends too late), as a hostile server or anyone on a plain HTTP path

} // namespace

// The engine signs in to a real conference server over HTTP and HTTPS,
// asks for its features and refreshes its token; every way that can fail
// reaches the client as an event.
class TestSignIn : public CHttpBackendFixture
{
    Q_OBJECT

private slots:
    void signIn_data();
    void signIn();
    void featureQuery_data();
    void featureQuery();
    void tokenRefreshKeepsRestAccess();
    void passwordPolicyAndChange();
    void accountRequestsStayWithTheTokensServer();
    void releaseCutsAWaitingSignInShort();

private:
    using CHttpBackendFixture::signIn;
};

void TestSignIn::signIn_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<int>("faultValue");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");

    using namespace kd::sdk;
    const QString local = "127.0.0.1";
    const QString alice = kdtest::kAlice.name;
    const QString right = kdtest::kAlice.password;
    const int none = -1;
    const int engine = KD_ERROR_TYPE_ENGINE;
    const int server = KD_ERROR_TYPE_SERVER;
    const int unreachable = KD_ENGINE_ERROR_SERVER_UNREACHABLE;
    QTest::newRow("http") << false << true << local << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("https") << true << true << local << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("https by name") << true << true << "localhost" << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("wrong password") << false << true << local << false << alice << "alice2026!" << none << 0 << server
                                    << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("unknown account") << false << true << local << false << "zed" << right << none << 0 << server
                                     << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("locked account") << false << true << local << false << "dora"
                                    << "Dora2026!" << none << 0 << server << int(KD_SERVER_ERROR_ACCOUNT_LOCKED);
    QTest::newRow("locked account, wrong password")
        << false << true << local << false << "dora"
        << "Dora2027!" << none << 0 << server << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("account not in use") << false << true << local << false << "emil"
                                        << "Emil2026!" << none << 0 << server << int(KD_SERVER_ERROR_ACCOUNT_UNUSED);
    QTest::newRow("connection refused") << false << true << local << true << alice << right << none << 0 << engine
                                        << unreachable;
    QTest::newRow("unknown server") << false << true << "no-such-host.invalid" << false << alice << right << none << 0
                                    << engine << int(KD_ENGINE_ERROR_NAME_NOT_RESOLVED);
    QTest::newRow("untrusted certificate") << true << false << local << false << alice << right << none << 0
                                           << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE;
    // Nothing to do with a certificate: the user is told HTTPS got no answer.
    QTest::newRow("http over https") << true << true << local << false << alice << right << -2 << 0
                                     << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_NO_SECURE_ANSWER;
    // The reverse: the TLS server closes the plain connection without a word.
    QTest::newRow("https port asked in http") << false << true << local << false << alice << right << -3 << 0
                                              << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_SECURE_ANSWER_ONLY;
    // A front serving HTTPS answers plain HTTP itself: the user is told the same.
    QTest::newRow("https front asked in http") << false << true << local << false << alice << right << -4 << 0
                                               << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_SECURE_ANSWER_ONLY;
    // A proxy in front of a server that is down speaks for it: the server
    // did not answer, as if it had been asked directly.
    for (const int status : {502, 503, 504}) {
        QTest::addRow("a gateway's %d", status) << false << true << local << false << alice << right
                                                << int(CFault::Kind::Status) << status << engine << unreachable;
    }
    // The server's own failure is its answer.
    QTest::newRow("status 500 without words")
        << false << true << local << false << alice << right << int(CFault::Kind::Status) << 500 << engine
        << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("server error 500") << false << true << local << false << alice << right << int(CFault::Kind::Http500)
                                      << 0 << engine << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("error code") << false << true << local << false << alice << right << int(CFault::Kind::ErrorCode)
                                << 1999 << server << 1999;
    QTest::newRow("body not JSON") << false << true << local << false << alice << right << int(CFault::Kind::NotJson)
                                   << 0 << engine << int(KD_ENGINE_ERROR_INVALID_SERVER);
    QTest::newRow("connection dropped") << false << true << local << false << alice << right << int(CFault::Kind::Drop)
                                        << 0 << engine << unreachable;
    QTest::newRow("time-out") << false << true << local << false << alice << right << int(CFault::Kind::Delay)
                              << kStallMs << engine << unreachable;
}

void TestSignIn::signIn()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    QFETCH(QString, host);
    QFETCH(bool, closed);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, faultKind);
    QFETCH(int, faultValue);
    QFETCH(int, type);
    QFETCH(int, code);

    // -2: an HTTPS client sent to the plain HTTP port; -3: a plain client
    // sent to the HTTPS port; -4: to a front that serves HTTPS there.
    const bool plainPortForTls = faultKind == -2;
    const bool tlsPortForPlain = faultKind == -3;
    CTlsFront front(m_https->port());
    QVERIFY(faultKind != -4 || front.start());
    prepare(tls, trusted);
    if (faultKind >= 0) {
        CFault fault;
        fault.route = "/api/engine/v1/login";
        fault.kind = CFault::Kind(faultKind);
        fault.value = faultValue;
        server(tls).addFault(fault);
    }
    int port = closed ? kdtest::heldPort() : server((tls && !plainPortForTls) || tlsPortForPlain).port();
    if (faultKind == -4) {
        port = front.port();
    }

    QStringList order;
    connect(m_manager, &CKDSdkManager::eventLoginSucceed, this, [&order] { order << "login"; });
    connect(m_manager, &CKDSdkManager::eventRegisterInfo, this, [&order] { order << "register"; });
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QElapsedTimer clock;
    clock.start();
    const std::string wrapped = m_manager->encryptPassword(1, password.toUtf8().constData());
    QVERIFY(
        m_manager->avlogin(host.toUtf8().constData(), unsigned(port), account.toUtf8().constData(), wrapped.c_str()));

    if (code == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"login", "register"}), kdtest::kStateWaitMs);
        const KDUserInfo user = logins.at(0).at(0).value<KDUserInfo>();
        QCOMPARE(user.username, std::string("alice"));
        QCOMPARE(user.displayName, std::string("Alice Archer"));
        QCOMPARE(user.callNumber, std::string("6001"));
        QCOMPARE(user.org, std::string("Harbour"));
        QVERIFY(!user.passwordChangeRequired);
        QCOMPARE(errors.count(), 0);
        // The engine's token is the one the REST API takes.
        QCOMPARE(restStatus(user.token), 200);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    // A server that never answers is given up on at the request limit, not waited for.
    QVERIFY2(clock.elapsed() < kStallMs / 2, qPrintable(QString::number(clock.elapsed())));
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("avlogin"));
    QCOMPARE(error.type, type);
    QCOMPARE(error.code, code);
    if (code == kd::sdk::KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE) {
        // Shown to the user as it stands: it has to say what is wrong, and why.
        QVERIFY2(QByteArray::fromStdString(error.msg).startsWith("The server's certificate is not trusted: "),
                 error.msg.c_str());
        QVERIFY2(error.msg.find("self-signed") != std::string::npos ||
                     error.msg.find("local issuer") != std::string::npos,
                 error.msg.c_str());
    }
    QCOMPARE(logins.count(), 0);
    KDRegisterInfo registration;
    QVERIFY(m_manager->getRegisterInfo(1, registration));
    QCOMPARE(registration.state, 0);
}

void TestSignIn::featureQuery_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");

    using namespace kd::sdk;
    const int engine = KD_ERROR_TYPE_ENGINE;
    QTest::newRow("http") << false << true << false << -1 << 0 << 0 << 0;
    QTest::newRow("https") << true << true << false << -1 << 0 << 0 << 0;
    QTest::newRow("refused") << false << true << true << -1 << int(KD_ERR_SERVER_UNREACHABLE) << engine
                             << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE);
    QTest::newRow("untrusted") << true << false << false << -1 << int(KD_ERR_UNTRUSTED_SERVER)
                               << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE;
    QTest::newRow("no engine API") << false << true << false << int(CFault::Kind::NotJson)
                                   << int(KD_ERR_NO_FEATURE_RECORD) << 0 << 0;
    QTest::newRow("server error 500") << false << true << false << int(CFault::Kind::Http500) << int(KD_ERR_GENERIC)
                                      << engine << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("time-out") << false << true << false << int(CFault::Kind::Delay) << int(KD_ERR_SERVER_UNREACHABLE)
                              << engine << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE);
}

void TestSignIn::featureQuery()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    QFETCH(bool, closed);
    QFETCH(int, faultKind);
    QFETCH(int, result);
    QFETCH(int, type);
    QFETCH(int, code);

    prepare(tls, trusted);
    if (faultKind >= 0) {
        CFault fault;
        fault.route = "/api/engine/v1/features";
        fault.kind = CFault::Kind(faultKind);
        fault.value = kStallMs;
        server(tls).addFault(fault);
    }
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    AVFeature feature;
    const int port = closed ? kdtest::heldPort() : server(tls).port();
    // The wrapper counts "no feature record" as success: sign-in goes on.
    const bool accepted = result == 0 || result == kd::sdk::KD_ERR_NO_FEATURE_RECORD;
    QCOMPARE(m_manager->getFeature("127.0.0.1", unsigned(port), feature), accepted);
    if (result == 0) {
        QCOMPARE(feature.appServerType, std::string("UCM"));
        QCOMPARE(feature.version, std::string("v1"));
        QVERIFY(feature.enableChangePassword);
    }
    if (accepted) {
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("getFeature"));
    QCOMPARE(error.type, type);
    QCOMPARE(error.code, code);
}

void TestSignIn::tokenRefreshKeepsRestAccess()
{
    prepare(false);
    const KDUserInfo first = signIn(kdtest::kAlice.name, kdtest::kAlice.password);
    QVERIFY(!first.token.empty());

    KDUserInfo same;
    QVERIFY(m_manager->getUserInfo(same));
    QCOMPARE(same.token, first.token);
    QCOMPARE(same.displayName, std::string("Alice Archer"));

    m_store.expireToken(QString::fromStdString(first.token));
    QCOMPARE(restStatus(first.token), 401);
    KDUserInfo fresh;
    QVERIFY(m_manager->getUserInfo(fresh));
    QVERIFY(!fresh.token.empty());
    QVERIFY(fresh.token != first.token);
    QCOMPARE(restStatus(fresh.token), 200);
    // The engine goes on with the new token: the next refresh keeps it.
    KDUserInfo again;
    QVERIFY(m_manager->getUserInfo(again));
    QCOMPARE(again.token, fresh.token);

    // A server that is gone fails the refresh instead of blocking the caller.
    m_http->addFault(CFault{"/api/engine/v1/user", CFault::Kind::Delay, kStallMs, -1});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->getUserInfo(again));
    QVERIFY2(clock.elapsed() < kStallMs / 2, qPrintable(QString::number(clock.elapsed())));
}

void TestSignIn::passwordPolicyAndChange()
{
    prepare(false);
    const KDUserInfo cleo = signIn("cleo", "Cleo2026!");
    QVERIFY(!cleo.token.empty());
    QVERIFY(cleo.passwordChangeRequired);

    // The server's rules (for this kind of server the client's own), which
    // allow "." unlike the engine's own defaults.
    const KDPasswordPolicy policy = m_manager->getPasswordPolicy();
    QCOMPARE(policy.minLength, 4);
    QCOMPARE(policy.maxLength, 16);
    QCOMPARE(policy.typeCount, 1);
    QVERIFY(policy.specialChars.find('.') != std::string::npos);
    QVERIFY(m_manager->validatePassword("harbour.2026"));

    QVERIFY(!m_manager->changePassword("Wrong2026!", "harbour.2026"));
    QVERIFY(m_manager->changePassword("Cleo2026!", "harbour.2026"));
    QVERIFY(m_manager->avlogout());

    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), "cleo",
                               m_manager->encryptPassword(1, "Cleo2026!").c_str()));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(errors.at(0).at(0).value<KDError>().code, int(kd::sdk::KD_SERVER_ERROR_WRONG_CREDENTIALS));
    const KDUserInfo changed = signIn("cleo", "harbour.2026");
    QVERIFY(!changed.token.empty());
    QVERIFY(!changed.passwordChangeRequired);
}

void TestSignIn::accountRequestsStayWithTheTokensServer()
{
    prepare(false);
    const KDUserInfo alice = signIn(kdtest::kAlice.name, kdtest::kAlice.password);
    QVERIFY(!alice.token.empty());
    // Asking another server about its features (a join link, a server typed
    // into the login window) does not make it the account's server.
    CConfServer other(m_store);
    QVERIFY(other.start());
    AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(other.port()), feature));

    KDUserInfo fresh;
    QVERIFY(m_manager->getUserInfo(fresh));
    QSignalSpy done(m_manager, &CKDSdkManager::eventDownloadUserImageComplete);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(m_dir.filePath("1_header.jpg")).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kdtest::kStateWaitMs);
    for (const char *route : {"/api/engine/v1/user", "/api/engine/v1/avatar"}) {
        QVERIFY2(other.requestsTo(route).empty(), route);
        QVERIFY2(!m_http->requestsTo(route).empty(), route);
    }
}

void TestSignIn::releaseCutsAWaitingSignInShort()
{
    prepare(false);
    m_http->addFault(CFault{"/api/engine/v1/login", CFault::Kind::Delay, kStallMs, -1});
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), kdtest::kAlice.name,
                               m_manager->encryptPassword(1, kdtest::kAlice.password).c_str()));
    // Long enough for the request to be on the wire.
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    CKDSdkManager::releaseInstance();
    // Well before the engine's own limit would have ended the request.
    QVERIFY2(clock.elapsed() < kSlowMachineLimitMs / 2, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(100);
    QCOMPARE(errors.count(), 0);
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
