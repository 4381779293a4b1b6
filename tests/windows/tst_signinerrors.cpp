#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "heldport.h"
#include "gateway.h"
#include "helpers/cuserconfigutils.h"
#include "models/cloginmanager.h"
#include "selfsignedcert.h"
#include "views/base/cwaitingdlg.h"
#include "views/login/clogindlg.h"
#include "views/login/clogininfoform.h"
#include "windowstestenv.h"

using confserver::CConfServer;
using confserver::CConfStore;
using kd_app::helpers::CUserConfigUtils;
using kd_app::models::CLoginManager;
using kd_app::views::CLoginDlg;
using kd_app::views::CWaitingDlg;
using namespace kd_app::enums;

namespace {

// Dora's account is locked.
const QByteArray kSeed = kdtest::CTestSeed().member(kdtest::kAlice.shownAs("Alice Archer")).users(R"(
        {"id": 2, "name": "dora", "password": "Dora2026!", "displayName": "Dora", "accountState": "locked"},
        {"id": 3, "name": "erin", "password": "Erin2026!", "displayName": "Erin"})");

} // namespace

// Signing in through the real login window against the local conference
// server, when it fails: the words the user reads, the window back at its
// form, and nothing remembered that only a successful sign-in keeps.
class TestSignInErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedSignIn_data();
    void failedSignIn();

private:
    CLoginDlg *loginDlg() const { return CLoginDlg::getInstance(); }

    QTemporaryDir m_tls;
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_http;
    std::unique_ptr<CConfServer> m_untrusted;
    // A proxy in front of a server that is down: it answers every request
    // with a gateway's status.
    std::unique_ptr<CGateway> m_gateway;
    CWindowsTestEnv m_env;
};

void TestSignInErrors::initTestCase()
{
    QString error;
    QVERIFY2(m_store.loadSeed(kSeed, &error), qPrintable(error));
    m_http = std::make_unique<CConfServer>(m_store);
    m_http->setSignInAttemptLimit(3, 30, std::chrono::minutes(1));
    QVERIFY(m_http->start());
    const QString cert = m_tls.filePath("server.pem");
    const QString key = m_tls.filePath("server.key");
    QVERIFY(makeSelfSignedPair(cert, key));
    m_untrusted = std::make_unique<CConfServer>(m_store, true, cert.toStdString(), key.toStdString());
    QVERIFY(m_untrusted->start());
    m_gateway = std::make_unique<CGateway>(kdtest::heldPort());
    QVERIFY(m_env.start());
}

void TestSignInErrors::failedSignIn_data()
{
    QTest::addColumn<QString>("server");
    // "http", "https", "https to http", "http to https", "closed" or
    // "gateway <status>"
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("wrongBefore"); // wrong passwords sent for the account first
    QTest::addColumn<QString>("text");

    QTest::newRow("wrong password") << "127.0.0.1"
                                    << "http"
                                    << "alice"
                                    << "alice2026!" << 0 << "Invalid username or password.";
    QTest::newRow("locked account") << "127.0.0.1"
                                    << "http"
                                    << "dora"
                                    << "Dora2026!" << 0 << "Account is locked(2010).";
    QTest::newRow("server not listening") << "127.0.0.1"
                                          << "closed" << kdtest::kAlice.name << kdtest::kAlice.password << 0
                                          << "Server unreachable, please try again later(8).";
    // Two dots, so the name is taken as typed.
    QTest::newRow("unresolvable name")
        << "no-such-host.example.invalid"
        << "http" << kdtest::kAlice.name << kdtest::kAlice.password << 0
        << "Failed to resolve domain, please check if the domain service setting is correct(16).";
    QTest::newRow("untrusted certificate")
        << "127.0.0.1"
        << "https" << kdtest::kAlice.name << kdtest::kAlice.password << 0
        << "The server's certificate could not be verified, the connection is not safe(901).\n"
           "The server's certificate is not trusted: self-signed certificate.";
    // HTTPS asked of a port that speaks plain HTTP: no certificate came.
    QTest::newRow("https to a plain server")
        << "127.0.0.1"
        << "https to http" << kdtest::kAlice.name << kdtest::kAlice.password << 0
        << "The server did not answer over HTTPS, please check the HTTPS setting and the port(902).";
    // The reverse: the TLS server ends a plain connection without a word.
    QTest::newRow("http to a TLS server")
        << "127.0.0.1"
        << "http to https" << kdtest::kAlice.name << kdtest::kAlice.password << 0
        << "The server answered in HTTPS, please check the HTTPS setting and the port(903).";
    // A gateway says that the server behind it does not answer: the words
    // of a server that does not listen.
    for (const char *status : {"502", "503", "504"}) {
        QTest::addRow("a gateway's %s", status)
            << "127.0.0.1" << QStringLiteral("gateway %1").arg(status) << kdtest::kAlice.name << kdtest::kAlice.password
            << 0 << "Server unreachable, please try again later(8).";
    }
    // The server makes the account wait after so many wrong passwords: the
    // user is told to wait, and until when, not that the right password is wrong.
    QTest::newRow("too many wrong passwords")
        << "127.0.0.1"
        << "http"
        << "erin"
        << "Erin2026!" << 3 << "Too many attempts, please try again after hh:mm:ss(6609).";
}

