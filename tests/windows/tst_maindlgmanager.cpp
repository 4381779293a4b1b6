/*
 * Tests that the main-window manager shows the login, home or call window for each mix of login,
 * call and content-sending state, and keeps error boxes, join links and program exit in order.
 * Every case drives state through the call-controller and login-manager singletons, then asks the
 * manager to update which window is visible. Open boxes are found by scanning every widget for a
 * visible AlertDlg. Links reach the manager through the argument parser or as a second instance's
 * message, and may wait for registration. Because exitApp releases the engine and the settings,
 * init builds them again, and cleanup closes boxes and drops any waiting link.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "kdsdkcontrol.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/curljoinconfargsparser.h"
#include "models/screenthread.h"
#include "views/base/alertdlg.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/cmaindlgmanager.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"
#include "views/sharing/cbackgroundwidget.h"
#include "windowstestenv.h"

using kd_app::enums::CallStatus;
using kd_app::enums::LoginStatus;
using kd_app::models::CCallController;
using kd_app::models::CKDSdkManager;
using kd_app::models::CLoginManager;
using kd_app::views::AlertDlg;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
using kd_app::views::CLoginDlg;
using kd_app::views::CMainDlgManager;

namespace {

// Scans all widgets rather than only top-level ones, because a box may be parented to a main
// window; boxes that exist but are hidden are left out.
QList<AlertDlg *> openBoxes()
{
    QList<AlertDlg *> boxes;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<AlertDlg *>(widget); box && box->isVisible()) {
            boxes << box;
        }
    }
    return boxes;
}

void closeBoxes()
{
    for (AlertDlg *box : openBoxes()) {
        box->close();
    }
    // Delivers the deferred deletions posted during the closes, so that any box which deletes
    // itself on close is gone before the next case scans allWidgets(), without waiting for an
    // event loop to run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Raises an engine error the moment a window is shown, as an error that
// arrives while the manager switches windows.
class CErrorOnShow : public QObject
{
public:
    // The filter sits on the watched window itself. The window must outlive this object, because
    // the destructor removes the filter through m_window.
    explicit CErrorOnShow(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    ~CErrorOnShow() override { m_window->removeEventFilter(this); }
    // -1 means no error has been raised yet. Once it holds a count (0 or more), the filter's
    // condition is false and later Show events pass through untouched.
    int boxesRightAfterError = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && boxesRightAfterError < 0) {
            kd::engine::KDError err;
            err.type = 4;
            err.action = "dialOut";
            err.code = 4204;
            CMainDlgManager::getInstance()->slotOnError(err);
            // Counts the boxes right after slotOnError returns, while still inside the Show event.
            // A 0 here means the manager held the box back until the window switch had finished.
            boxesRightAfterError = openBoxes().size();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

// Which main window is on screen for each state, where it appears, what the
// user sees of errors met on the way, and how the program ends.
class TestMainDlgManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindow_data();
    void mainWindow();
    void incomingCallWithoutLoginIsDropped();
    void switchCentresTheNextWindow();
    void maximisedHomeReturnsMaximised();
    void errorDuringSwitchIsShownAfterIt();
    void errorTextsFollowTheLanguage();
    void activeMainDlgWhileSendingContent();
    void linkWaitingForRegistration_data();
    void linkWaitingForRegistration();
    void linkFromSecondInstance_data();
    void linkFromSecondInstance();
    void linkOutlivesAFailedSignIn();
    void linkWaitsForABoundedTime();
    void exitApp_data();
    void exitApp();

private:
    // Sets content status, then call status, then login status, and only then asks for a
    // visibility update. The window decision therefore sees all three values together, not a
    // half-set state. content defaults to 0, meaning not sending or receiving.
    void setState(LoginStatus login, CallStatus call, int content = 0);

    CWindowsTestEnv m_env;
};

void TestMainDlgManager::initTestCase()
{
    QVERIFY(m_env.start());
}

void TestMainDlgManager::setState(LoginStatus login, CallStatus call, int content)
{
    CCallController::getInstance().setContentStreamStatus(content, std::string(), 0);
    CCallController::getInstance().setCallStatus(call);
    CLoginManager::getInstance().setLoginStatus(login);
    CMainDlgManager::getInstance()->updateMainDlgVisibility();
}

void TestMainDlgManager::init()
{
    // exitApp releases the engine and the settings; the next case needs them.
    if (!CKDSdkManager::getInstance()) {
        // Puts the settings at the encoded path of the test executable, the same place each
        // re-created case uses. The engine manager is created after them.
        kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
        CKDSdkManager::initInstance();
    }
    // Every case starts from the login window with no call.
    setState(kd_app::enums::NotLogin, kd_app::enums::Idle);
}

void TestMainDlgManager::cleanup()
{
    closeBoxes();
    // Any link a case left waiting would otherwise be dialled when a later case reaches a
    // registered state.
    CMainDlgManager::getInstance()->dropPendingLink();
}

void TestMainDlgManager::mainWindow_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("content");
    // An empty string means none of the three windows is visible. "lc" means both the login and
    // the call window are visible.
    QTest::addColumn<QString>("shown"); // l: login window, h: home window, c: call window

    QTest::newRow("not logged in") << 0 << 0 << 0 << "l";
    QTest::newRow("logging in") << 2 << 0 << 0 << "l";
    QTest::newRow("login failed") << 3 << 0 << 0 << "l";
    QTest::newRow("password change required") << 6 << 0 << 0 << "l";
    QTest::newRow("logged in") << 1 << 0 << 0 << "h";
    QTest::newRow("guest") << 4 << 0 << 0 << "h";
    // Guest joining with no call shows none of the three windows.
    QTest::newRow("guest joining") << 5 << 0 << 0 << "";
    QTest::newRow("logged in, call ended") << 1 << 6 << 0 << "h";
    QTest::newRow("logged in, dialling") << 1 << 1 << 0 << "c";
    QTest::newRow("logged in, incoming") << 1 << 4 << 0 << "c";
    QTest::newRow("logged in, connected") << 1 << 5 << 0 << "c";
    QTest::newRow("guest, connected") << 4 << 5 << 0 << "c";
    QTest::newRow("guest joining, connected") << 5 << 5 << 0 << "c";
    QTest::newRow("not logged in, connected") << 0 << 5 << 0 << "lc";
    QTest::newRow("receiving content") << 1 << 5 << 1 << "c";
    // While this side sends, none of the three windows is visible;
    // activeMainDlgWhileSendingContent checks what stands in for them.
    QTest::newRow("sending content") << 1 << 5 << 3 << "";
    QTest::newRow("sending whiteboard") << 1 << 5 << 4 << "";
}

void TestMainDlgManager::mainWindow()
{
    QFETCH(int, login);
    QFETCH(int, call);
    QFETCH(int, content);
    QFETCH(QString, shown);

    // From each of the other main windows.
    for (const LoginStatus from : {kd_app::enums::NotLogin, kd_app::enums::LoggedIn}) {
        // Each target state is reached once from the login window and once from the home window,
        // so a window left over from the previous state would fail the check. For example, row
        // "lc" expects true, false, true for login, home and call.
        setState(from, kd_app::enums::Idle);
        setState(LoginStatus(login), CallStatus(call), content);
        QCOMPARE(CLoginDlg::getInstance()->isVisible(), shown.contains('l'));
        QCOMPARE(CHomeDlg::getInstance()->isVisible(), shown.contains('h'));
        QCOMPARE(CLayoutBackgroundDlg::getInstance()->isVisible(), shown.contains('c'));
    }
}

void TestMainDlgManager::incomingCallWithoutLoginIsDropped()
{
    setState(kd_app::enums::LoggedIn, kd_app::enums::ConfIncoming);
    // Only the login status changes here, with no explicit visibility update. The call controller
    // itself must drop the incoming call back to Idle and hide the call window.
    CLoginManager::getInstance().setLoginStatus(kd_app::enums::NotLogin);
    QCOMPARE(CCallController::getInstance().getCallStatus(), kd_app::enums::Idle);
    QVERIFY(!CLayoutBackgroundDlg::getInstance()->isVisible());
}

void TestMainDlgManager::switchCentresTheNextWindow()
{
    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    CHomeDlg *home = CHomeDlg::getInstance();
    // Moves home well off-centre, so the check proves the call window is centred by itself and
    // does not take over home's position.
    home->move(3, 5);
    setState(kd_app::enums::LoggedIn, kd_app::enums::Dialing);
    CLayoutBackgroundDlg *call = CLayoutBackgroundDlg::getInstance();
    QVERIFY(call->isVisible());
    const QRect area = call->getDisplayScreen()->availableGeometry();
    // A tolerance of one pixel allows for the rounding of odd sizes when each centre is halved.
    QVERIFY2(qAbs(call->geometry().center().x() - area.center().x()) <= 1, "not centred horizontally");
    QVERIFY2(qAbs(call->geometry().center().y() - area.center().y()) <= 1, "not centred vertically");
}

void TestMainDlgManager::maximisedHomeReturnsMaximised()
{
    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    CHomeDlg *home = CHomeDlg::getInstance();
    // Records the maximised geometry before the call hides home. After the call ends, both the
    // geometry and the maximised flag must come back. Restoring must then clear the flag, so the
    // flag is not merely stuck on.
    home->slotOnWinMax();
    const QRect maximised = home->geometry();
    setState(kd_app::enums::LoggedIn, kd_app::enums::Connected);
    QVERIFY(!home->isVisible());
    setState(kd_app::enums::LoggedIn, kd_app::enums::Ended);
    QVERIFY(home->isVisible());
    QVERIFY(home->isMaximizedFlag());
    QCOMPARE(home->geometry(), maximised);
    home->slotOnWinRestore();
    QVERIFY(!home->isMaximizedFlag());
}

void TestMainDlgManager::errorDuringSwitchIsShownAfterIt()
{
    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    CLayoutBackgroundDlg *call = CLayoutBackgroundDlg::getInstance();
    // Raises the error at the call window's first Show, which happens inside the switch from home
    // to Dialing.
    CErrorOnShow injector(call);
    setState(kd_app::enums::LoggedIn, kd_app::enums::Dialing);
    QCOMPARE(injector.boxesRightAfterError, 0);
    const QList<AlertDlg *> boxes = openBoxes();
    QCOMPARE(boxes.size(), 1);
    // After the switch, the box belongs to the window now on screen, the call window, and says the
    // text for code 4204 with the code in parentheses.
    QCOMPARE(boxes.first()->parentWidget(), call);
    QCOMPARE(boxes.first()->findChild<QLabel *>("m_alertContent")->text(), QString("The contact is offline(4204)."));
}

void TestMainDlgManager::errorTextsFollowTheLanguage()
{
    kd::engine::KDError err;
    err.type = 3;
    err.action = "onCallEnd";
    err.code = 100;
    kd_app::models::CLinguist *linguist = kd_app::models::CLinguist::getInstance();
    CMainDlgManager *manager = CMainDlgManager::getInstance();

    // The same KDError gives different texts after each language change. The prompt text is
    // therefore built at call time, not cached at startup.
    linguist->changeLanguage(kd_app::models::CLinguist::ZH_CN);
    QCOMPARE(manager->errorPrompt(err, kd_app::enums::NotLogin).qstrText,
             QString::fromUtf8("\u4f1a\u8bae\u5df2\u7ed3\u675f\u6216\u88ab\u4e3b\u6301\u4eba\u7ec8\u6b62(100)\u3002"));
    linguist->changeLanguage(kd_app::models::CLinguist::EN_US);
    QCOMPARE(manager->errorPrompt(err, kd_app::enums::NotLogin).qstrText,
             QString("Meeting ended or terminated by meeting host(100)."));
}

void TestMainDlgManager::activeMainDlgWhileSendingContent()
{
    // Content status 3 is the "sending content" row of mainWindow_data.
    setState(kd_app::enums::LoggedIn, kd_app::enums::Connected, 3);
    // While this side sends, the call window is hidden and its screen-drawing
    // window stands in as the parent of boxes.
    QVERIFY(!CLayoutBackgroundDlg::getInstance()->isVisible());
    QWidget *drawing = CLayoutBackgroundDlg::getInstance()->getScreenDrawingWidget();
    QVERIFY(drawing);
    QVERIFY(drawing->isVisible());
    // The drawing widget, not the hidden call window, is reported as the active main window while
    // sending. Setting content back to 0 makes the call window active again.
    QCOMPARE(CMainDlgManager::getInstance()->getActiveMainDlg(), drawing);
    setState(kd_app::enums::LoggedIn, kd_app::enums::Connected, 0);
    QCOMPARE(CMainDlgManager::getInstance()->getActiveMainDlg(), CLayoutBackgroundDlg::getInstance());
}

namespace {

// Only the beginnings of these texts are compared, through startsWith; whatever follows "before "
// is not checked.
const QString kOffline = QStringLiteral("You are offline now. Meeting 3003 will be joined when you are online again, "
                                        "if that is before ");
const QString kSignIn = QStringLiteral("Meeting 3003 will be joined when you have signed in, if that is before ");

// The texts of the boxes open, and closes them.
QStringList takeBoxTexts()
{
    QStringList texts;
    for (AlertDlg *box : openBoxes()) {
        texts << box->findChild<QLabel *>("m_alertContent")->text();
    }
    closeBoxes();
    return texts;
}

// Counts the dialOut operations the engine control has recorded since its last clearOperations.
int dialsIn(kd::sdk::IEngineControl *control)
{
    int dialled = 0;
    for (const kd::sdk::KDOperationRecord &operation : control->operations()) {
        dialled += operation.name == "dialOut" ? 1 : 0;
    }
    return dialled;
}

} // namespace

void TestMainDlgManager::linkWaitingForRegistration_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("keepsWaiting");
    QTest::addColumn<QString>("told"); // how the one box begins; empty: none

    // keepsWaiting means the parser still holds the link (m_joinConfProtocol is nonzero) after the
    // registration state arrives.
    QTest::newRow("registering") << int(kd::engine::KD_REGISTER_PROGRESS) << true << QString();
    QTest::newRow("not yet") << int(kd::engine::KD_REGISTER_NONE) << true << QString();
    // Offline: the engine registers the account again once the server answers.
    QTest::newRow("failed") << int(kd::engine::KD_REGISTER_FAILED) << true << kOffline;
    QTest::newRow("replaced") << int(kd::engine::KD_REGISTER_REPLACED) << false
                              << QString("Not registered to the video service, please try to log in again.");
}

void TestMainDlgManager::linkWaitingForRegistration()
{
    QFETCH(int, state);
    QFETCH(bool, keepsWaiting);
    QFETCH(QString, told);

    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    kd_app::models::CUrlJoinConfArgsParser *parser = kd_app::models::CUrlJoinConfArgsParser::getInstance();
    // The parser now holds a join link for meeting 3003 while the user is logged in and idle.
    QVERIFY(parser->parse("--url=brivana://joinmeeting/3003/0/pw/127.0.0.1:1"));
    kd::engine::KDRegisterInfo info;
    info.state = state;
    CMainDlgManager::getInstance()->slotOnRegisterInfoChanged(info);

    QCOMPARE(parser->m_joinConfProtocol != 0, keepsWaiting);
    // No state in these rows dials; a link is either kept or dropped.
    QCOMPARE(CCallController::getInstance().getCallStatus(), kd_app::enums::Idle);
    const QStringList texts = takeBoxTexts();
    // Zero boxes when told is empty, otherwise exactly one. On failure, the message lists every
    // box text joined by " | ".
    QVERIFY2(texts.size() == (told.isEmpty() ? 0 : 1), qPrintable(texts.join(QStringLiteral(" | "))));
    if (!told.isEmpty()) {
        QVERIFY2(texts.first().startsWith(told), qPrintable(texts.first()));
    }
    // The same state again says nothing new.
    CMainDlgManager::getInstance()->slotOnRegisterInfoChanged(info);
    QCOMPARE(takeBoxTexts(), QStringList());
}

void TestMainDlgManager::linkFromSecondInstance_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("state"); // of the registration
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("kept");  // the link waits in the parser
    QTest::addColumn<bool>("dials"); // the engine is asked to dial now
    QTest::addColumn<QString>("told"); // how the one box begins; empty: none

    // No saved account in this per-user folder: nothing signs in by itself.
    const QString guestLink = QStringLiteral("--url=brivana://joinmeeting/3003/0/pw/127.0.0.1:1");
    // The two links differ in scheme and in where the server is named: the guest link carries an
    // address and port, the server link a host name.
    const QString serverLink = QStringLiteral("--url=parvela://meet.example.org/joinmeeting/3003/0/pw");
    const int none = kd::engine::KD_REGISTER_NONE;
    const int ok = kd::engine::KD_REGISTER_OK;
    const int failed = kd::engine::KD_REGISTER_FAILED;
    QTest::newRow("not logged in, guest link joins") << 0 << 0 << none << guestLink << false << true << "";
    QTest::newRow("not logged in, server link waits") << 0 << 0 << none << serverLink << true << false << kSignIn;
    QTest::newRow("login failed, server link waits") << 3 << 0 << none << serverLink << true << false << kSignIn;
    QTest::newRow("logging in, dropped") << 2 << 0 << none << guestLink << false << false << "";
    QTest::newRow("guest, registered, dials") << 4 << 0 << ok << serverLink << false << true << "";
    QTest::newRow("logged in, offline, waits") << 1 << 0 << failed << serverLink << true << false << kOffline;
    QTest::newRow("guest, not registered yet, waits") << 4 << 0 << none << serverLink << true << false << kOffline;
    QTest::newRow("logged in, in a call, dropped") << 1 << 5 << ok << serverLink << false << false << "";
    QTest::newRow("guest, call ended, dials") << 4 << 6 << ok << serverLink << false << true << "";
    QTest::newRow("guest joining, waits") << 5 << 0 << none << serverLink << true << false << "";
    QTest::newRow("password change, waits") << 6 << 0 << none << serverLink << true << false << "";
    // A message that is not a link dials nothing, keeps nothing and raises no box.
    QTest::newRow("activate only") << 4 << 0 << ok << "Activate" << false << false << "";
}

void TestMainDlgManager::linkFromSecondInstance()
{
    QFETCH(int, login);
    QFETCH(int, call);
    QFETCH(int, state);
    QFETCH(QString, link);
    QFETCH(bool, kept);
    QFETCH(bool, dials);
    QFETCH(QString, told);

    kd_app::models::CUrlJoinConfArgsParser *parser = kd_app::models::CUrlJoinConfArgsParser::getInstance();
    // Cleared before and after, so no row inherits or leaves behind a link.
    parser->clear();
    setState(LoginStatus(login), CallStatus(call));
    kd::engine::KDRegisterInfo info;
    info.state = state;
    // Registration is fed through the login manager. Boxes this state change raises are closed at
    // once, so only boxes caused by the message are counted.
    CLoginManager::getInstance().onRegisterInfo(info);
    closeBoxes();

    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    control->clearOperations();
    if (dials) {
        // Refused at once, so no call outlives this case.
        control->failNext("dialOut", kd::sdk::KD_ERR_BUSY);
    }
    // The path of a link sent from a second instance of the program.
    CMainDlgManager::getInstance()->receiveDuplicatedAppMessage(link);

    // Exactly one dial for rows expecting it and none otherwise; the armed failure ends that dial
    // at once.
    QCOMPARE(dialsIn(control), dials ? 1 : 0);
    QCOMPARE(parser->m_joinConfProtocol != 0, kept);
    const QStringList texts = takeBoxTexts();
    QVERIFY2(texts.size() == (told.isEmpty() ? 0 : 1), qPrintable(texts.join(QStringLiteral(" | "))));
    if (!told.isEmpty()) {
        QVERIFY2(texts.first().startsWith(told), qPrintable(texts.first()));
    }
    parser->clear();
}

// A link whose sign-in fails waits for the user's own sign-in: the failure's
// box says so, and the next sign-in joins.
void TestMainDlgManager::linkOutlivesAFailedSignIn()
{
    kd_app::models::CUrlJoinConfArgsParser *parser = kd_app::models::CUrlJoinConfArgsParser::getInstance();
    QVERIFY(parser->parse("--url=parvela://meet.example.org/joinmeeting/3003/0/pw"));
    setState(kd_app::enums::LoggingIn, kd_app::enums::Idle);
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    kd::engine::KDError unreachable;
    unreachable.type = 0;
    unreachable.code = 8;
    unreachable.action = "getFeature";
    // Error code 8 on getFeature, raised while logging in, is expected to end the sign-in as
    // LoginFailed.
    control->injectError(unreachable);
    QTRY_COMPARE(CLoginManager::getInstance().getLoginStatus(), kd_app::enums::LoginFailed);
    QTRY_COMPARE(openBoxes().size(), 1);
    const QStringList texts = takeBoxTexts();
    // The failure's box carries the failure text, a newline, then the sign-in waiting notice: one
    // box, not two.
    QVERIFY2(texts.first().startsWith("Server unreachable, please try again later(8).\n" + kSignIn),
             qPrintable(texts.first()));
    QCOMPARE(parser->m_joinConfProtocol, 1);
    QVERIFY(CMainDlgManager::getInstance()->isLinkWaiting());

    control->clearOperations();
    control->failNext("dialOut", kd::sdk::KD_ERR_BUSY);
    // Being logged in alone does not dial; the link is still held (protocol 1) until registration
    // succeeds.
    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    QCOMPARE(parser->m_joinConfProtocol, 1);
    control->injectRegistrationState(1, kd::engine::KD_REGISTER_OK);
    QTRY_COMPARE(dialsIn(control), 1);
    // The dial uses the link up, so the parser goes back to 0 and nothing is waiting.
    QCOMPARE(parser->m_joinConfProtocol, 0);
    QVERIFY(!CMainDlgManager::getInstance()->isLinkWaiting());
    control->injectRegistrationState(1, kd::engine::KD_REGISTER_NONE);
    // Resets registration and waits for the engine to settle, so the refused dial does not spill
    // into the next case.
    QVERIFY(control->waitForIdle(kdtest::kStateWaitMs));
}

// A link waits for a bounded time only: a meeting must not start long after
// the user asked for it.
void TestMainDlgManager::linkWaitsForABoundedTime()
{
    setState(kd_app::enums::LoggedIn, kd_app::enums::Idle);
    kd::engine::KDRegisterInfo info;
    info.state = kd::engine::KD_REGISTER_FAILED;
    CLoginManager::getInstance().onRegisterInfo(info);
    CMainDlgManager *manager = CMainDlgManager::getInstance();
    // With a 200 ms limit, the QTRY below (default timeout 5 s) sees the link dropped. The limit
    // is set back to kLinkWaitMs afterwards so later cases use the normal one.
    manager->setLinkWaitLimit(200);
    manager->receiveDuplicatedAppMessage("--url=parvela://meet.example.org/joinmeeting/3003/0/pw");
    kd_app::models::CUrlJoinConfArgsParser *parser = kd_app::models::CUrlJoinConfArgsParser::getInstance();
    QCOMPARE(parser->m_joinConfProtocol, 1);
    QTRY_COMPARE(parser->m_joinConfProtocol, 0);
    QVERIFY(!manager->isLinkWaiting());
    manager->setLinkWaitLimit(CMainDlgManager::kLinkWaitMs);

    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    control->clearOperations();
    info.state = kd::engine::KD_REGISTER_OK;
    CLoginManager::getInstance().onRegisterInfo(info);
    // A registration that succeeds after the limit has passed must not dial the dropped link.
    QCOMPARE(dialsIn(control), 0);
}

void TestMainDlgManager::exitApp_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("call");
    QTest::addColumn<QStringList>("operations");

    // hangUp appears only for rows in a connected call (5), and avlogout only for logged-in users
    // (1), not guests; deleteAVEngine appears in every row. The listener records the three
    // operations in the order the engine receives them.
    QTest::newRow("logged in, connected") << 1 << 5 << QStringList{"hangUp", "avlogout", "deleteAVEngine"};
    QTest::newRow("guest, connected") << 4 << 5 << QStringList{"hangUp", "deleteAVEngine"};
    QTest::newRow("logged in, dialling") << 1 << 1 << QStringList{"avlogout", "deleteAVEngine"};
    QTest::newRow("guest") << 4 << 0 << QStringList{"deleteAVEngine"};
}

void TestMainDlgManager::exitApp()
{
    QFETCH(int, login);
    QFETCH(int, call);
    QFETCH(QStringList, operations);

    setState(LoginStatus(login), CallStatus(call));
    // A whiteboard capture still running calls the engine ten times a second.
    kd_app::models::ScreenThread capture;
    capture.start();
    QStringList called;
    kd::sdk::currentEngineControl()->setOperationListener([&called, &capture](const std::string &name) {
        const QString operation = QString::fromStdString(name);
        if (operation == "hangUp" || operation == "avlogout" || operation == "deleteAVEngine") {
            called << operation;
        }
        if (operation == "deleteAVEngine" && capture.isRunning()) {
            called << "capture still running";
        }
    });
    int exitCode = -1;
    // Replaces the process exit with a hook that stores the code, so the test keeps running. -1
    // shows that the hook was never called.
    CMainDlgManager::setProcessExit([&exitCode](int code) { exitCode = code; });
    CMainDlgManager::getInstance()->exitApp();

    QCOMPARE(exitCode, 0);
    QCOMPARE(called, operations);
    // exitApp must release the engine manager; init creates it again for the next case.
    QVERIFY(!CKDSdkManager::getInstance());
    QVERIFY(capture.isFinished());
}

QTEST_MAIN(TestMainDlgManager)
#include "tst_maindlgmanager.moc"
