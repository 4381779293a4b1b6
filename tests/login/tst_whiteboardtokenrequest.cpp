/*
 * Checks the client's whiteboard token request against three local conference servers that share
 * one seeded store: plain HTTP, HTTPS, and HTTPS with a self-signed certificate made in a
 * temporary folder. Each data row sets an account state, dials or joins a call, forces a second
 * request through the timer slot, and then inspects three things: the server's recorded requests
 * to the token route, the token and server address the call kept, and the captured log. The
 * servers and the client start once in initTestCase and stay up for every row. tokenRequest resets
 * the client at the start of each row, but the guest row relies on the https row having run just
 * before it.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "../engine/clogcapture.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "clientfixture.h"
#include "selfsignedcert.h"

using namespace fixture;
using confserver::CConfServer;
using confserver::CConfStore;

namespace {

// Alice's endpointId 4242 is the deviceId every recorded request must carry. Meeting 70002 has a
// conference password, and meeting 70003 starts 600 minutes from now; the row that dials 70003
// expects an HTTP status 400 failure.
const QByteArray kSeed = kdtest::CTestSeed().member(kdtest::kAlice, R"("endpointId": 4242)").meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Running", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1]},
        {"id": 2, "numericId": 70002, "name": "Locked", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1]},
        {"id": 3, "numericId": 70003, "name": "Later", "startInMinutes": 600, "applicantId": 1, "userIds": [1]})");

// Each server keeps the targets of requests to this route across rows, so counts are always taken
// as a difference from the count at the start of a row.
const char kRoute[] = "/api/rest/v2.0/acsToken";

QString queryValue(const std::string &target, const char *key)
{
    // The target is a path with its query; parsing it as a URL gives the query items, and an
    // absent key gives an empty string.
    return QUrlQuery(QUrl(QString::fromStdString(target)).query()).queryItemValue(QLatin1String(key));
}

int linesContaining(const CLogCapture &log, const QString &text)
{
    // The test uses this to prove the sign-in token never appears in any captured line.
    return log.all().filter(text).size();
}

} // namespace

// The web whiteboard's token request of a call, against the local
// conference server: what it asks for, where, over which connection, and
// what reaches the log.
class TestWhiteboardTokenRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tokenRequest_data();
    void tokenRequest();

private:
    // Any kind other than "http" or "https" selects the untrusted server.
    CConfServer &serverOf(const QString &kind);
    // Waits until the token request of the call, if any, has its answer.
    void waitForAnswer();

    // The client's application data folder for the whole run.
    QTemporaryDir m_appData;
    // Holds the self-signed certificate and key that only the untrusted server presents.
    QTemporaryDir m_tls;
    // The one store all three servers are built on, so each serves the same seed.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_http;
    std::unique_ptr<CConfServer> m_https;
    std::unique_ptr<CConfServer> m_untrusted;
    // Returned by startClient and reused by every resetClient call.
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestWhiteboardTokenRequest::initTestCase()
{
    QString error;
    // The store must hold the seed before any server is built on it; the loader's error text
    // becomes the failure message.
    QVERIFY2(m_store.loadSeed(kSeed, &error), qPrintable(error));
    m_http = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_http->start());
    // Built with true, like the untrusted server, which additionally gets the self-signed pem and
    // key paths.
    m_https = std::make_unique<CConfServer>(m_store, true);
    QVERIFY(m_https->start());
    // The pair must exist on disk before the untrusted server is constructed with its paths.
    QVERIFY(makeSelfSignedPair(m_tls.filePath("server.pem"), m_tls.filePath("server.key")));
    m_untrusted = std::make_unique<CConfServer>(m_store, true, m_tls.filePath("server.pem").toStdString(),
                                                m_tls.filePath("server.key").toStdString());
    QVERIFY(m_untrusted->start());
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestWhiteboardTokenRequest::cleanupTestCase()
{
    // The client is reset before the SDK manager singleton is released.
    resetClient(m_control);
    CKDSdkManager::releaseInstance();
}

CConfServer &TestWhiteboardTokenRequest::serverOf(const QString &kind)
{
    return kind == "http" ? *m_http : (kind == "https" ? *m_https : *m_untrusted);
}

void TestWhiteboardTokenRequest::waitForAnswer()
{
    // The wait ends as soon as the controller reports no request in flight, or fails after
    // kStateWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(!CCallController::getInstance().isAcsRequestPending(), kdtest::kStateWaitMs);
}

void TestWhiteboardTokenRequest::tokenRequest_data()
{
    // The columns describe what one row sets up and what the server, the call and the log must
    // show afterwards.
    QTest::addColumn<QString>("server");   // "http", "https", or "untrusted": a certificate nobody vouches for
    QTest::addColumn<QString>("account");  // "signed in", "signed out" (before a guest join), "guest"
    QTest::addColumn<QString>("dial");     // "{port}": the server's port
    QTest::addColumn<int>("requestsSeen"); // by the server, after the call asked twice
    QTest::addColumn<QString>("number");   // the confNumericId asked for
    QTest::addColumn<bool>("tokenRead");
    QTest::addColumn<QString>("failure"); // what the one failure line of the call says; empty: none

    const QString in = "signed in";
    QTest::newRow("number") << "http" << in << "70001" << 2 << "70001" << true << "";
    // The part after the asterisk is the conference password; the request still asks only for
    // 70002.
    QTest::newRow("password left out") << "http" << in << "70002*4711" << 2 << "70002" << true << "";
    // The "@host:port" suffix is not sent; {port} is replaced with the chosen server's port before
    // dialling.
    QTest::newRow("server left out") << "http" << in << "70001@127.0.0.1:{port}" << 2 << "70001" << true << "";
    QTest::newRow("https") << "https" << in << "70001" << 2 << "70001" << true << "";
    // The engine still speaks HTTPS from the row before: the guest's plain server must be reached all the same.
    QTest::newRow("guest") << "http"
                           << "guest"
                           << "70001" << 0 << "" << false << "";
    // The server sees both requests, yet the row expects exactly one failure line for the call.
    QTest::newRow("refused, logged once a call")
        << "http" << in << "70003" << 2 << "70003" << false << "HTTP status 400";
    // No request reaches the route, and the single failure line names the certificate.
    QTest::newRow("untrusted certificate") << "untrusted" << in << "70001" << 0 << "" << false << "certificate:";
    QTest::newRow("signed out, then a guest") << "http"
                                              << "signed out"
                                              << "70001" << 0 << "" << false << "";
}

void TestWhiteboardTokenRequest::tokenRequest()
{
    QFETCH(QString, server);
    QFETCH(QString, account);
    QFETCH(QString, dial);
    QFETCH(int, requestsSeen);
    QFETCH(QString, number);
    QFETCH(bool, tokenRead);
    QFETCH(QString, failure);

    resetClient(m_control);
    CLoginManager &login = CLoginManager::getInstance();
    CCallController &calls = CCallController::getInstance();
    CKDSdkManager *engine = CKDSdkManager::getInstance();
    CConfServer &conf = serverOf(server);
    // The engine signs in over what the row names; only the client's own
    // requests judge the certificate by the authorities it trusts.
    const QString engineTrusts =
        server == "untrusted" ? m_tls.filePath("server.pem") : QString::fromStdString(CConfServer::rootCaPath());
    QVERIFY(engine->setRootCA(QFile::encodeName(engineTrusts).constData()));
    // This count from earlier rows is subtracted later, because request records persist across
    // rows.
    const size_t before = conf.requestsTo(kRoute).size();
    CLogCapture log;

    QString token;
    // The guest row skips sign-in, so token stays empty.
    if (account != "guest") {
        // The second argument is true for both https and untrusted, which sign in over TLS.
        QVERIFY(login.login("127.0.0.1", server != "http", conf.port(), kdtest::kAlice.name, kdtest::kAlice.password));
        QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::LoggedIn, kdtest::kStateWaitMs);
        token = login.getLoginToken();
        QVERIFY(!token.isEmpty());
        // 4242 is the seed's endpointId reaching the login record as deviceId.
        QCOMPARE(login.getLoginUserInfo().deviceId, quint64(4242));
    }
    if (account == "signed out") {
        // Signs out after a full sign-in, so the later guest join happens with the token and
        // deviceId already cleared.
        login.logout();
        settle(m_control);
        QVERIFY(login.getLoginUserInfo().token.empty());
        QCOMPARE(login.getLoginUserInfo().deviceId, quint64(0));
    }
    const QString dialString = QString(dial).replace("{port}", QString::number(conf.port()));
    if (account == "signed in") {
        calls.dialOut(dialString, true, QString());
    } else {
        // Both the guest and the signed-out rows join anonymously at the server's host and port.
        calls.anonymousJoinConf(QStringLiteral("127.0.0.1:%1").arg(conf.port()), dialString, "Guest", QString());
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);

    // The first request goes out at connect; the timer's next one is asked for at once.
    waitForAnswer();
    // Calling the timer slot directly makes the second request without waiting for the timer.
    calls.onSlotRequestAcsInfoTimeout();
    waitForAnswer();

    const std::vector<std::string> seen = conf.requestsTo(kRoute);
    QCOMPARE(int(seen.size() - before), requestsSeen);
    // Only this row's new requests are checked; each must ask for the row's number and carry the
    // sign-in token and deviceId 4242.
    for (size_t i = before; i < seen.size(); ++i) {
        QCOMPARE(queryValue(seen[i], "confNumericId"), number);
        QCOMPARE(queryValue(seen[i], "token"), token);
        QCOMPARE(queryValue(seen[i], "deviceId"), QStringLiteral("4242"));
    }
    QCOMPARE(!calls.getAcsJsonWebToken().isEmpty(), tokenRead);
    if (tokenRead) {
        // Rows with tokenRead true use only http or https, so the scheme follows the server kind.
        const QString scheme = server == "http" ? "http" : "https";
        QCOMPARE(calls.getAcsServer(), QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(conf.port()));
    }
    // All failure lines share this prefix; the row's text must appear in the single one.
    const QStringList failures = log.all().filter("Failed: error");
    QCOMPARE(failures.size(), failure.isEmpty() ? 0 : 1);
    if (!failure.isEmpty()) {
        QVERIFY2(failures.first().contains(failure), qPrintable(failures.first()));
    }
    if (!token.isEmpty()) {
        // The token may be sent to the server but never written to the log.
        QCOMPARE(linesContaining(log, token), 0);
    }

    // Ending the call leaves the next row's reset starting from an ended call.
    QVERIFY(calls.hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
}

QTEST_MAIN(TestWhiteboardTokenRequest)
#include "tst_whiteboardtokenrequest.moc"