void TestSignInErrors::failedSignIn()
{
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, wrongBefore);
    QFETCH(QString, text);

    CUserConfigUtils *config = CUserConfigUtils::getInstance();
    config->setRememberMe(true);
    config->setUseHttps(false);
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(login.getLoginStatus() == NotLogin || login.getLoginStatus() == LoginFailed);

    QWidget *form = loginDlg()->loginForm();
    child<QCheckBox>(form, "m_pChkBoxUseHttps")->setChecked(port.startsWith("https"));
    int portNumber = port == "closed" ? kdtest::heldPort() : (port.endsWith("https") ? m_untrusted : m_http)->port();
    if (port.startsWith("gateway")) {
        m_gateway->setStatus(port.section(' ', 1).toInt());
        portNumber = m_gateway->port();
    }
    child<QLineEdit>(form, "m_pEditServer")->setText(server);
    child<QLineEdit>(form, "m_pEditPort")->setText(QString::number(portNumber));
    child<QLineEdit>(form, "m_pEditAccount")->setText(account);
    child<QLineEdit>(form, "m_pEditPassword")->setText(password);

    QNetworkAccessManager network;
    for (int i = 0; i < wrongBefore; ++i) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/engine/v1/login").arg(m_http->port())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QJsonObject wrong{{"account", account}, {"password", password + "x"}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(wrong).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(kdtest::kStateWaitMs));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    }

    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    child<QPushButton>(form, "m_pBtnLogin")->click();
    QCOMPARE(login.getLoginStatus(), LoggingIn);

    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 1, kdtest::kStateWaitMs);
    // A time of day moves with the clock: its form is what is compared.
    QString shown = answerer.texts().first();
    shown.replace(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d\\b")), QStringLiteral("hh:mm:ss"));
    QCOMPARE(shown, text);
    // Back at the form, ready for the next try.
    QCOMPARE(login.getLoginStatus(), LoginFailed);
    QVERIFY(loginDlg()->isVisible());
    QVERIFY(!CWaitingDlg::getInstance()->isVisible());
    QCOMPARE(child<QStackedWidget>(loginDlg(), "m_pStackedWgtContent")->currentWidget(), form);
    QVERIFY(child<QPushButton>(form, "m_pBtnLogin")->isEnabled());
    // Only a successful sign-in is remembered.
    QVERIFY(config->getIp().isEmpty());
    QVERIFY(config->getUser().isEmpty());
    QVERIFY(config->getPassword().isEmpty());
    QCOMPARE(config->getPort(), 0);
    QVERIFY(!config->isUseHttps());
    // One box, and no second one for the same failure.
    QTest::qWait(200);
    QCOMPARE(answerer.answered(), 1);
}

QTEST_MAIN(TestSignInErrors)
#include "tst_signinerrors.moc"
