#include "cmaindlgmanager.h"

#include <cstdlib>

#include <QApplication>
#include <QThreadPool>
#include <QTime>
#include <QWidget>

#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "kdprotocolcodes.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/cucmapimanager.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/curljoinconfargsparser.h"
#include "models/screenthread.h"
#include "views/base/alertdlg.h"
#include "views/base/cmodualdlgsmanager.h"
#include "views/base/csigninwindows.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"
#include "views/sharing/cbackgroundwidget.h"
#include "views/upgrade/cdownloadthread.h"
#include "views/web/cwebviewsmodule.h"

namespace kd_app {
namespace views {

using kd::engine::KDError;
using kd::engine::KDRegisterInfo;
using models::CCallController;
using models::CKDSdkManager;
using models::CLoginManager;
using models::CUCMApiManager;
using models::CUrlJoinConfArgsParser;
using models::ScreenThread;
namespace errors = kd::protocol::errors;
namespace server = kd::protocol::server;

namespace {

const char ACTION_GET_FEATURE[] = "getFeature";
const char ACTION_LOGIN[] = "avlogin";
const char ACTION_CALL_END[] = "onCallEnd";
const char ACTION_UPLOAD_USER_IMAGE[] = "uploadUserImage";
const char ACTION_UPLOAD_FEEDBACK[] = "uploadFeedbackFiles";

// The server's own words, as many as a message box gives them.
const int SERVER_WORDS_SHOWN = 200;

// The server's words and its code, as the table texts read: "... (4205)."
QString serverWordsWithCode(const KDError &err)
{
    QString words = QString::fromStdString(err.msg).simplified().left(SERVER_WORDS_SHOWN);
    while (words.endsWith(QLatin1Char('.'))) {
        words.chop(1);
    }
    return words.isEmpty() ? QString() : QStringLiteral("%1(%2).").arg(words, QString::number(err.code));
}

// The geometry of the main window hidden last, so that the next one appears
// on the same screen.
QRect &handOverRect()
{
    static QRect rect;
    return rect;
}

CMainDlgManager::ProcessExit &processExit()
{
    static CMainDlgManager::ProcessExit exitFunction = [](int code) { std::exit(code); };
    return exitFunction;
}

bool isInCall(enums::CallStatus status)
{
    return status >= enums::Dialing && status <= enums::Connected;
}

bool isSignedIn(enums::LoginStatus status)
{
    return status == enums::LoggedIn || status == enums::AnonymousLoggedIn;
}

bool isRegistered(const KDRegisterInfo &info)
{
    return info.state == kd::engine::KD_REGISTER_OK;
}

// The account signed in on another device: this session is over. A failed
// registration is not: the engine registers the account again as soon as
// its server answers.
bool registrationReplaced(const KDRegisterInfo &info)
{
    return info.state == kd::engine::KD_REGISTER_REPLACED;
}

void hideAndHandOver(QWidget *window)
{
    window->hide();
    handOverRect() = window->geometry();
}

// Shows or hides the login or home window as the rule asks; true when it
// was shown just now.
bool applyVisibility(QWidget *window, bool show, const char *name)
{
    if (show && !window->isVisible()) {
        KD_LOG << "Show" << name;
        window->show();
        return true;
    }
    if (show) {
        KD_LOG << name << "has been showing";
    } else if (window->isVisible()) {
        hideAndHandOver(window);
    }
    return false;
}

// Moves a window that was just shown to where the previous one was, then
// centres it on the screen it now lies on.
void placeOnHandOverScreen(CBaseDlg *window)
{
    window->move(handOverRect().topLeft());
    window->centerWindowOnScreen();
}

} // namespace

CMainDlgManager *CMainDlgManager::getInstance()
{
    static CMainDlgManager *instance = new CMainDlgManager();
    return instance;
}

CMainDlgManager::CMainDlgManager()
{
    KD_LOG << "construct";
    updateErrorMessages();
    AlertDlg::setParentProvider([this] { return getActiveMainDlg(); });
    m_linkWait.setSingleShot(true);
    m_linkWait.setInterval(kLinkWaitMs);
    connect(&m_linkWait, &QTimer::timeout, this, &CMainDlgManager::onLinkWaitOver);
}

CMainDlgManager::~CMainDlgManager() = default;

void CMainDlgManager::setProcessExit(ProcessExit exitFunction)
{
    processExit() = std::move(exitFunction);
}

void CMainDlgManager::setLinkWaitLimit(int milliseconds)
{
    m_linkWait.setInterval(milliseconds);
}

void CMainDlgManager::initialize()
{
    KD_LOG << "initialize";
    // Every layout engine lays the call toolbar over its video; the engine owns it.
    CLayoutPeopleSettingDlg::setToolbarFactory([] { return new CLayoutToolbarDlg(nullptr); });
    CLoginManager *loginManager = &CLoginManager::getInstance();
    CCallController *callController = &CCallController::getInstance();
    connect(CKDSdkManager::getInstance(), &CKDSdkManager::eventError, this, &CMainDlgManager::slotOnError);
    loginManager->initConnections();
    connect(loginManager, &CLoginManager::loginStatusChanged, this, &CMainDlgManager::slotOnLoginStatusChanged);
    connect(loginManager, &CLoginManager::sigSessionEnded, this, &CMainDlgManager::slotOnSessionEnded);
    connect(loginManager, &CLoginManager::sigRegisterInfoChanged, this, &CMainDlgManager::slotOnRegisterInfoChanged);
    connect(callController, &CCallController::sigCallStatusChanged, this, &CMainDlgManager::slotOnCallStatusChanged);
    connect(callController, &CCallController::sigContentStreamStatusChanged, this,
            &CMainDlgManager::slotOnContentStreamStatusChanged);
    connect(callController, &CCallController::sigCallEndedWithMeeting, this,
            &CMainDlgManager::slotOnCallEndedWithMeeting);
    connect(CLoginDlg::getInstance(), &CLoginDlg::sigClose, this, &CMainDlgManager::slotMainDlgClose);
    connect(CHomeDlg::getInstance(), &CHomeDlg::sigClose, this, &CMainDlgManager::slotMainDlgClose);
    connect(CLayoutBackgroundDlg::getInstance(), &CLayoutBackgroundDlg::sigClose, this,
            &CMainDlgManager::slotMainDlgClose);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CMainDlgManager::slotOnLanguageChanged);
}

void CMainDlgManager::updateMainDlgVisibility()
{
    m_bUpdateMainDlgVisibility = true;
    const enums::LoginStatus login = CLoginManager::getInstance().getLoginStatus();
    const enums::CallStatus call = CCallController::getInstance().getCallStatus();
    const int content = CCallController::getInstance().getContentStreamStatus();
    KD_LOG << "loginStatus:" << login << ", callStatus" << call << ", contentStreamStatus:" << content;

    const bool inCall = isInCall(call);
    const bool showLogin = login == enums::NotLogin || login == enums::LoggingIn || login == enums::LoginFailed ||
                           login == enums::NeedChangePassword;
    const bool showHome = (login == enums::LoggedIn || login == enums::AnonymousLoggedIn) && !inCall;
    const bool showCall = inCall && content != enums::ContentStreamStatus_SendingContentStarted;
    const bool sendWhiteBoard = inCall && content == enums::ContentStreamStatus_SendingWhiteBoardStarted;
    KD_LOG << "inCall:" << inCall << "showLogin:" << showLogin << "showHome:" << showHome << "showCall:" << showCall
           << "sendWhiteBoard:" << sendWhiteBoard;

    CLoginDlg *loginDlg = CLoginDlg::getInstance();
    const bool loginShown = applyVisibility(loginDlg, showLogin, "CLoginDlg");
    CHomeDlg *homeDlg = CHomeDlg::getInstance();
    // What stands over the home window (a dialog half filled in, a box)
    // steps aside with it, for a call, and comes back with it.
    if (!showHome && homeDlg->isVisible()) {
        CModualDlgsManager::putAway(homeDlg, false);
    }
    const bool homeShown = applyVisibility(homeDlg, showHome, "CHomeDlg");

    CLayoutBackgroundDlg *callDlg = CLayoutBackgroundDlg::getInstance();
    bool callShown = false;
    if (showCall && sendWhiteBoard) {
        if (callDlg->isVisible()) {
            KD_LOG << "CLayoutBackgroundDlg is visible and hide it";
            hideAndHandOver(callDlg);
        }
    } else if (showCall) {
        if (!callDlg->isVisible()) {
            KD_LOG << "CLayoutBackgroundDlg is invisible and show it";
            CModualDlgsManager::closeAllModualDlgs(false);
            callDlg->show();
            callShown = true;
        }
        if (callDlg->isMinimized() && !homeDlg->isMinimized()) {
            KD_LOG << "CLayoutBackgroundDlg isMinimized and CHomeDlg not isMinimized, so CLayoutBackgroundDlg "
                      "showNormal";
            callDlg->showNormal();
        }
    } else {
        KD_LOG << "CLayoutBackgroundDlg isvisible:" << callDlg->isVisible();
        if (callDlg->isVisible()) {
            hideAndHandOver(callDlg);
        }
    }

    if (handOverRect().width() > 0 || handOverRect().height() > 0) {
        if (loginShown) {
            placeOnHandOverScreen(loginDlg);
        } else if (homeShown) {
            const bool maximized = homeDlg->isMaximizedFlag();
            if (maximized) {
                homeDlg->slotOnWinRestore();
            }
            placeOnHandOverScreen(homeDlg);
            if (maximized) {
                homeDlg->slotOnWinMax();
            }
        } else if (callShown && !callDlg->isFullScreen()) {
            if (callDlg->isMaximizedFlag()) {
                callDlg->slotOnWinRestore();
            }
            placeOnHandOverScreen(callDlg);
        }
    }

    if (homeShown) {
        CModualDlgsManager::bringBack(homeDlg);
    }

    while (!m_pendingErrors.isEmpty()) {
        handleError(m_pendingErrors.takeFirst());
    }
    m_bUpdateMainDlgVisibility = false;
    KD_LOG << "done";
}

QWidget *CMainDlgManager::getActiveMainDlg()
{
    if (CLoginDlg::getInstance()->isVisible()) {
        KD_LOG << "CLoginDlg activated";
        return CLoginDlg::getInstance();
    }
    if (CHomeDlg::getInstance()->isVisible()) {
        KD_LOG << "CHomeDlg activated";
        return CHomeDlg::getInstance();
    }
    // Asking which window is in front never builds the call window.
    CLayoutBackgroundDlg *callDlg = CLayoutBackgroundDlg::existingInstance();
    if (callDlg && callDlg->isVisible()) {
        KD_LOG << "CLayoutBackgroundDlg activated";
        return callDlg;
    }
    CbackgroundWidget *drawing = callDlg ? callDlg->getScreenDrawingWidget() : nullptr;
    if (drawing && drawing->isVisible()) {
        KD_LOG << "ScreenDrawing activated";
        return drawing;
    }
    KD_WARN << "Failed to get visible dialog, so CHomeDlg as the visible one";
    return CHomeDlg::getInstance();
}

void CMainDlgManager::slotOnError(KDError err)
{
    KD_LOG << "type:" << err.type << ", code:" << err.code
           << ", m_bUpdateMainDlgVisibility:" << m_bUpdateMainDlgVisibility;
    if (m_bUpdateMainDlgVisibility) {
        m_pendingErrors.append(err);
        return;
    }
    handleError(err);
}

void CMainDlgManager::slotOnLoginStatusChanged(enums::LoginStatus loginStatus)
{
    KD_LOG << "status:" << loginStatus;
    if (loginStatus == enums::LoggingIn || loginStatus == enums::AnonymousLoggingIn || isSignedIn(loginStatus)) {
        m_qstrCallEndUnread.clear();
    }
    // Before the login window comes up: nothing of the ended sign-in may
    // stay over it or act on it.
    if (isSignedIn(CLoginManager::getInstance().getPrevLoginStatus()) && !isSignedIn(loginStatus)) {
        // Why the call before ended, on screen still: the server's end of
        // the sign-in, told next, says it again.
        m_qstrCallEndUnread = m_pPrompt && m_pPrompt->isVisible() && m_bPromptOfCallEnd ? m_qstrPromptText : QString();
        CSignInWindows::endSignIn(CHomeDlg::getInstance());
        // The pages loaded with the ended sign-in's token go with it: the
        // next sign-in loads them with its own as soon as it has one.
        CHomeDlg::getInstance()->updateWebPages();
    }
    updateMainDlgVisibility();
    if (loginStatus == enums::LoggedIn) {
        const int protocol = CUrlJoinConfArgsParser::getInstance()->m_joinConfProtocol;
        KD_LOG << "UrlJoinConfProtocol:" << protocol;
        execUrlJoinConfInLoginStatus(protocol);
        CDownloadThread::getInstance()->Tstart(false, false);
    }
    CCallController *callController = &CCallController::getInstance();
    if (!isSignedIn(loginStatus) && callController->getCallStatus() == enums::ConfIncoming) {
        KD_WARN << "Improper call status, change ConfIncoming to Idle";
        callController->setCallStatus(enums::Idle);
    }
}

// The link is used up before its join starts: what the join brings about
// (a guest whose dial fails is signed out) must not find it still waiting.
void CMainDlgManager::dialOutPendingLink()
{
    const CUrlJoinConfArgsParser link = *CUrlJoinConfArgsParser::getInstance();
    dropPendingLink();
    CCallController::getInstance().dialOut(link.m_qstrConfNumber, link.m_qstrPassword, !link.m_bIsAudioOnly, QString());
}

void CMainDlgManager::joinPendingLinkAsGuest()
{
    const CUrlJoinConfArgsParser link = *CUrlJoinConfArgsParser::getInstance();
    dropPendingLink();
    CCallController::getInstance().anonymousJoinConf(link.m_qstrSipServerAddress, link.m_qstrConfNumber, QString(),
                                                     link.m_qstrPassword);
}

void CMainDlgManager::dropPendingLink()
{
    m_linkWait.stop();
    CUrlJoinConfArgsParser::getInstance()->clear();
}

QString CMainDlgManager::holdPendingLink(LinkWait reason)
{
    if (m_linkWait.isActive()) {
        return QString();
    }
    KD_LOG << "the join link waits, reason:" << int(reason) << "for ms:" << m_linkWait.interval();
    m_linkWait.start();
    const QString number = CUrlJoinConfArgsParser::getInstance()->m_qstrConfNumber;
    const QString until = QTime::currentTime().addMSecs(m_linkWait.interval()).toString(QStringLiteral("HH:mm"));
    if (reason == LinkWait::ForServer) {
        return tr("You are offline now. Meeting %1 will be joined when you are online again, if that is before %2.")
            .arg(number, until);
    }
    return tr("Meeting %1 will be joined when you have signed in, if that is before %2.").arg(number, until);
}

void CMainDlgManager::onLinkWaitOver()
{
    // Joined now, the meeting would start long after the user asked for it.
    KD_LOG << "the join link waited too long and is dropped";
    dropPendingLink();
}

void CMainDlgManager::tellAboutLink(const QString &text)
{
    if (text.isEmpty()) {
        return;
    }
    AlertDlg::informationNonModal(getActiveMainDlg(), tr("Note"), text);
}

void CMainDlgManager::execUrlJoinConfInLoginStatus(int protocol)
{
    KD_LOG << "UrlJoinConfType:" << protocol;
    if (protocol == 0) {
        return;
    }
    const KDRegisterInfo info = CLoginManager::getInstance().getRegisterInfo();
    if (!isRegistered(info)) {
        KD_LOG << "Can not dialout for invalid register state:" << info.state;
        return;
    }
    dialOutPendingLink();
}

void CMainDlgManager::slotOnRegisterInfoChanged(KDRegisterInfo info)
{
    CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    const enums::LoginStatus login = CLoginManager::getInstance().getLoginStatus();
    const enums::CallStatus call = CCallController::getInstance().getCallStatus();
    KD_LOG << "state:" << info.state << "joinConfProtocol:" << parser->m_joinConfProtocol << "loginStatus:" << login
           << "callStatus:" << call;
    const bool signedIn = login == enums::LoggedIn || login == enums::AnonymousLoggedIn;
    const bool idle = call == enums::Idle || call == enums::Ended;
    if (parser->m_joinConfProtocol == 0 || !signedIn || !idle) {
        return;
    }
    // A link must not wait for a registration that has ended for good: the
    // user would never learn why the meeting does not start.
    if (registrationReplaced(info)) {
        KD_WARN << "Registration replaced, drop the pending join link, state:" << info.state;
        dropPendingLink();
        tellAboutLink(tr("Not registered to the video service, please try to log in again."));
        return;
    }
    if (!isRegistered(info)) {
        // Offline: the link waits for the server to answer again.
        if (info.state == kd::engine::KD_REGISTER_FAILED) {
            tellAboutLink(holdPendingLink(LinkWait::ForServer));
        }
        return;
    }
    if (parser->m_qstrConfNumber.isEmpty()) {
        KD_LOG << "Empty conf number";
        return;
    }
    dialOutPendingLink();
}

void CMainDlgManager::execUrlJoinConfInUnloginStatus(int protocol)
{
    KD_LOG << "joinConfProtocol:" << protocol;
    // The user was told already what the link waits for; it does not sign
    // anyone in by itself.
    if (isLinkWaiting()) {
        KD_LOG << "the join link waits for a sign-in";
        return;
    }
    CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    CLoginManager *loginManager = &CLoginManager::getInstance();
    if (protocol == 2) {
        if (parser->m_qstrSipServerAddress.isEmpty() && parser->m_qstrConfNumber.isEmpty()) {
            return;
        }
        if (!loginManager->hasValidConfigLoginInfo()) {
            joinPendingLinkAsGuest();
            return;
        }
        loginManager->tryAutoLogin(true);
        return;
    }
    if (protocol == 1) {
        if (parser->m_qstrServerAddress.isEmpty() || parser->m_qstrConfNumber.isEmpty()) {
            return;
        }
        if (!loginManager->hasValidConfigLoginInfo()) {
            tellAboutLink(holdPendingLink(LinkWait::ForSignIn));
            return;
        }
        loginManager->tryAutoLogin(true);
    }
}

void CMainDlgManager::receiveDuplicatedAppMessage(QString qstrMsg)
{
    // A join link carries the meeting password: the log names it only by
    // its length.
    const bool activateOnly = qstrMsg == QLatin1String("Activate");
    KD_LOG << "Received message:" << (activateOnly ? qstrMsg : helpers::CLogFormat::masked(qstrMsg, 0));
    QWidget *active = getActiveMainDlg();
    active->activateWindow();
    const Qt::WindowStates states = active->windowState();
    active->setWindowState(Qt::WindowMinimized);
    if (states & Qt::WindowMaximized) {
        active->setWindowState(Qt::WindowActive | Qt::WindowMaximized);
    } else {
        active->setWindowState(Qt::WindowActive);
    }
    active->activateWindow();
    active->raise();

    KD_LOG << "handle msg";
    if (activateOnly) {
        KD_LOG << "Only activate the app";
        return;
    }
    KD_LOG << "Not only activate";
    // The new link takes the place of one that waits.
    m_linkWait.stop();
    CUrlJoinConfArgsParser *parser = CUrlJoinConfArgsParser::getInstance();
    const bool parsed = parser->parse(qstrMsg.toLocal8Bit().constData());
    KD_LOG << "Join link, protocol:" << parser->m_joinConfProtocol << "conf number:" << parser->m_qstrConfNumber;
    if (!parsed) {
        KD_LOG << "Invalid url join conf";
        return;
    }
    if (parser->m_joinConfProtocol == 0) {
        KD_LOG << "joinConfProtocol is None";
        parser->clear();
        return;
    }
    if (parser->m_qstrConfNumber.isEmpty()) {
        KD_LOG << "empty conf number";
        parser->clear();
        return;
    }

    // A second start that comes before the login window's delayed start-up
    // finds no engine yet; the start-up carries out the link it leaves here.
    if (!CKDSdkManager::getInstance()) {
        KD_LOG << "Engine not started yet, the link waits for the start-up";
        return;
    }
    CLoginManager *loginManager = &CLoginManager::getInstance();
    const enums::LoginStatus login = loginManager->getLoginStatus();
    switch (login) {
    case enums::NotLogin:
    case enums::LoginFailed:
        if (loginManager->hasValidConfigLoginInfo()) {
            loginManager->tryAutoLogin(true);
        } else if (parser->m_joinConfProtocol == 2) {
            joinPendingLinkAsGuest();
        } else {
            tellAboutLink(holdPendingLink(LinkWait::ForSignIn));
        }
        break;
    case enums::LoggedIn:
    case enums::AnonymousLoggedIn: {
        const enums::CallStatus call = CCallController::getInstance().getCallStatus();
        if (call != enums::Idle && call != enums::Ended) {
            KD_LOG << "Invalid callStatus:" << call;
            dropPendingLink();
            break;
        }
        const KDRegisterInfo info = loginManager->getRegisterInfo();
        if (isRegistered(info)) {
            dialOutPendingLink();
        } else if (registrationReplaced(info)) {
            KD_LOG << "Invalid register state:" << info.state;
            dropPendingLink();
        } else {
            // Offline for now: the link waits for the server to answer again.
            KD_LOG << "Not registered yet, state:" << info.state;
            tellAboutLink(holdPendingLink(LinkWait::ForServer));
        }
        break;
    }
    case enums::LoggingIn:
        KD_LOG << "Invalid login status:" << login;
        dropPendingLink();
        break;
    default:
        break;
    }
}

void CMainDlgManager::slotMainDlgClose()
{
    KD_LOG << "close";
    exitApp();
}

void CMainDlgManager::slotOnCallStatusChanged(enums::CallStatus callStatus)
{
    KD_LOG << "callStatus:" << callStatus;
    updateMainDlgVisibility();
}

void CMainDlgManager::slotOnContentStreamStatusChanged(structs::CContentStreamInfo contentStreamInfo)
{
    KD_LOG << "contentStreamStatus:" << contentStreamInfo.currentStatus;
    updateMainDlgVisibility();
}

void CMainDlgManager::slotOnLanguageChanged()
{
    updateErrorMessages();
}

void CMainDlgManager::exitApp()
{
    KD_LOG << "exitApp";
    if (CCallController::getInstance().getCallStatus() == enums::Connected) {
        CCallController::getInstance().hangUp();
    }
    CKDSdkManager *engine = CKDSdkManager::getInstance();
    // Closing the login window before its delayed start-up leaves no engine.
    if (engine && CLoginManager::getInstance().hasAccount()) {
        engine->avlogout();
    }
    // The login worker, the toolbars' pool tasks and the capture threads call
    // the engine; let them finish before it is deleted under them.
    QThreadPool::globalInstance()->waitForDone();
    ScreenThread::stopAllAndWait();
    // Before the settings go: an exit from the login window (the upgrade's
    // Yes) makes the home window here, and it reads them.
    CHomeDlg::getInstance()->stopWebPages();
    // The browser's profile goes with the application object and must not
    // find a page still alive (the conference window's, the whiteboard's).
    CWebViewsModule::releaseAllPages();
    CKDSdkManager::releaseInstance();
    helpers::CUserConfigUtils::releaseInstance();
    CDownloadThread::getInstance()->Tquit();
    KD_LOG << "Exit app";
    processExit()(0);
}

void CMainDlgManager::updateErrorMessages()
{
    // Keyed by name: the codes this system's server and engine send; by
    // number: further codes a server or an engine may send.
    m_engineErrorMessages = {
        {errors::kEngineUnknown, tr("Unknown error(%1).")},
        {errors::kEngineNotInitialized, tr("Sdk is not initialized(%1).")},
        {3, tr("Bad format for sdk(%1).")},
        {errors::kEngineNotInConference, tr("The operation is only supported in a conference(%1).")},
        {errors::kEngineBadParameter, tr("Bad parameter for sdk(%1).")},
        {6, tr("Failed to register(%1).")},
        {errors::kEngineInternal, tr("Internal error in sdk(%1).")},
        {errors::kEngineServerUnreachable, tr("Server unreachable, please try again later(%1).")},
        {errors::kEngineInvalidServer, tr("Invalid server(%1).")},
        {errors::kEngineRemoteHangUp, tr("The other party has hung up(%1).")},
        {errors::kEngineRemoteBusy, tr("The other party is busy(%1).")},
        {12, tr("Call timeout(%1).")},
        {errors::kEngineNotSignedIn, tr("Not login(%1).")},
        {14, tr("Call timeout, terminate the call(%1).")},
        {errors::kEngineNameNotResolved,
         tr("Failed to resolve domain, please check if the domain service setting is correct(%1).")},
    };
    m_serverErrorMessages = {
        {server::kInvalidToken, tr("Invalid token(%1).")},
        {1060, tr("Operation failure(%1).")},
        {1999, tr("Internal error(%1).")},
        {server::kInvalidLogin, tr("Invalid username or password.")},
        {server::kWrongPassword, tr("Invalid username or password.")},
        {server::kAccountLocked, tr("Account is locked(%1).")},
        {server::kAccountUnused, tr("Account is not used(%1).")},
        {4101, tr("Failed to connect to media server(%1).")},
        {4102, tr("No resource(%1).")},
        {4103, tr("The device is not in allow list(%1).")},
        {server::kMeetingFull, tr("The number of concurrent calls reaches maximum(%1).")},
        {4105, tr("Invalid URL address(%1).")},
        {4106, tr("Invalid registration password(%1).")},
        {4107, tr("Invalid registration username(%1).")},
        {4108, tr("Registration identification is used(%1).")},
        {4109, tr("The registration username and authentication username are inconsistent(%1).")},
        {4110, tr("An error occurred in the registration server(%1).")},
        {4111, tr("The endpoint is not registerred(%1).")},
        {4201, tr("Failed to connect to CCM(%1).")},
        {4202, tr("Failed to connect to UCM(%1).")},
        {4203, tr("The call is forbidden by UCM(%1).")},
        {4204, tr("The contact is offline(%1).")},
        {server::kMeetingUnavailable, tr("The meeting can not be activated(%1).")},
        {6600, tr("Invalid parameter(%1).")},
        {server::kWrongMeetingRoomPassword, tr("Invalid meeting room password(%1).")},
        {server::kMeetingPasswordRequired, tr("The meeting room password is required(%1).")},
        {6603, tr("No media resource(%1).")},
        {6604, tr("Failed to create meeting room(%1).")},
        {6605, tr("No permission to create meeting room(%1).")},
        {6606, tr("The meeting room is existed(%1).")},
        {6607, tr("Creating meeting room is forbidden(%1).")},
        {6608, tr("The meeting is locked(%1).")},
        {server::kTooManyAttempts, tr("Too many attempts, please try again later(%1).")},
    };
    m_callEndMessages = {
        {11, tr("Network unavailable. Please check and try again(%1).")},
        {errors::kCallEndMeetingEnded, tr("Meeting ended or terminated by meeting host(%1).")},
        {errors::kCallEndMeetingTerminated, tr("Meeting ended or terminated by meeting host(%1).")},
        {102, tr("Network unavailable. Please check and try again(%1).")},
    };
    m_retryErrorMessages = {
        {server::kTooManyAttempts, tr("Too many attempts, please try again after %2(%1).")},
    };
}

QString CMainDlgManager::tableText(const std::map<int, QString> &table, int code) const
{
    const auto row = table.find(code);
    return row == table.end() ? QString() : row->second;
}

QString CMainDlgManager::retryText(const KDError &err) const
{
    const QString words = tableText(m_retryErrorMessages, err.code);
    bool number = false;
    const int seconds = err.params.empty() ? 0 : QString::fromStdString(err.params.front()).toInt(&number);
    if (words.isEmpty() || !number || seconds <= 0) {
        return QString();
    }
    // A time of day stays true however long the box stays open.
    return words.arg(err.code).arg(QTime::currentTime().addSecs(seconds).toString(QStringLiteral("HH:mm:ss")));
}

CMainDlgManager::ErrorPrompt CMainDlgManager::errorPrompt(const KDError &err, enums::LoginStatus loginStatus) const
{
    ErrorPrompt prompt;
    const std::string &action = err.action;
    // Only the sign-in's own requests speak for a sign-in under way: anything
    // else heard meanwhile (a picture, a poll) was sent for a session that has
    // ended, and its answer may come late on a slow machine.
    const bool ofSignIn = action == ACTION_LOGIN || action == ACTION_GET_FEATURE;
    const bool noSession = loginStatus == enums::NotLogin || loginStatus == enums::LoginFailed ||
                           (loginStatus == enums::LoggingIn && !ofSignIn);
    if (noSession && action != ACTION_CALL_END) {
        KD_LOG << "Do not show the error message of" << QString::fromStdString(action) << "for the login status is"
               << loginStatus;
        return prompt;
    }
    // Their own dialogs say why they failed.
    if (action == ACTION_UPLOAD_USER_IMAGE || action == ACTION_UPLOAD_FEEDBACK) {
        return prompt;
    }
    if (loginStatus == enums::LoggedIn) {
        if (err.type == errors::kEngineType && action != ACTION_CALL_END) {
            KD_LOG << "Do not handle sdk error, since not onCallEnd and the login status is:" << loginStatus;
            return prompt;
        }
        if (action == ACTION_LOGIN) {
            KD_LOG << "Do not handle message:" << QString::fromStdString(action)
                   << ", since the login status is LoggedIn.";
            return prompt;
        }
    }
    if (loginStatus == enums::LoggedIn && err.type == errors::kServerType && err.code == server::kInvalidToken) {
        // Whoever noticed it (the engine's account poll, a call), as when the
        // REST client does: a fresh token, or the end of the session with
        // these words.
        prompt.bRenewsSignIn = true;
        prompt.qstrText = tableText(m_serverErrorMessages, err.code).arg(err.code);
        return prompt;
    }
    prompt.bEndsSignIn = loginStatus == enums::LoggingIn && ofSignIn;

    QString text;
    // A failure the engine names in its own words (an untrusted certificate)
    // keeps them at the feature query too: "Invalid server address." would
    // send the user to check an address that is right.
    const bool generic =
        err.type != errors::kEngineType && err.type != errors::kCallType && err.type != errors::kServerType;
    if (action == ACTION_GET_FEATURE && !generic) {
        KD_LOG << "prompt for ACTION_GET_FEATURE";
        text = err.type == errors::kEngineType ? tableText(m_engineErrorMessages, err.code) : QString();
        if (text.isEmpty()) {
            text = tr("Invalid server address.");
        }
    } else if (err.type == errors::kEngineType) {
        text = tableText(m_engineErrorMessages, err.code);
    } else if (err.type == errors::kCallType) {
        text = tableText(m_callEndMessages, err.code);
    } else if (err.type == errors::kServerType && err.code == server::kMeetingUnavailable &&
               !serverWordsWithCode(err).isEmpty()) {
        // The table's "can not be activated" fits none of what the server
        // means by it: no such meeting, or one it cannot tell over from none.
        // Its own words say which, and are shown as they are.
        prompt.bShown = true;
        prompt.qstrText = serverWordsWithCode(err);
        return prompt;
    } else if (err.type == errors::kServerType) {
        text = retryText(err);
        if (text.isEmpty()) {
            text = tableText(m_serverErrorMessages, err.code);
        }
        if (text.isEmpty()) {
            text = action == ACTION_LOGIN ? tr("Failed to login(%1).") : tr("Received error(%1).");
        }
    } else if (err.type == errors::kOtherType && err.code == errors::kOtherNoSecureAnswer) {
        text = tr("The server did not answer over HTTPS, please check the HTTPS setting and the port(%1).");
    } else if (err.type == errors::kOtherType && err.code == errors::kOtherSecureAnswerOnly) {
        text = tr("The server answered in HTTPS, please check the HTTPS setting and the port(%1).");
    } else if (err.type == errors::kOtherType && err.code == errors::kOtherUntrustedCertificate) {
        // The engine's words say what is wrong with the certificate (the name
        // it was issued for, its issuer); they follow ours as they are.
        text = tr("The server's certificate could not be verified, the connection is not safe(%1).").arg(err.code);
        const QString words = QString::fromStdString(err.msg).simplified().left(SERVER_WORDS_SHOWN);
        prompt.bShown = true;
        prompt.qstrText = words.isEmpty() ? text : text + QLatin1Char('\n') + words;
        return prompt;
    } else {
        text = QStringLiteral("SDK error, type: %1, code: %2, msg: %3")
                   .arg(QString::number(err.type), QString::number(err.code), QString::fromStdString(err.msg));
        prompt.bShown = true;
        prompt.qstrText = text;
        return prompt;
    }
    if (text.contains(QLatin1String("%1"))) {
        text = text.arg(err.code);
    }
    if (text.isEmpty()) {
        KD_LOG << "Can not show error prompt for the prompt string is empty.";
        return prompt;
    }
    prompt.bShown = true;
    prompt.qstrText = text;
    return prompt;
}

void CMainDlgManager::handleError(KDError err)
{
    KD_LOG << "type:" << err.type << ", code:" << err.code;
    CLoginManager *loginManager = &CLoginManager::getInstance();
    const enums::LoginStatus loginStatus = loginManager->getLoginStatus();
    if (askForMeetingPassword(err)) {
        KD_LOG << "done";
        return;
    }
    const ErrorPrompt prompt = errorPrompt(err, loginStatus);
    if (prompt.bRenewsSignIn) {
        KD_LOG << "The server refused the token";
        loginManager->updateLoginToken(true, prompt.qstrText);
        return;
    }
    QString text = prompt.bShown ? prompt.qstrText : QString();
    if (prompt.bEndsSignIn) {
        KD_LOG << "Login failed. Current login status:" << loginStatus;
        loginManager->onLoggingInFailed(true);
        // A join link that waited for this sign-in waits for the user's own.
        if (CUrlJoinConfArgsParser::getInstance()->m_joinConfProtocol != 0) {
            const QString waits = holdPendingLink(LinkWait::ForSignIn);
            text = text.isEmpty() ? waits : waits.isEmpty() ? text : text + QLatin1Char('\n') + waits;
        }
    }
    if (text.isEmpty()) {
        KD_LOG << "done";
        return;
    }
    KD_LOG << "Show message for SDK error, type:" << err.type << ", code:" << err.code;
    const bool callEnd = err.action == ACTION_CALL_END;
    // The server's end of the sign-in was judged as the call ended, and told
    // just before: the box that takes its place tells both.
    if (callEnd && m_pPrompt && m_pPrompt->isVisible() && m_bPromptOfSignInEnd) {
        text += QLatin1Char('\n') + m_qstrPromptText;
    }
    showPrompt(text, callEnd);
    KD_LOG << "done";
}

void CMainDlgManager::slotOnSessionEnded(const QString &reason)
{
    KD_LOG << "reason:" << reason;
    const QString again = tr("Please sign in again.");
    QString text = reason.isEmpty() ? again : reason + QLatin1Char('\n') + again;
    if (!m_qstrCallEndUnread.isEmpty()) {
        text = m_qstrCallEndUnread + QLatin1Char('\n') + text;
        m_qstrCallEndUnread.clear();
    }
    // Not modal: the user may sign in again at once.
    keepPrompt(AlertDlg::informationNonModal(CLoginDlg::getInstance(), tr("Prompt"), text), text);
    m_bPromptOfSignInEnd = true;
}

void CMainDlgManager::slotOnCallEndedWithMeeting()
{
    KD_LOG << "the call ended with its meeting";
    // The engine reports the same event as a call-end reason; whoever
    // noticed it first, the user reads the same words.
    KDError reason;
    reason.type = errors::kCallType;
    reason.action = ACTION_CALL_END;
    reason.code = errors::kCallEndMeetingEnded;
    slotOnError(reason);
}

bool CMainDlgManager::askForMeetingPassword(const KDError &err)
{
    const bool refused = err.code == server::kMeetingPasswordRequired || err.code == server::kWrongMeetingRoomPassword;
    if (err.action != ACTION_CALL_END || err.type != errors::kServerType || !refused) {
        return false;
    }
    const QString number = CCallController::getInstance().takeMeetingWantingPassword();
    CHomeDlg *home = CHomeDlg::getInstance();
    if (number.isEmpty() || !home->isVisible()) {
        return false;
    }
    KD_LOG << "ask for the password of the meeting:" << number << ", code:" << err.code;
    // A wrong password is told before it is asked for again; a missing one
    // is plain from the question itself.
    const QString wrong = err.code == server::kWrongMeetingRoomPassword
                              ? tableText(m_serverErrorMessages, err.code).arg(err.code)
                              : QString();
    // Once this error is handled: the box and the dialog run event loops of
    // their own.
    QTimer::singleShot(0, home, [home, number, wrong] {
        if (!wrong.isEmpty()) {
            AlertDlg::information(home, tr("Prompt"), wrong);
            // A ring, or the end of the sign-in, took the home window away
            // meanwhile: nobody is there to ask.
            if (!home->isVisible()) {
                return;
            }
        }
        home->askMeetingPassword(number);
    });
    return true;
}

void CMainDlgManager::showPrompt(const QString &text, bool callEnd)
{
    CModualDlgsManager::closeAllModualDlgs(false);
    keepPrompt(AlertDlg::informationNonModal(getActiveMainDlg(), tr("Prompt"), text), text);
    m_bPromptOfCallEnd = callEnd;
}

void CMainDlgManager::keepPrompt(AlertDlg *box, const QString &text)
{
    m_pPrompt = box;
    m_qstrPromptText = text;
    m_bPromptOfCallEnd = false;
    m_bPromptOfSignInEnd = false;
}

} // namespace views
} // namespace kd_app
