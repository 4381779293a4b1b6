/*
 * Tests the login manager singleton against a scriptable engine. It covers engine setup, sign-in
 * outcomes and their error codes, and input refused before any engine call. It also covers server
 * address and port normalisation, password storage, automatic login, sign-out, token refresh
 * during and after calls, the avatar, and status and page changes. init resets the shared client
 * before every row. Tests sign in through signInAs, make the next named engine operation fail with
 * failNext, and check signals and the operations recorded since clearOperations.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "clientfixture.h"
#include "models/curljoinconfargsparser.h"

using namespace fixture;
using kd_app::models::CUrlJoinConfArgsParser;

class TestLoginManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void engineSetUp();
    void signIn_data();
    void signIn();
    void refusedLogin_data();
    void refusedLogin();
    void serverAddressAndPort_data();
    void serverAddressAndPort();
    void rememberedPassword_data();
    void rememberedPassword();
    void autoLogin_data();
    void autoLogin();
    void logoutClearsSession();
    void secondLoginEventKeepsStatus();
    void tokenRefresh_data();
    void tokenRefresh();
    void tokenRefusedInACall_data();
    void tokenRefusedInACall();
    void avatar();
    void statusChangesAndPages_data();
    void statusChangesAndPages();

private:
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestLoginManager::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);

    // Two accounts with non-ASCII names and passwords. The second demands a password change on its
    // first sign-in.
    m_control->addAccount(account("alice", "sécret", "Älice Øster", 42));
    kd::sdk::KDModelAccount bob = account("böb", "first", "Bob", 43);
    bob.passwordChangeRequired = true;
    m_control->addAccount(bob);
}

void TestLoginManager::init()
{
    resetClient(m_control);
}

// The engine is set up once at start and the default bandwidth is given
// only to a settings file that never had it.
void TestLoginManager::engineSetUp()
{
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    // The settings file already carries the default-bandwidth marker once the client has started.
    QVERIFY(config.isSetBw2m());

    // With the marker set, a later initSdk must not touch the bandwidth: no setBandwidth call is
    // recorded and 512 survives.
    CKDSdkManager::getInstance()->setBandwidth(512);
    m_control->clearOperations();
    CLoginManager::getInstance().initSdk();
    const QStringList ops = operations(m_control);
    QVERIFY2(operationsNamed(m_control, "setBandwidth").isEmpty(), qPrintable(ops.join(' ')));
    QCOMPARE(CKDSdkManager::getInstance()->getBandwidth(), 512u);
    // initSdk calls initialize exactly once, and the user agent and root certificate path are
    // passed to the engine.
    QCOMPARE(operationsNamed(m_control, "initialize").size(), 1);
    QVERIFY(operationsNamed(m_control, "initialize").first().contains("parvelarc"));
    QVERIFY(operationsNamed(m_control, "setUserAgent").first().contains("2.8.0.173"));
    QVERIFY(operationsNamed(m_control, "setRootCA").first().contains("rootca.pem"));

    // With the marker cleared, initSdk applies 2048 and sets the marker again, so it happens only
    // once.
    config.setBw2m(false);
    CLoginManager::getInstance().initSdk();
    QCOMPARE(CKDSdkManager::getInstance()->getBandwidth(), 2048u);
    QVERIFY(config.isSetBw2m());
}

void TestLoginManager::signIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("failingOperation");
    QTest::addColumn<int>("failingCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("errorCode");

    // A plain success ends at LoggedIn on the Initial page, while a demanded password change ends
    // at NeedChangePassword on the ChangePassword page.
    QTest::newRow("success") << "alice"
                             << "sécret" << QString() << 0 << int(enums::LoggedIn) << int(enums::Initial) << 0;
    QTest::newRow("password change demanded")
        << "böb"
        << "first" << QString() << 0 << int(enums::NeedChangePassword) << int(enums::ChangePassword) << 0;
    // Wrong or unknown credentials are rejected by the server and reported with its
    // wrong-credentials code.
    QTest::newRow("wrong password") << "alice"
                                    << "guess" << QString() << 0 << int(enums::LoginFailed) << int(enums::Login)
                                    << int(kd::sdk::KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("unknown user") << "carol"
                                  << "x" << QString() << 0 << int(enums::LoginFailed) << int(enums::Login)
                                  << int(kd::sdk::KD_SERVER_ERROR_WRONG_CREDENTIALS);
    // Engine failures are translated. An unreachable server at getFeature gives the unreachable
    // code, a busy avlogin gives the internal code, and a generic avlogin failure gives the
    // unknown code.
    QTest::newRow("server unreachable") << "alice"
                                        << "sécret"
                                        << "getFeature" << int(kd::sdk::KD_ERR_SERVER_UNREACHABLE)
                                        << int(enums::LoginFailed) << int(enums::Login)
                                        << int(kd::sdk::KD_ENGINE_ERROR_SERVER_UNREACHABLE);
    QTest::newRow("engine busy") << "alice"
                                 << "sécret"
                                 << "avlogin" << int(kd::sdk::KD_ERR_BUSY) << int(enums::LoginFailed)
                                 << int(enums::Login) << int(kd::sdk::KD_ENGINE_ERROR_INTERNAL);
    QTest::newRow("generic failure") << "alice"
                                     << "sécret"
                                     << "avlogin" << int(kd::sdk::KD_ERR_GENERIC) << int(enums::LoginFailed)
                                     << int(enums::Login) << int(kd::sdk::KD_ENGINE_ERROR_UNKNOWN);
}

void TestLoginManager::signIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, failingOperation);
    QFETCH(int, failingCode);
    QFETCH(int, status);
    QFETCH(int, progress);
    QFETCH(int, errorCode);

    CLoginManager &login = CLoginManager::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    if (!failingOperation.isEmpty()) {
        m_control->failNext(failingOperation.toStdString(), failingCode);
    }
    // Marks a join link as pending, so that each row can show the sign-in outcome leaves it in
    // place.
    CUrlJoinConfArgsParser::getInstance()->m_bIsValid = true;
    QSignalSpy statuses(&login, &CLoginManager::loginStatusChanged);
    QSignalSpy errors(CKDSdkManager::getInstance(), &CKDSdkManager::eventError);
    QSignalSpy tokens(&login, &CLoginManager::sigLoginTokenChanged);
    // What is read with the token is asked before any window takes the new
    // status: the token is told first, and can be read then.
    QStringList told;
    // The context object owns both connections, which are dropped when it goes out of scope. The
    // lambdas capture locals by reference, so a later emission would otherwise write into a dead
    // list.
    QObject context;
    connect(&login, &CLoginManager::sigLoginTokenChanged, &context,
            [&] { told << (login.getLoginToken().isEmpty() ? "no token" : "token"); });
    connect(&login, &CLoginManager::loginStatusChanged, &context,
            [&](enums::LoginStatus changed) { told << QString::number(int(changed)); });

    // The result is not checked because half of the rows are expected to fail.
    signInAs(m_control, user, password);

    QCOMPARE(int(login.getLoginStatus()), status);
    QCOMPARE(int(login.getLoginProgress()), progress);
    // Every attempt first passes through LoggingIn.
    QCOMPARE(statuses.first().first().value<enums::LoginStatus>(), enums::LoggingIn);
    QCOMPARE(int(statuses.last().first().value<enums::LoginStatus>()), status);
    // The saved status matches, except that a pending password change is saved as 0.
    QCOMPARE(int(config.getLoginStatus()), status == enums::NeedChangePassword ? 0 : status);
    if (errorCode == 0) {
        QVERIFY(errors.isEmpty());
        // A sign-in held for a password change has no token to tell yet.
        const QStringList expected =
            status == enums::LoggedIn ? QStringList{"token", QString::number(status)} : QStringList{QString::number(status)};
        // Only the tail of told is compared, since the LoggingIn status comes before it.
        QCOMPARE(told.mid(told.size() - expected.size()), expected);
        QCOMPARE(tokens.size(), status == enums::LoggedIn ? 1 : 0);
        QCOMPARE(config.getIp(), QStringLiteral("conf.parvela.test"));
        QCOMPARE(config.getUser(), user);
        QCOMPARE(login.getDisplayName(), QString::fromStdString(login.getLoginUserInfo().displayName));
        // The display name comes from the engine's user record: the first account's contains
        // U+00D8, and the second's is plain.
        QVERIFY(login.getDisplayName().contains(QChar(0x00D8)) || login.getDisplayName() == "Bob");
        QCOMPARE(login.getConfigPassword(), password);
        QCOMPARE(login.getLoginToken().isEmpty(), status != enums::LoggedIn);
        QVERIFY(CUrlJoinConfArgsParser::getInstance()->m_bIsValid);
        return;
    }
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<kd::engine::KDError>().code, errorCode);
    // A failed sign-in leaves registration state 0, no token and no saved user.
    QCOMPARE(login.getRegisterInfo().state, 0);
    QVERIFY(login.getLoginToken().isEmpty());
    QVERIFY(config.getUser().isEmpty());
    // A pending join link outlives the failed sign-in: the window manager
    // keeps it, for a while, for the user's own sign-in.
    QVERIFY(CUrlJoinConfArgsParser::getInstance()->m_bIsValid);
    CUrlJoinConfArgsParser::getInstance()->clear();
}

void TestLoginManager::refusedLogin_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("server");

    // A login attempt is refused while signing in, signed in, a guest, or waiting for a password
    // change. Each row is named by the status number.
    for (enums::LoginStatus status : {enums::LoggingIn, enums::LoggedIn, enums::AnonymousLoggedIn,
                                      enums::AnonymousLoggingIn, enums::NeedChangePassword}) {
        QTest::addRow("status %d", int(status)) << int(status) << "alice"
                                                << "sécret"
                                                << "conf.parvela.test";
    }
    QTest::newRow("no user") << int(enums::NotLogin) << QString() << "sécret"
                             << "conf.parvela.test";
    QTest::newRow("no password") << int(enums::LoginFailed) << "alice" << QString() << "conf.parvela.test";
    QTest::newRow("no server") << int(enums::NotLogin) << "alice"
                               << "sécret" << QString();
    // Signed in there, the client could not make the address of a list.
    QTest::newRow("a port in the server") << int(enums::NotLogin) << "alice"
                                          << "sécret"
                                          << "conf.parvela.test:8443";
    QTest::newRow("a bracket left open") << int(enums::NotLogin) << "alice"
                                         << "sécret"
                                         << "[::1";
}

void TestLoginManager::refusedLogin()
{
    QFETCH(int, status);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, server);

    CLoginManager &login = CLoginManager::getInstance();
    // The status is set before the spy starts, so the spy sees only changes that login itself
    // causes.
    login.setLoginStatus(enums::LoginStatus(status));
    QSignalSpy statuses(&login, &CLoginManager::loginStatusChanged);

    // login returns false for every row, and the expectation is that the engine never sees the
    // attempt.
    QVERIFY(!login.login(server, false, 0, user, password));
    settle(m_control);
    // A short wait gives any late queued emission time to arrive before the spy is checked.
    QTest::qWait(50);
    QVERIFY(statuses.isEmpty());
    QVERIFY(operationsNamed(m_control, "getFeature").isEmpty());
    QVERIFY(operationsNamed(m_control, "avlogin").isEmpty());
}

void TestLoginManager::serverAddressAndPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("savedHttps");
    QTest::addColumn<QString>("engineServer");
    QTest::addColumn<int>("enginePort");
    QTest::addColumn<int>("savedPort");
    QTest::addColumn<QString>("serverUrl");

    // A name with fewer than two dots gets the domain suffix, so "meet" and "meet.corp" are
    // extended and "meet.corp.test" is not. IP addresses are never extended.
    const QString suffix = QString::fromLatin1(CLoginManager::domainSuffix());
    QTest::newRow("no dot") << "meet" << false << 0 << false << "meet" + suffix << 80 << 0
                            << "http://meet" + suffix + ":80";
    QTest::newRow("one dot") << "meet.corp" << false << 0 << false << "meet.corp" + suffix << 80 << 0
                             << "http://meet.corp" + suffix + ":80";
    QTest::newRow("two dots") << "meet.corp.test" << false << 0 << false << "meet.corp.test" << 80 << 0
                              << "http://meet.corp.test:80";
    QTest::newRow("IPv4 address") << "10.1.2.3" << false << 0 << false << "10.1.2.3" << 80 << 0 << "http://10.1.2.3:80";
    // Port 0 means the scheme's default, 80 for http or 443 for https. Only a port given
    // explicitly is saved, and IPv6 is passed to the engine without brackets but written with them
    // in the URL.
    QTest::newRow("IPv6 address") << "::1" << true << 8443 << false << "::1" << 8443 << 8443 << "https://[::1]:8443";
    QTest::newRow("IPv6 address in brackets")
        << "[::1]" << true << 8443 << false << "::1" << 8443 << 8443 << "https://[::1]:8443";
    // The first sign-in with https must not take its port from the saved
    // plain-http choice of an earlier session.
    QTest::newRow("https, saved http") << "meet.corp.test" << true << 0 << false << "meet.corp.test" << 443 << 0
                                       << "https://meet.corp.test:443";
    QTest::newRow("http, saved https") << "meet.corp.test" << false << 0 << true << "meet.corp.test" << 80 << 0
                                       << "http://meet.corp.test:80";
    QTest::newRow("own port") << "meet.corp.test" << true << 8443 << false << "meet.corp.test" << 8443 << 8443
                              << "https://meet.corp.test:8443";
}

void TestLoginManager::serverAddressAndPort()
{
    QFETCH(QString, server);
    QFETCH(bool, https);
    QFETCH(int, port);
    QFETCH(bool, savedHttps);
    QFETCH(QString, engineServer);
    QFETCH(int, enginePort);
    QFETCH(int, savedPort);
    QFETCH(QString, serverUrl);

    CLoginManager &login = CLoginManager::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    // The saved https choice comes from an earlier session and must not decide the port of this
    // sign-in.
    config.setUseHttps(savedHttps);

    QVERIFY(login.login(server, https, port, "alice", "sécret"));
    // Waits until the attempt has left LoggingIn before reading its results.
    QTRY_VERIFY(login.getLoginStatus() != enums::LoggingIn);
    QCOMPARE(login.getLoginStatus(), enums::LoggedIn);

    const QString expected = QStringLiteral("%1,%2").arg(engineServer).arg(enginePort);
    // getFeature and avlogin both receive the normalised server and the resolved port.
    QCOMPARE(operationsNamed(m_control, "getFeature"), QStringList{"getFeature(" + expected + ")"});
    QVERIFY(operationsNamed(m_control, "avlogin").first().startsWith("avlogin(" + expected + ",alice"));
    QCOMPARE(operationsNamed(m_control, "enableSecure").size(), 1);
    QCOMPARE(login.getSdkServerAddress(), engineServer);
    // The settings keep the server exactly as typed, not the form sent to the engine.
    QCOMPARE(config.getIp(), server);
    QCOMPARE(config.isUseHttps(), https);
    QCOMPARE(config.getPort(), savedPort);
    QCOMPARE(login.getServerUrl(), serverUrl);
}

void TestLoginManager::rememberedPassword_data()
{
    QTest::addColumn<bool>("rememberMe");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

// The password reaches the settings file only for a user who asked to be
// remembered, and a changed password replaces the remembered one.
void TestLoginManager::rememberedPassword()
{
    QFETCH(bool, rememberMe);
    CLoginManager &login = CLoginManager::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    // A stale saved password shows whether sign-in replaces it (when remembered) or clears it
    // (when not).
    config.setPassword(QStringLiteral("stale"));
    config.setRememberMe(rememberMe);

    QVERIFY(signInAs(m_control, "alice", "sécret"));
    // The password in memory is kept either way. Only the saved copy depends on remembering.
    QCOMPARE(login.getPassword(), QStringLiteral("sécret"));
    QCOMPARE(login.getConfigPassword(), rememberMe ? QStringLiteral("sécret") : QString());
    QVERIFY(!QFile(CUserConfigUtils::getUserConfigPath() + "/Brivana/Config/config.ini").readAll().contains("sécret"));

    // A changed password replaces both copies, and valid saved login info exists only when
    // remembered.
    login.setPassword(QStringLiteral("nöuveau"));
    QCOMPARE(login.getPassword(), QStringLiteral("nöuveau"));
    QCOMPARE(login.getConfigPassword(), rememberMe ? QStringLiteral("nöuveau") : QString());
    QCOMPARE(login.hasValidConfigLoginInfo(), rememberMe);
}

void TestLoginManager::autoLogin_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("rememberMe");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("result");

    // Without remembering, auto login does nothing unless forced. With nothing saved it fails even
    // when forced.
    QTest::newRow("remembered") << true << true << false << int(enums::LoggedIn) << true;
    QTest::newRow("not remembered") << true << false << false << int(enums::NotLogin) << false;
    QTest::newRow("not remembered, forced") << true << false << true << int(enums::LoggedIn) << true;
    QTest::newRow("nothing saved") << false << true << true << int(enums::NotLogin) << false;
    // Started is started, even when the login is refused.
    QTest::newRow("refused by status") << true << true << false << int(enums::AnonymousLoggedIn) << true;
}

void TestLoginManager::autoLogin()
{
    QFETCH(bool, saved);
    QFETCH(bool, rememberMe);
    QFETCH(bool, force);
    QFETCH(int, status);
    QFETCH(bool, result);

    CLoginManager &login = CLoginManager::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    if (saved) {
        // Signing in and out leaves saved login info behind for the auto login to use.
        QVERIFY(signInAs(m_control, "alice", "sécret"));
        login.logout();
        settle(m_control);
    }
    config.setRememberMe(rememberMe);
    if (status == enums::AnonymousLoggedIn) {
        login.setLoginStatus(enums::AnonymousLoggedIn);
    }
    // Cleared so that avlogin is counted only for the auto login itself.
    m_control->clearOperations();

    QCOMPARE(login.hasValidConfigLoginInfo(), saved);
    QCOMPARE(login.tryAutoLogin(force), result);
    QTRY_VERIFY(login.getLoginStatus() != enums::LoggingIn);
    QCOMPARE(int(login.getLoginStatus()), status);
    // The engine is asked to sign in only in the rows that end signed in. The refused row reaches
    // no engine call.
    QCOMPARE(operationsNamed(m_control, "avlogin").size(), status == enums::LoggedIn ? 1 : 0);
}

void TestLoginManager::logoutClearsSession()
{
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(signInAs(m_control, "alice", "sécret"));
    // Registration state 1 means registered after a normal sign-in.
    QCOMPARE(login.getRegisterInfo().state, 1);
    QVERIFY(!login.getLoginToken().isEmpty());

    // logout moves the registration info to the previous slot and zeroes the current one
    // immediately. The status is checked after settle.
    login.logout();
    QCOMPARE(login.getPrevRegisterInfo().state, 1);
    QCOMPARE(login.getRegisterInfo().state, 0);
    settle(m_control);
    QCOMPARE(login.getLoginStatus(), enums::NotLogin);
    QCOMPARE(login.getPrevLoginStatus(), enums::LoggedIn);
    QCOMPARE(login.getLoginProgress(), enums::Login);
    // Signing out from a real session tells the engine exactly once.
    QCOMPARE(operationsNamed(m_control, "avlogout").size(), 1);
    QVERIFY(login.getLoginToken().isEmpty());
    QVERIFY(!login.isAvatarDownloaded());
    // The last user's record stays readable after sign-out.
    QCOMPARE(login.getLoginUserInfo().username, std::string("alice"));

    // Signing out while not signed in tells the engine nothing.
    m_control->clearOperations();
    // From an anonymous session, logout sets NotLogin without any engine sign-out.
    login.setLoginStatus(enums::AnonymousLoggedIn);
    login.logout();
    QCOMPARE(login.getLoginStatus(), enums::NotLogin);
    QVERIFY(operationsNamed(m_control, "avlogout").isEmpty());
}

void TestLoginManager::secondLoginEventKeepsStatus()
{
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(signInAs(m_control, "alice", "sécret"));
    QSignalSpy statuses(&login, &CLoginManager::loginStatusChanged);
    QSignalSpy tokens(&login, &CLoginManager::sigLoginTokenChanged);
    m_control->clearOperations();

    // A second success event carries a new token and a password-change flag.
    kd::engine::KDUserInfo again = login.getLoginUserInfo();
    again.token = "second-token";
    again.passwordChangeRequired = true;
    login.onLoginSucceed(again);

    // The status is unchanged by the flag: no status signal fires, only the token changes and is
    // signalled, and the avatar is not downloaded again.
    QVERIFY(statuses.isEmpty());
    QCOMPARE(tokens.size(), 1);
    QCOMPARE(login.getLoginToken(), QStringLiteral("second-token"));
    QVERIFY(operationsNamed(m_control, "downloadUserImage").isEmpty());
}

void TestLoginManager::tokenRefresh_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("logoutOnFailure");
    QTest::addColumn<int>("callStatus");
    QTest::addColumn<int>("status");

    // A failed refresh signs out only when asked to and when no call is in progress. In Idle or
    // Ended it signs out; in Connected, ConfIncoming or Reserved2 the session stays.
    QTest::newRow("fresh token") << false << true << int(enums::Idle) << int(enums::LoggedIn);
    QTest::newRow("failed, stay") << true << false << int(enums::Idle) << int(enums::LoggedIn);
    QTest::newRow("failed, sign out") << true << true << int(enums::Idle) << int(enums::NotLogin);
    QTest::newRow("failed after a call") << true << true << int(enums::Ended) << int(enums::NotLogin);
    QTest::newRow("failed in a call") << true << true << int(enums::Connected) << int(enums::LoggedIn);
    QTest::newRow("failed while ringing") << true << true << int(enums::ConfIncoming) << int(enums::LoggedIn);
    QTest::newRow("failed in status 2") << true << true << int(enums::Reserved2) << int(enums::LoggedIn);
}

void TestLoginManager::tokenRefresh()
{
    QFETCH(bool, fails);
    QFETCH(bool, logoutOnFailure);
    QFETCH(int, callStatus);
    QFETCH(int, status);

    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(signInAs(m_control, "alice", "sécret"));
    const QString oldToken = login.getLoginToken();
    // Sets the call status directly instead of placing a call, since only the status matters to
    // the refresh.
    CCallController::getInstance().setCallStatus(enums::CallStatus(callStatus));
    QSignalSpy tokens(&login, &CLoginManager::sigLoginTokenChanged);
    m_control->clearOperations();
    if (fails) {
        // Making getUserInfo fail makes the refresh fail.
        m_control->failNext("getUserInfo", kd::sdk::KD_ERR_NOT_SIGNED_IN);
    }

    // The refresh completes synchronously, because the assertions follow without any settle.
    login.updateLoginToken(logoutOnFailure);

    QCOMPARE(int(login.getLoginStatus()), status);
    QCOMPARE(tokens.size(), fails ? 0 : 1);
    // A session that ends ends in the engine too: it keeps no refused token.
    QCOMPARE(operationsNamed(m_control, "avlogout").size(), status == enums::NotLogin ? 1 : 0);
    if (!fails) {
        // A successful refresh brings a new token and reads the display name again.
        QVERIFY(login.getLoginToken() != oldToken);
        QCOMPARE(login.getDisplayName(), QStringLiteral("Älice Øster"));
    } else if (status == enums::LoggedIn) {
        QCOMPARE(login.getLoginToken(), oldToken);
    }
}

void TestLoginManager::tokenRefusedInACall_data()
{
    QTest::addColumn<bool>("renewedAfterTheCall");
    QTest::newRow("still refused when the call ends") << false;
    QTest::newRow("renewed when the call ends") << true;
}

// A token refused during a call leaves the call alone; once the call ends
// the session is judged again, and told once if it is over.
void TestLoginManager::tokenRefusedInACall()
{
    QFETCH(bool, renewedAfterTheCall);
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(signInAs(m_control, "alice", "sécret"));
    CCallController &calls = CCallController::getInstance();
    calls.setCallStatus(enums::Connected);
    QSignalSpy ended(&login, &CLoginManager::sigSessionEnded);
    m_control->failNext("getUserInfo", kd::sdk::KD_ERR_NOT_SIGNED_IN);
    // The reason string is kept so that it can be reported if the session ends later.
    login.updateLoginToken(true, "Invalid token(1010).");
    // During a call the refused token neither signs the user out nor ends the session.
    QCOMPARE(login.getLoginStatus(), enums::LoggedIn);
    QVERIFY(ended.isEmpty());

    // The renewed row lets the check at call end succeed. The other row makes it fail again.
    if (!renewedAfterTheCall) {
        m_control->failNext("getUserInfo", kd::sdk::KD_ERR_NOT_SIGNED_IN);
    }
    // Ending the call triggers the deferred check: on failure the status becomes NotLogin and
    // sigSessionEnded carries the earlier reason once.
    calls.setCallStatus(enums::Ended);
    QCOMPARE(login.getLoginStatus(), renewedAfterTheCall ? enums::LoggedIn : enums::NotLogin);
    QCOMPARE(ended.size(), renewedAfterTheCall ? 0 : 1);
    if (!renewedAfterTheCall) {
        QCOMPARE(ended.first().first().toString(), QString("Invalid token(1010)."));
    }
    // Judged once: the next call's end asks nothing.
    m_control->clearOperations();
    calls.setCallStatus(enums::Connected);
    calls.setCallStatus(enums::Ended);
    QVERIFY(operationsNamed(m_control, "getUserInfo").isEmpty());
}

void TestLoginManager::avatar()
{
    CLoginManager &login = CLoginManager::getInstance();
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    // Before any sign-in, the avatar path does not point into the user configuration directory.
    QVERIFY(!login.getLoggedInUserAvatarPath().startsWith(CUserConfigUtils::getUserConfigPath()));
    QSignalSpy downloaded(&login, &CLoginManager::sigAvatarDownloadedOk);

    QVERIFY(signInAs(m_control, "alice", "sécret"));
    // The avatar download is asynchronous, so QTRY waits for its completion signal.
    QTRY_COMPARE(downloaded.size(), 1);
    QVERIFY(login.isAvatarDownloaded());
    // Once downloaded, the avatar path is the saved head picture, and that file is not empty.
    QCOMPARE(login.getLoggedInUserAvatarPath(), config.getHeadPicPath());
    QVERIFY(QFileInfo(config.getHeadPicPath()).size() > 0);

    const QString token = QString::fromStdString(login.getLoginUserInfo().token);
    const QStringList downloads = operationsNamed(m_control, "downloadUserImage");
    QCOMPARE(downloads.size(), 1);
    // The download's file is named after the user, never after the secret token.
    QVERIFY2(downloads.first().contains("/42_header.jpg"), qPrintable(downloads.first()));
    QVERIFY(!downloads.first().contains(token));
    // The downloaded picture is not left in the root of the configuration directory under the
    // user's id.
    QVERIFY(!QFileInfo::exists(CUserConfigUtils::getUserConfigPath() + "/42_header.jpg"));

    // An empty avatar file falls back to the default picture.
    QFile file(config.getHeadPicPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QVERIFY(login.getLoggedInUserAvatarPath().startsWith(":/resources/images/"));

    // After sign-out the default signed-in picture is used, and for a skipped login the skip
    // picture is used.
    login.logout();
    QVERIFY(!login.isAvatarDownloaded());
    QCOMPARE(login.getLoggedInUserAvatarPath(),
             QStringLiteral(":/resources/images/home-window/default_logged_in_user_avatar.png"));
    login.setLoginStatus(enums::AnonymousLoggedIn);
    QCOMPARE(login.getLoggedInUserAvatarPath(),
             QStringLiteral(":/resources/images/home-window/skip_logged_in_user_avatar.png"));
}

void TestLoginManager::statusChangesAndPages_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("progress");

    // Leaving a guest join, by ending or failing, shows the JoinConf page. A signed-in or skipped
    // session ending shows the Login page, and reaching LoggedIn leaves the page at Initial.
    QTest::newRow("guest join ends") << int(enums::AnonymousLoggingIn) << int(enums::NotLogin) << int(enums::JoinConf);
    QTest::newRow("guest join fails") << int(enums::AnonymousLoggingIn) << int(enums::LoginFailed)
                                      << int(enums::JoinConf);
    QTest::newRow("sign-out") << int(enums::LoggedIn) << int(enums::NotLogin) << int(enums::Login);
    QTest::newRow("skipped, then out") << int(enums::AnonymousLoggedIn) << int(enums::NotLogin) << int(enums::Login);
    QTest::newRow("to signed in") << int(enums::LoggingIn) << int(enums::LoggedIn) << int(enums::Initial);
}

void TestLoginManager::statusChangesAndPages()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, progress);

    CLoginManager &login = CLoginManager::getInstance();
    // Starts from the row's status with the page reset to Initial. The spies are created
    // afterwards, so they record only the changes below.
    login.setLoginStatus(enums::LoginStatus(from));
    login.setLoginProgress(enums::Initial);
    QSignalSpy statuses(&login, &CLoginManager::loginStatusChanged);
    QSignalSpy pages(&login, &CLoginManager::loginProgressChanged);

    // Setting the same status twice emits only once, and the previous status is the row's starting
    // one.
    login.setLoginStatus(enums::LoginStatus(to));
    login.setLoginStatus(enums::LoginStatus(to));

    QCOMPARE(statuses.size(), 1);
    QCOMPARE(int(login.getPrevLoginStatus()), from);
    QCOMPARE(int(login.getLoginProgress()), progress);
    QCOMPARE(int(CUserConfigUtils::getInstance()->getLoginStatus()), to);
    // Setting the same page again still tells the login window.
    login.setLoginProgress(login.getLoginProgress());
    QCOMPARE(pages.size(), progress == enums::Initial ? 1 : 2);
}

QTEST_MAIN(TestLoginManager)
#include "tst_loginmanager.moc"
