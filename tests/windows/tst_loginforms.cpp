/*
 * Runs the login window's three pages against a local conference server seeded with Alice and
 * Cleo, whose password is marked as never changed by her, so her sign-in stops at a forced change.
 * Form cases fill fields by object name, trigger with a button or Return, and watch the first
 * loginStatusChanged and the texts of the alert boxes an answerer closes with Ok. End-to-end cases
 * sign in and out, join as a guest and hang up, and change passwords. Some put a CGateway before
 * the server to hold, refuse or lose single routes, so a failure lands at a chosen moment. Every
 * case starts from init, signed out on the login page; cases that change passwords or tokens
 * reseed the store.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>

#include "heldport.h"
#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "custom_controls/cclickedlabel.h"
#include "gateway.h"
#include "models/cpasswordchange.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/cloginmanager.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/home/chomedlg.h"
#include "views/login/cloginchangepasswordform.h"
#include "views/login/clogindlg.h"
#include "views/login/clogininfoform.h"
#include "views/login/cloginjoinconfform.h"
#include "views/profile/cmypassworddlg.h"
#include "windowstestenv.h"

using confserver::CConfServer;
using confserver::CConfStore;
using kd_app::helpers::CUserConfigUtils;
using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
using kd_app::views::CLayoutToolbarDlg;
using kd_app::views::CLoginDlg;
using namespace kd_app::enums;

namespace {

// Cleo has to change her password.
const QByteArray kSeed =
    kdtest::CTestSeed()
        .field("organisation",
               R"({"companyShortName": "Harbour", "appServerType": "UCM", "enableChangePassword": true})")
        .member(kdtest::kAlice.shownAs("Alice Archer"))
        .users(R"({"id": 2, "name": "cleo", "password": "Cleo2026!", "displayName": "Cleo Cruz",
                   "passwordModifiedByUser": false})")
        .meetings(R"({"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
                      "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]})");

// Compared word for word with the box the login form shows.
const QString kPortMessage = QStringLiteral("The value of port can only be number from 1 to 65535.");
// Compared word for word as well; the rows that refuse the server field all expect this one text.
const QString kServerMessage = QStringLiteral("The server address can only be a host name, an IPv4 address or an "
                                              "IPv6 address; the port has a field of its own under \"More\".");

// Fields are found by object name, so renaming one in a form shows up here.
void setText(QWidget *form, const char *name, const QString &text)
{
    child<QLineEdit>(form, name)->setText(text);
}

// Clicks the button, or presses Return in the named field.
void trigger(QWidget *form, const QString &how, const char *button)
{
    // how is either "button" or the object name of a line edit, which then gets the Return key.
    if (how == QLatin1String("button")) {
        child<QPushButton>(form, button)->click();
        return;
    }
    // Object names are plain ASCII, so Latin-1 carries them unchanged.
    QTest::keyClick(child<QLineEdit>(form, how.toLatin1().constData()), Qt::Key_Return);
}

} // namespace

// The three pages of the login window: what they refuse, and signing in,
// joining as a guest and changing a password on a real server.
class TestLoginForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void formsShowTheSavedSettings();
    void httpsBoxRewritesThePort();
    void loginFormChecks_data();
    void loginFormChecks();
    void guestFormChecks_data();
    void guestFormChecks();
    void signInAndOut();
    void guestJoinsAndHangsUp();
    void forcedPasswordChange();
    void passwordChangedWhileSignedIn_data();
    void passwordChangedWhileSignedIn();
    void failedPasswordChangeSaysWhy_data();
    void failedPasswordChangeSaysWhy();
    void forcedChangeWhoseAnswerIsLost();
    void earlierSessionsFailureLeavesSignIn_data();
    void earlierSessionsFailureLeavesSignIn();

private:
    CLoginDlg *loginDlg() const { return CLoginDlg::getInstance(); }
    // The page shown is read from the stacked widget rather than from the login progress, so a
    // case sees what the user would see.
    QWidget *currentPage() const { return child<QStackedWidget>(loginDlg(), "m_pStackedWgtContent")->currentWidget(); }
    void waitUntilSettled();
    void fillLogin(const QString &user, const QString &password);

    // The store outlives any one server: failedPasswordChangeSaysWhy drops the server and builds a
    // new one over this same store.
    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    // The server's, also while it is away.
    const int m_port = kdtest::heldPort();
    // Started after the server, so the client it starts finds the server already listening.
    CWindowsTestEnv m_env;
};

void TestLoginForms::initTestCase()
{
    QString error;
    // A seed that does not load fails here with the store's own reason.
    QVERIFY2(m_store.loadSeed(kSeed, &error), qPrintable(error));
    m_server = std::make_unique<CConfServer>(m_store);
    // The held port stays the same all run, so a server built again later listens where the forms
    // already point.
    QVERIFY(m_server->start("127.0.0.1", m_port));
    QVERIFY(m_env.start());
}

// Lets a sign-in or join that a case started end before the next case.
void TestLoginForms::waitUntilSettled()
{
    // The sign-in must have left both in-progress states, whatever it ended in.
    QTRY_VERIFY_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus() != LoggingIn &&
                                 CLoginManager::getInstance().getLoginStatus() != AnonymousLoggingIn,
                             kdtest::kStateWaitMs);
    // And the call must be idle or ended; both waits use the shared state timeout.
    QTRY_VERIFY_WITH_TIMEOUT(CCallController::getInstance().getCallStatus() == Idle ||
                                 CCallController::getInstance().getCallStatus() == Ended,
                             kdtest::kStateWaitMs);
}

void TestLoginForms::init()
{
    // Settle before signing out, so the case does not sign out in the middle of an attempt started
    // by the case before.
    waitUntilSettled();
    if (CLoginManager::getInstance().getLoginStatus() != NotLogin) {
        CLoginManager::getInstance().logout();
    }
    // Sets the progress directly, which puts the login page in front.
    CLoginManager::getInstance().setLoginProgress(Login);
    QVERIFY(loginDlg()->isVisible());
}

void TestLoginForms::fillLogin(const QString &user, const QString &password)
{
    // HTTPS is switched off because this server speaks plain HTTP. Cases that go through a gateway
    // overwrite the port afterwards.
    QWidget *form = loginDlg()->loginForm();
    child<QCheckBox>(form, "m_pChkBoxUseHttps")->setChecked(false);
    setText(form, "m_pEditServer", QStringLiteral("127.0.0.1"));
    setText(form, "m_pEditPort", QString::number(m_server->port()));
    setText(form, "m_pEditAccount", user);
    setText(form, "m_pEditPassword", password);
}

void TestLoginForms::formsShowTheSavedSettings()
{
    // Values put into the user config only show in the forms after refreshData; the test does not
    // count on the forms following the setters by themselves.
    CUserConfigUtils *config = CUserConfigUtils::getInstance();
    config->setIp(QStringLiteral("conf.example"));
    config->setPort(8443);
    config->setUseHttps(false);
    config->setUser(QStringLiteral("ann"));
    // The guest form keeps the port inside its server field, unlike the login form, which has a
    // port field of its own.
    config->setJoinConfServerAddress(QStringLiteral("sip.example:5061"));
    config->setJoinConfNumber(QStringLiteral("4001"));
    config->setJoinConfDisplayName(QStringLiteral("Ann"));
    config->setJoinConfPassword(QStringLiteral("pw"));
    loginDlg()->loginForm()->refreshData();
    loginDlg()->joinConfForm()->refreshData();

    QWidget *login = loginDlg()->loginForm();
    QCOMPARE(child<QLineEdit>(login, "m_pEditServer")->text(), QString("conf.example"));
    QCOMPARE(child<QLineEdit>(login, "m_pEditPort")->text(), QString("8443"));
    QCOMPARE(child<QLineEdit>(login, "m_pEditAccount")->text(), QString("ann"));
    QVERIFY(!child<QCheckBox>(login, "m_pChkBoxUseHttps")->isChecked());
    QWidget *guest = loginDlg()->joinConfForm();
    QCOMPARE(child<QLineEdit>(guest, "m_pEditServer")->text(), QString("sip.example:5061"));
    QCOMPARE(child<QLineEdit>(guest, "m_pEditConfNumber")->text(), QString("4001"));
    QCOMPARE(child<QLineEdit>(guest, "m_pEditDisplayName")->text(), QString("Ann"));
    QCOMPARE(child<QLineEdit>(guest, "m_pEditPassword")->text(), QString("pw"));
}

void TestLoginForms::httpsBoxRewritesThePort()
{
    QWidget *form = loginDlg()->loginForm();
    // More is opened for the clicks and closed again at the end, so later cases find the form as
    // it was.
    child<QCheckBox>(form, "m_pChkBoxMore")->setChecked(true);
    QCheckBox *https = child<QCheckBox>(form, "m_pChkBoxUseHttps");
    https->setChecked(false);
    setText(form, "m_pEditPort", QStringLiteral("8080"));
    // A mouse click rather than setChecked, 5 pixels in: checking gives 443 and unchecking gives
    // 80, whatever port was typed (8080 here).
    QTest::mouseClick(https, Qt::LeftButton, {}, QPoint(5, https->height() / 2));
    QCOMPARE(child<QLineEdit>(form, "m_pEditPort")->text(), QString("443"));
    QTest::mouseClick(https, Qt::LeftButton, {}, QPoint(5, https->height() / 2));
    QCOMPARE(child<QLineEdit>(form, "m_pEditPort")->text(), QString("80"));
    child<QCheckBox>(form, "m_pChkBoxMore")->setChecked(false);
}

void TestLoginForms::loginFormChecks_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("port"); // "server": the test server's port
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("signsIn");
    QTest::addColumn<QString>("message");

    // Empty required fields are refused without a box: no message, and no LoggingIn.
    QTest::newRow("empty server") << ""
                                  << "alice"
                                  << "x"
                                  << "server"
                                  << "button" << false << "";
    QTest::newRow("empty account") << "127.0.0.1"
                                   << ""
                                   << "x"
                                   << "server"
                                   << "button" << false << "";
    QTest::newRow("empty password") << "127.0.0.1"
                                    << "alice"
                                    << ""
                                    << "server"
                                    << "button" << false << "";
    // A port outside 1 to 65535, or one that is not a number, brings up the port box and starts no
    // attempt.
    QTest::newRow("port 0") << "127.0.0.1"
                            << "alice"
                            << "x"
                            << "0"
                            << "button" << false << kPortMessage;
    QTest::newRow("port 65536") << "127.0.0.1"
                                << "alice"
                                << "x"
                                << "65536"
                                << "button" << false << kPortMessage;
    QTest::newRow("port -1") << "127.0.0.1"
                             << "alice"
                             << "x"
                             << "-1"
                             << "button" << false << kPortMessage;
    QTest::newRow("port 80a") << "127.0.0.1"
                              << "alice"
                              << "x"
                              << "80a"
                              << "button" << false << kPortMessage;
    // A port, a scheme or an open bracket in the server field brings up the server box; pressing
    // Return in that field is refused the same way.
    QTest::newRow("a port in the server") << "127.0.0.1:8443"
                                          << "alice"
                                          << "x"
                                          << "server"
                                          << "button" << false << kServerMessage;
    QTest::newRow("a whole address as the server") << "http://127.0.0.1"
                                                   << "alice"
                                                   << "x"
                                                   << "server"
                                                   << "m_pEditServer" << false << kServerMessage;
    QTest::newRow("a bracket left open") << "[::1"
                                         << "alice"
                                         << "x"
                                         << "server"
                                         << "button" << false << kServerMessage;
    // Nobody listens there, so the attempt fails, but it is made.
    QTest::newRow("an IPv6 address") << "::1"
                                     << "alice"
                                     << "x"
                                     << "server"
                                     << "button" << true << "";
    QTest::newRow("an IPv6 address in brackets") << "[::1]"
                                                 << "alice"
                                                 << "x"
                                                 << "server"
                                                 << "button" << true << "";
    // Blanks round the port pass, and so does an empty port: both go on to an attempt.
    QTest::newRow("port with blanks") << "127.0.0.1"
                                      << "alice"
                                      << "x"
                                      << " server "
                                      << "button" << true << "";
    QTest::newRow("no port") << "127.0.0.1"
                             << "alice"
                             << "x"
                             << ""
                             << "button" << true << "";
    // Return in any of the four fields starts the attempt, just as the button does.
    QTest::newRow("Return in server") << "127.0.0.1"
                                      << "alice"
                                      << "x"
                                      << "server"
                                      << "m_pEditServer" << true << "";
    QTest::newRow("Return in account") << "127.0.0.1"
                                       << "alice"
                                       << "x"
                                       << "server"
                                       << "m_pEditAccount" << true << "";
    QTest::newRow("Return in password") << "127.0.0.1"
                                        << "alice"
                                        << "x"
                                        << "server"
                                        << "m_pEditPassword" << true << "";
    QTest::newRow("Return in port") << "127.0.0.1"
                                    << "alice"
                                    << "x"
                                    << "server"
                                    << "m_pEditPort" << true << "";
}

void TestLoginForms::loginFormChecks()
{
    QFETCH(QString, server);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, port);
    QFETCH(QString, how);
    QFETCH(bool, signsIn);
    QFETCH(QString, message);

    QWidget *form = loginDlg()->loginForm();
    setText(form, "m_pEditServer", server);
    setText(form, "m_pEditAccount", account);
    setText(form, "m_pEditPassword", password);
    // The placeholder "server" is swapped for the test server's port also inside " server ", so
    // the blanks reach the field.
    setText(form, "m_pEditPort", QString(port).replace("server", QString::number(m_server->port())));
    QSignalSpy statuses(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged);
    // Answers each box that comes up with Ok and keeps its text, so a refused row does not stop
    // the test on a modal box.
    CAlertAnswerer answerer(QMessageBox::Ok, 5);
    trigger(form, how, "m_pBtnLogin");

    // Only rows with a message wait for a box, and they expect exactly one.
    if (!message.isEmpty()) {
        QTRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.texts().first(), message);
    }
    // An attempt counts as made only when the first status change is LoggingIn; a refused row may
    // show no status change at all.
    QCOMPARE(!statuses.isEmpty() && statuses.first().first().value<LoginStatus>() == LoggingIn, signsIn);
    if (signsIn) {
        // The attempt fails (no such password, or HTTPS against a plain server).
        QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoginFailed, kdtest::kStateWaitMs);
        // Whatever boxes the failure brings, the port box must not be one of them.
        QVERIFY(!answerer.texts().contains(kPortMessage));
    } else {
        // A refused row never leaves NotLogin.
        QCOMPARE(CLoginManager::getInstance().getLoginStatus(), NotLogin);
    }
}

void TestLoginForms::guestFormChecks_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<QString>("message");

    const QString tooLong = QStringLiteral("The length of username can not exceed 16.");
    const QString badChar = QStringLiteral("The username can not contain \", <, >.");
    // An empty server or number is refused without a box; an empty name has a box of its own.
    QTest::newRow("empty server") << ""
                                  << "99999"
                                  << "Guest"
                                  << "button" << false << "";
    QTest::newRow("empty number") << "server"
                                  << ""
                                  << "Guest"
                                  << "button" << false << "";
    QTest::newRow("empty name") << "server"
                                << "99999"
                                << ""
                                << "button" << false << "The username can not be empty.";
    // 16 characters is the longest name accepted, and 17 is refused with the length box.
    QTest::newRow("16 characters") << "server"
                                   << "99999" << QString(16, 'g') << "button" << true << "";
    QTest::newRow("17 characters") << "server"
                                   << "99999" << QString(17, 'g') << "button" << false << tooLong;
    QTest::newRow("quote") << "server"
                           << "99999"
                           << "Ann \"A\""
                           << "button" << false << badChar;
    QTest::newRow("less-than") << "server"
                               << "99999"
                               << "a<b"
                               << "button" << false << badChar;
    QTest::newRow("greater-than") << "server"
                                  << "99999"
                                  << ">"
                                  << "button" << false << badChar;
    // A 20-character name with '<' gets only the length box: length is checked before the
    // characters.
    QTest::newRow("length before characters") << "server"
                                              << "99999" << QString(19, 'g') + "<"
                                              << "button" << false << tooLong;
    // A name of blanks only passes the name checks.
    QTest::newRow("blanks only") << "server"
                                 << "99999"
                                 << "   "
                                 << "button" << true << "";
    // Only the double quote, < and > are refused; &, the single quote and letters outside Latin
    // pass.
    QTest::newRow("other characters") << "server"
                                      << "99999"
                                      << "Zoë & 张 'x'"
                                      << "button" << true << "";
    QTest::newRow("Return in server") << "server"
                                      << "99999"
                                      << "Guest"
                                      << "m_pEditServer" << true << "";
    // Return in the number or name field does not join; only Return in the server field does,
    // unlike on the login page, where every field starts the attempt.
    QTest::newRow("Return in number") << "server"
                                      << "99999"
                                      << "Guest"
                                      << "m_pEditConfNumber" << false << "";
    QTest::newRow("Return in name") << "server"
                                    << "99999"
                                    << "Guest"
                                    << "m_pEditDisplayName" << false << "";
}

void TestLoginForms::guestFormChecks()
{
    QFETCH(QString, server);
    QFETCH(QString, number);
    QFETCH(QString, displayName);
    QFETCH(QString, how);
    QFETCH(bool, joins);
    QFETCH(QString, message);

    // Sets the progress directly, which brings the guest page to the front.
    CLoginManager::getInstance().setLoginProgress(JoinConf);
    QWidget *form = loginDlg()->joinConfForm();
    QCOMPARE(currentPage(), form);
    // A known saved name, so the case can tell whether the attempt stored the new one.
    CUserConfigUtils::getInstance()->setJoinConfDisplayName(QStringLiteral("before"));
    // The guest server field takes address and port together, or stays empty.
    setText(form, "m_pEditServer", server == "server" ? QStringLiteral("127.0.0.1:%1").arg(m_server->port()) : "");
    setText(form, "m_pEditConfNumber", number);
    setText(form, "m_pEditDisplayName", displayName);
    setText(form, "m_pEditPassword", QString());
    QSignalSpy statuses(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged);
    CAlertAnswerer answerer(QMessageBox::Ok, 5);
    trigger(form, how, "m_bBtnJoinConf");

    if (!message.isEmpty()) {
        QTRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.texts().first(), message);
    }
    // A guest attempt counts as made when the first status change is AnonymousLoggingIn.
    QCOMPARE(!statuses.isEmpty() && statuses.first().first().value<LoginStatus>() == AnonymousLoggingIn, joins);
    // What was joined with is remembered for the next time, and only then.
    QCOMPARE(CUserConfigUtils::getInstance()->getJoinConfDisplayName(), joins ? displayName : QString("before"));
}

void TestLoginForms::signInAndOut()
{
    fillLogin(kdtest::kAlice.name, kdtest::kAlice.password);
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    // Signing in hides the login window and shows the home window.
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    QVERIFY(CHomeDlg::getInstance()->isVisible());
    QVERIFY(!loginDlg()->isVisible());

    // A signed-in user signs out through the profile card; the program does the same.
    CLoginManager::getInstance().logout();
    // Signing out is checked at once, without waiting.
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), NotLogin);
    QVERIFY(loginDlg()->isVisible());
    QVERIFY(!CHomeDlg::getInstance()->isVisible());
}

void TestLoginForms::guestJoinsAndHangsUp()
{
    // The guest label on the login page switches to the join page.
    QTest::mouseClick(child<kd_app::custom_controls::CClickedLabel>(loginDlg()->loginForm(), "m_pLblGuestJoinMeeting"),
                      Qt::LeftButton);
    QWidget *form = loginDlg()->joinConfForm();
    QCOMPARE(currentPage(), form);
    setText(form, "m_pEditServer", QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
    setText(form, "m_pEditConfNumber", QStringLiteral("70001"));
    setText(form, "m_pEditDisplayName", QStringLiteral("Guest One"));
    child<QPushButton>(form, "m_bBtnJoinConf")->click();

    // Connected comes only once the server has let the guest into meeting 70001, the seed's
    // ongoing meeting.
    QTRY_COMPARE_WITH_TIMEOUT(CCallController::getInstance().getCallStatus(), Connected, kdtest::kStateWaitMs);
    CLayoutBackgroundDlg *call = CLayoutBackgroundDlg::getInstance();
    QVERIFY(call->isVisible());
    QVERIFY(!loginDlg()->isVisible());

    // The call window's toolbar hangs up, once the user confirms leaving.
    auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(call->getLayoutPeopleSettingDlg()->getToolbarDlg());
    QVERIFY(toolbar);
    qobject_cast<QPushButton *>(toolbar->button("m_pBtnHangup"))->click();
    // Held by QPointer, so a box that closes by itself shows up as null rather than as a dangling
    // pointer.
    QPointer<kd_app::views::AlertDlg> confirmation = toolbar->leaveConfirmation();
    QVERIFY(confirmation && confirmation->isVisible());
    // This button leaves the call: the call then goes to Ended.
    child<QPushButton>(confirmation, "m_button1")->click();
    QTRY_COMPARE_WITH_TIMEOUT(CCallController::getInstance().getCallStatus(), Ended, kdtest::kStateWaitMs);
    QTRY_VERIFY(loginDlg()->isVisible());
    QVERIFY(!call->isVisible());
}

void TestLoginForms::forcedPasswordChange()
{
    fillLogin(QStringLiteral("cleo"), QStringLiteral("Cleo2026!"));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    // Cleo's sign-in stops at NeedChangePassword: the organisation allows password changes and her
    // password is marked as never changed by her.
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), NeedChangePassword, kdtest::kStateWaitMs);
    QWidget *form = loginDlg()->changePasswordForm();
    QCOMPARE(currentPage(), form);
    QVERIFY(loginDlg()->isVisible());
    // The forced-change page opens with its fields empty.
    QVERIFY(child<QLineEdit>(form, "m_pEditPassword")->text().isEmpty());

    const struct
    {
        const char *password;
        const char *confirmation;
        QString message;
    } refused[] = {
        {"Cleo2027!", "cleo2027!", "Confirm Password is not consistent with New Password."},
        {"Seventeen-chars-x", "Seventeen-chars-x",
         "The password length is 4-16 characters\nThe following special characters can be input "
         "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\nPlease input at least 1 combinations by upper case letters, numbers "
         "and special characters"},
        {"Cleo2026!", "Cleo2026!", "The new and old password is the same."},
    };
    // Three refusals: a confirmation that differs only in case, a password of 17 characters, and
    // the old password again. Each brings up one box and leaves the status at NeedChangePassword.
    for (const auto &attempt : refused) {
        setText(form, "m_pEditPassword", attempt.password);
        setText(form, "m_pEditConfirmPassword", attempt.confirmation);
        // A new answerer for each attempt, so each counts only its own box.
        CAlertAnswerer answerer(QMessageBox::Ok);
        child<QPushButton>(form, "m_pBtnNext")->click();
        QTRY_COMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.texts().first(), attempt.message);
        QCOMPARE(CLoginManager::getInstance().getLoginStatus(), NeedChangePassword);
    }

    setText(form, "m_pEditPassword", QStringLiteral("Cleo2027!"));
    setText(form, "m_pEditConfirmPassword", QStringLiteral("Cleo2027!"));
    child<QPushButton>(form, "m_pBtnNext")->click();
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    // Once the change succeeds the client keeps the new password as the current one.
    QCOMPARE(CLoginManager::getInstance().getPassword(), QStringLiteral("Cleo2027!"));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());

    // The server took it: the new password signs in.
    CLoginManager::getInstance().logout();
    fillLogin(QStringLiteral("cleo"), QStringLiteral("Cleo2027!"));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
}

void TestLoginForms::passwordChangedWhileSignedIn_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("offered");
    // With remember-me on, the login page offers the new password after signing out; without it,
    // the field is left empty.
    QTest::newRow("remembered") << true << QStringLiteral("NewPass2026!");
    QTest::newRow("not remembered") << false << QString();
}

void TestLoginForms::passwordChangedWhileSignedIn()
{
    QFETCH(bool, remembered);
    QFETCH(QString, offered);
    // Reseeded first, so Alice has her seeded password whatever an earlier case changed.
    QVERIFY(m_store.loadSeed(kSeed));
    CUserConfigUtils::getInstance()->setRememberMe(remembered);
    fillLogin(kdtest::kAlice.name, kdtest::kAlice.password);
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);

    // The profile's password dialog, as the user fills it in.
    {
        CAlertAnswerer answerer(QMessageBox::Ok);
        // Built on the stack for this block and shown as the profile shows it; it is destroyed
        // when the block ends, before signing out.
        kd_app::views::CMyPasswordDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        setText(&dialog, "m_LEtOldPassword", kdtest::kAlice.password);
        setText(&dialog, "m_LEtNewPassword", QStringLiteral("NewPass2026!"));
        setText(&dialog, "m_LEtConfirmPassword", QStringLiteral("NewPass2026!"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        child<QPushButton>(&dialog, "m_pBtnOK")->click();
        // finished may come only after the server's answer, so the wait uses the state timeout.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kdtest::kStateWaitMs);
        // Accepted is how the dialog reports a change the server took.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    CLoginManager::getInstance().logout();
    QTRY_VERIFY(loginDlg()->isVisible());
    QLineEdit *password = child<QLineEdit>(loginDlg()->loginForm(), "m_pEditPassword");
    QCOMPARE(password->text(), offered);

    // Without a remembered password the user types the new one; in both rows the new one has to
    // sign in.
    if (!remembered) {
        password->setText(QStringLiteral("NewPass2026!"));
    }
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    CLoginManager::getInstance().logout();
    // Remember-me on again and the seed back, so later cases find Alice's seeded password in
    // effect.
    CUserConfigUtils::getInstance()->setRememberMe(true);
    QVERIFY(m_store.loadSeed(kSeed));
}

void TestLoginForms::failedPasswordChangeSaysWhy_data()
{
    QTest::addColumn<bool>("forced");     // the login window's change, else the profile's dialog
    QTest::addColumn<bool>("serverAway"); // else the server refuses the sign-in's token
    QTest::addColumn<QString>("said");

    // Both failures show the change's failure line, a newline, then the reason with its code: 7
    // when nothing answers, 1010 when the token is refused.
    const QString noAnswer =
        QStringLiteral("Change new password failed.\nThe server did not answer, please try again later(7).");
    const QString refused = QStringLiteral("Change new password failed.\nInvalid token(1010).");
    QTest::newRow("profile, server away") << false << true << noAnswer;
    QTest::newRow("profile, token refused") << false << false << refused;
    QTest::newRow("forced change, server away") << true << true << noAnswer;
    QTest::newRow("forced change, token refused") << true << false << refused;
}

void TestLoginForms::failedPasswordChangeSaysWhy()
{
    QFETCH(bool, forced);
    QFETCH(bool, serverAway);
    QFETCH(QString, said);
    // Reseeded so neither user's password has been changed yet.
    QVERIFY(m_store.loadSeed(kSeed));
    CLoginManager &login = CLoginManager::getInstance();
    // The gateway is built in every row, but only the token-refused rows sign in through it; the
    // server-away rows talk to the server directly and lose it when it is dropped.
    CGateway gateway(m_port);
    fillLogin(forced ? QStringLiteral("cleo") : QString(kdtest::kAlice.name),
              forced ? QStringLiteral("Cleo2026!") : QString(kdtest::kAlice.password));
    if (!serverAway) {
        setText(loginDlg()->loginForm(), "m_pEditPort", QString::number(gateway.port()));
    }
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    // Cleo stops at the forced change; Alice is signed in and changes hers through the profile
    // dialog.
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), forced ? NeedChangePassword : LoggedIn, kdtest::kStateWaitMs);

    // Builds the server again on the same port and store, and only when it has been dropped.
    const auto bringServerBack = [this] {
        if (!m_server) {
            m_server = std::make_unique<CConfServer>(m_store);
            m_server->start("127.0.0.1", m_port);
        }
    };
    // Back for the next case also when a check of this one failed.
    const auto backAfterAFailure = qScopeGuard(bringServerBack);
    // The engine's own asking for rings would hear of the refused token too,
    // every time it asks; held, it adds no box of its own.
    kd::sdk::IEngineControl *engine = kd::sdk::currentEngineControl();
    QVERIFY(engine);
    engine->setIncomingPollInterval(0);
    // The poll interval goes back to 2000 ms when the case ends, also when a check fails.
    const auto pollAgain = qScopeGuard([engine] { engine->setIncomingPollInterval(2000); });
    // Any request of the session that hears of an expired token has it
    // renewed, and the sign-in's own (its lists, its picture) may still be
    // under way: renewed before the change goes, the token goes good again
    // and the change is made. So the token expires while the change waits
    // at the gateway, on its way with the token that is then refused.
    if (serverAway) {
        // With the server dropped, nothing answers the change.
        m_server.reset();
    } else {
        // Only the POST of the password route is held.
        gateway.hold("/api/engine/v1/password", "POST");
    }
    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    // Declared outside the branch, so the profile dialog lives until its box has been seen; it is
    // reset at the end.
    std::unique_ptr<kd_app::views::CMyPasswordDlg> dialog;
    if (forced) {
        QWidget *form = loginDlg()->changePasswordForm();
        setText(form, "m_pEditPassword", QStringLiteral("Cleo2027!"));
        setText(form, "m_pEditConfirmPassword", QStringLiteral("Cleo2027!"));
        child<QPushButton>(form, "m_pBtnNext")->click();
    } else {
        dialog = std::make_unique<kd_app::views::CMyPasswordDlg>(nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        setText(dialog.get(), "m_LEtOldPassword", kdtest::kAlice.password);
        setText(dialog.get(), "m_LEtNewPassword", QStringLiteral("NewPass2026!"));
        setText(dialog.get(), "m_LEtConfirmPassword", QStringLiteral("NewPass2026!"));
        child<QPushButton>(dialog.get(), "m_pBtnOK")->click();
    }
    if (!serverAway) {
        // The token expires only once the gateway holds exactly one request, and that request then
        // goes on with the expired token.
        QTRY_COMPARE_WITH_TIMEOUT(gateway.heldCount(), 1, kdtest::kStateWaitMs);
        m_store.expireToken(QString::fromStdString(login.getLoginUserInfo().token));
        gateway.release();
    }
    // The change says why it failed. A request of the sign-in still under
    // way (its picture) may hear of the refused token before the change
    // does, and the client then says that too, in its own box, before or
    // after the change's.
    QTRY_VERIFY_WITH_TIMEOUT(answerer.texts().contains(said), kdtest::kStateWaitMs);
    for (const QString &text : answerer.texts()) {
        // The only other text allowed is the client's own token box, and only in the rows where
        // the token was refused.
        QVERIFY2(text == said || (!serverAway && text == QStringLiteral("Invalid token(1010).")), qPrintable(text));
    }
    // After a failed change the client keeps the password it signed in with.
    QCOMPARE(login.getPassword(), forced ? QStringLiteral("Cleo2026!") : QString(kdtest::kAlice.password));

    // Dialog gone and server back before the settle waits, so those waits run against a live
    // server; then sign out and reseed.
    dialog.reset();
    bringServerBack();
    waitUntilSettled();
    if (login.getLoginStatus() != NotLogin) {
        login.logout();
    }
    QVERIFY(m_store.loadSeed(kSeed));
}

// A gateway in front of the server gives up on the forced change's answer
// while the server makes the change: the sign-in goes on, the user is told
// that the outcome is not known yet, then that the password was changed,
// and the client keeps the new one.
void TestLoginForms::forcedChangeWhoseAnswerIsLost()
{
    QVERIFY(m_store.loadSeed(kSeed));
    // A gateway before the server, through which Cleo signs in.
    CGateway gateway(m_server->port());
    // Requests the gateway gives up on are answered with 504, the HTTP gateway timeout.
    gateway.setStatus(504);
    // Asks again every 50 ms, so the outcome is learned within the state wait.
    kd_app::models::CPasswordChange::setAskAgainInterval(50);
    CLoginManager &login = CLoginManager::getInstance();
    fillLogin(QStringLiteral("cleo"), QStringLiteral("Cleo2026!"));
    setText(loginDlg()->loginForm(), "m_pEditPort", QString::number(gateway.port()));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), NeedChangePassword, kdtest::kStateWaitMs);

    // After the sign-in, which read the password policy on a route that
    // begins alike.
    gateway.fail("/api/engine/v1/password", CGateway::Fate::Lost);
    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    QWidget *form = loginDlg()->changePasswordForm();
    setText(form, "m_pEditPassword", QStringLiteral("Cleo2027!"));
    setText(form, "m_pEditConfirmPassword", QStringLiteral("Cleo2027!"));
    child<QPushButton>(form, "m_pBtnNext")->click();
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    // Exactly two boxes, in this order: the text for an answer not yet known, then the success
    // once asked again.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(),
                              QStringList({kd_app::models::CPasswordChange::unansweredText(),
                                           QStringLiteral("Your password has been changed.")}),
                              kdtest::kStateWaitMs);
    // The client holds the new password although the first answer never came.
    QCOMPARE(login.getPassword(), QStringLiteral("Cleo2027!"));

    login.logout();
    // Signing in again with the new password shows the server did make the change.
    fillLogin(QStringLiteral("cleo"), QStringLiteral("Cleo2027!"));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    login.logout();
    waitUntilSettled();
    // Reseeded so Cleo's seeded password and her forced change are back for later cases.
    QVERIFY(m_store.loadSeed(kSeed));
}

void TestLoginForms::earlierSessionsFailureLeavesSignIn_data()
{
    QTest::addColumn<bool>("tokenRefused"); // else the gateway gives up on it
    QTest::newRow("its token refused") << true;
    QTest::newRow("the gateway gave up on it") << false;
}

// A request of a session that has ended (its picture) fails only once the
// next sign-in is under way, as on a slow machine: the engine does its work
// in order, so the sign-in waits behind the picture and hears of its failure
// first. That failure is not the sign-in's: it goes on to the forced change,
// and nothing is said of the old session.
void TestLoginForms::earlierSessionsFailureLeavesSignIn()
{
    QFETCH(bool, tokenRefused);
    QVERIFY(m_store.loadSeed(kSeed));
    CLoginManager &login = CLoginManager::getInstance();
    CGateway gateway(m_server->port());
    // Requests the gateway gives up on are answered with 504.
    gateway.setStatus(504);
    const std::string picture = "/api/engine/v1/avatar";
    // Alice's picture request is held, so it is still under way after she signs out.
    gateway.hold(picture, "GET");
    fillLogin(kdtest::kAlice.name, kdtest::kAlice.password);
    setText(loginDlg()->loginForm(), "m_pEditPort", QString::number(gateway.port()));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), LoggedIn, kdtest::kStateWaitMs);
    // Waits until the gateway holds that one request before signing out.
    QTRY_COMPARE_WITH_TIMEOUT(gateway.heldCount(), 1, kdtest::kStateWaitMs);
    // Read before signing out, as the store has to be told which session's token to expire.
    const QString token = QString::fromStdString(login.getLoginUserInfo().token);
    login.logout();
    // The held request is made to fail one of two ways: the store refuses its token, or the
    // gateway answers it once with a refusal, for GET only.
    if (tokenRefused) {
        m_store.expireToken(token);
    } else {
        gateway.fail(picture, CGateway::Fate::Refused, 1, "GET");
    }

    // Any box that comes up is answered and kept; the case expects none.
    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    fillLogin(QStringLiteral("cleo"), QStringLiteral("Cleo2026!"));
    setText(loginDlg()->loginForm(), "m_pEditPort", QString::number(gateway.port()));
    child<QPushButton>(loginDlg()->loginForm(), "m_pBtnLogin")->click();
    // Still LoggingIn right after the click, while the picture is held.
    QCOMPARE(login.getLoginStatus(), LoggingIn);
    // Releasing the picture lets its failure arrive while the new sign-in is under way.
    gateway.release();
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), NeedChangePassword, kdtest::kStateWaitMs);
    // No box at all, and the new sign-in still reaches the forced change; the joined texts are
    // printed on failure.
    QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(QLatin1Char('\n'))));

    login.logout();
    waitUntilSettled();
    // Reseeded so the next case finds the seeded passwords.
    QVERIFY(m_store.loadSeed(kSeed));
}

QTEST_MAIN(TestLoginForms)
#include "tst_loginforms.moc"
