/*
 * Tracks the one call the client runs. It dials and answers through the engine, turns the engine's
 * call events into a CallStatus and a content-sharing state, and mirrors whether a call runs, with
 * its number stripped of any password, into the user config that a second start reads. The number
 * is held three ways: the full dial string, the bare meeting number and the password, which
 * setConfNumber splits out. When a call connects or a whiteboard indication arrives, it asks the
 * meeting server for a whiteboard token on a timer until an answer comes, keeping only the newest
 * request and dropping it when the call ends. A server report that the meeting ended hangs up, and
 * a password refusal on a join remembers the meeting so the user can be asked for its password.
 */
#include "models/ccallcontroller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "helpers/cnetworkline.h"
#include "helpers/creplylimit.h"
#include "helpers/cuserconfigutils.h"
#include "kdprotocolcodes.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/ctrustedcertificates.h"
#include "models/cucmapimanager.h"
#include "views/base/alertdlg.h"

namespace kd_app {
namespace models {

using helpers::CGeneralUtils;
using helpers::CLogFormat;
using helpers::CUserConfigUtils;
namespace errors = kd::protocol::errors;
namespace server = kd::protocol::server;

namespace {

const int kRegisterTypeVideoService = 1;
const int kAudioPlayRingtone = 1;

CKDSdkManager &sdk()
{
    return *CKDSdkManager::getInstance();
}

CLoginManager &loginManager()
{
    return CLoginManager::getInstance();
}

// A file shipped with the program, under the application's own path.
QString appFile(const char *relativePath)
{
    return CUserConfigUtils::getAppPath() + QLatin1Char('/') + QLatin1String(relativePath);
}

// Idle and ended alike: no call runs.
bool endsCall(enums::CallStatus status)
{
    return status == enums::Idle || status == enums::Ended;
}

} // namespace

// A function-local static: it is built on first use, and its constructor connects to the engine's
// and the meeting server's signals at that point.
CCallController &CCallController::getInstance()
{
    static CCallController instance;
    return instance;
}

CCallController::CCallController()
{
    qRegisterMetaType<enums::CallStatus>("kd_app::enums::CallStatus");
    qRegisterMetaType<structs::CContentStreamInfo>("kd_app::structs::CContentStreamInfo");
    CKDSdkManager *manager = CKDSdkManager::getInstance();
    connect(manager, &CKDSdkManager::eventCallConnected, this, &CCallController::slotOnCallConnected);
    connect(manager, &CKDSdkManager::eventCallState, this, &CCallController::slotOnCallState);
    connect(manager, &CKDSdkManager::eventCallPeerConnected, this, &CCallController::slotOnCallPeerConnected);
    connect(manager, &CKDSdkManager::eventCallEnd, this, &CCallController::slotOnCallEnd);
    connect(manager, &CKDSdkManager::eventContent, this, &CCallController::slotOnContent);
    connect(manager, &CKDSdkManager::eventWaitQueue, this, &CCallController::slotOnWaitQueue);
    connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getParticipants_meetingEnded, this,
            &CCallController::slotOnMeetingEnded);
}

CCallController::~CCallController() = default;

// Examples: "1234@srv" with "99" gives "1234*99@srv", and "1234" with "99" gives "1234*99". The
// password goes before the first '@'; an empty password leaves the number as it is.
QString CCallController::composeDialString(const QString &number, const QString &password)
{
    if (password.isEmpty()) {
        return number;
    }
    const QString suffix = QLatin1Char('*') + password;
    const int at = number.indexOf(QLatin1Char('@'));
    if (at < 0) {
        return number + suffix;
    }
    QString dialString = number;
    return dialString.insert(at, suffix);
}

void CCallController::dialOut(const QString &number, const QString &password, bool enableVideo, const QString &peerName)
{
    dialOut(composeDialString(number, password), enableVideo, peerName);
}

void CCallController::dialOut(const QString &dialString, bool enableVideo, const QString &peerName)
{
    // Registration is checked only for a signed-in user; guest dials and dials after a skipped
    // login pass straight on.
    if (loginManager().getLoginStatus() == enums::LoggedIn) {
        kd::engine::KDRegisterInfo info;
        const bool known = sdk().getRegisterInfo(kRegisterTypeVideoService, info);
        if (!known) {
            KD_LOG << "error: failed to getRegisterInfo";
        } else if (info.state != kd::engine::KD_REGISTER_OK) {
            KD_LOG << "error: unregistered, state:" << info.state;
        }
        if (!known || info.state != kd::engine::KD_REGISTER_OK) {
            views::AlertDlg::question(nullptr, tr("Note"),
                                      tr("Not registered to the video service, please try to log in again."),
                                      QMessageBox::Yes, QMessageBox::Yes);
            return;
        }
    }

    KD_LOG << "qstrConfNumber:" << CLogFormat::maskedDialString(dialString) << ", enableVideo:" << enableVideo;
    // A fresh dial is not the answer to a ring, and any earlier request for a password no longer
    // applies.
    m_bRingAnswered = false;
    m_qstrMeetingWantingPassword.clear();
    playSound();
    setAnonymousUserImage();
    m_qstrPeerName = peerName;
    // Forced, so this dial string replaces the last call's number outright.
    setConfNumber(dialString, true);
    setCallStatus(enums::Dialing);
    // If the engine refuses the dial, the call ends at once, which also stops the ringtone started
    // above.
    if (!sdk().dialOut(dialString.toUtf8().constData(), enableVideo)) {
        KD_LOG << "Failed to dialOut and change call status to Ended";
        setCallStatus(enums::Ended);
    }
}

void CCallController::anonymousJoinConf(const QString &serverAddress, const QString &confNumber,
                                        const QString &displayName, const QString &password)
{
    KD_LOG << "serverAddress:" << serverAddress << ", confNumber:" << confNumber << ", displayName:" << displayName;
    // A registration left from a sign-in is dropped first, so the guest registers afresh under the
    // device's serial number.
    if (loginManager().getRegisterInfo().state == kd::engine::KD_REGISTER_OK) {
        unregisterSIPServer();
    }
    QString name = displayName;
    if (CGeneralUtils::isNullOrEmpty(name)) {
        name = CGeneralUtils::getLocalIpAddress();
        KD_LOG << "Get host ip address as display name:" << name;
    }
    const QString user = CUserConfigUtils::getInstance()->getDeviceSn();
    KD_LOG << "sipRegister, username:" << user;
    // No domain and no password; the transport is always TLS for a guest.
    registerSIPServer("", name.toUtf8().constData(), user.toUtf8().constData(), "", "TLS");

    // Example: meeting 5678, password 12 and server host give "5678*12@host".
    QString dialString = confNumber;
    if (!password.isEmpty()) {
        dialString += QLatin1Char('*') + password;
    }
    dialString += QLatin1Char('@') + serverAddress;
    // The guest's server is reached as the saved choice says; otherwise a
    // plain server could be joined only after a sign-in had said so.
    sdk().enableSecure(CUserConfigUtils::getInstance()->isUseHttps());
    // dialOut checks registration only for LoggedIn, so this status lets the guest dial go
    // through; setCallStatus puts it back to NotLogin when the call ends.
    loginManager().setLoginStatus(enums::AnonymousLoggingIn);
    dialOut(dialString, true, QString());
}

void CCallController::whenLoginSkipped()
{
    if (loginManager().getRegisterInfo().state == kd::engine::KD_REGISTER_OK) {
        unregisterSIPServer();
    }
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    const QString transport = config.getTransportProtocol();
    QString screenName = config.getScreenName();
    const QString proxy = config.getProxyServerAddress();
    const QString authUser = config.getAuthenticationUserName();
    const QString authPassword = config.getAuthenticationPassword();

    // With registration enabled, the saved proxy and credentials are used, and the user name
    // stands in for a missing screen name. Otherwise the client registers without authentication,
    // under the device's serial number.
    if (config.isEnableRegistration()) {
        if (screenName.isEmpty()) {
            screenName = authUser;
        }
        registerSIPServer(proxy.toUtf8().constData(), screenName.toUtf8().constData(), authUser.toUtf8().constData(),
                          authPassword.toUtf8().constData(), transport.toUtf8().constData());
        return;
    }
    // Without a saved name, the machine's local IP address is shown as the name.
    if (screenName.isEmpty()) {
        screenName = CGeneralUtils::getLocalIpAddress();
    }
    registerSIPServer("", screenName.toUtf8().constData(), config.getDeviceSn().toUtf8().constData(), "",
                      transport.toUtf8().constData());
}

void CCallController::onCallIncoming(kd::engine::KDCallInfo info)
{
    m_callInfo = info;
    m_bRingAnswered = false;
    m_qstrMeetingWantingPassword.clear();
    // Everything that shows the call's number reads it from here; the last
    // call's number is not this one's.
    const std::string &number = info.conference_number.empty() ? info.peer : info.conference_number;
    // The engine's password, if there is one, is written into the stored dial string, so
    // setConfNumber can split number and password back out of it.
    setConfNumber(composeDialString(QString::fromStdString(number), QString::fromStdString(info.password)), true);
    playSound();
    setCallStatus(enums::ConfIncoming);
}

bool CCallController::acceptCall(bool enableVideo)
{
    KD_LOG << "enable_video:" << enableVideo;
    // The mute choices from the settings apply before the engine answers.
    applyJoinChoices();
    setAnonymousUserImage();
    // The meetings list's join fills the password in; the answer uses it too.
    const QString password = knownMeetingPassword(m_qstrPureConfNumber);
    // Marks the call as answered from a ring; slotOnCallEnd reads this mark to tell a password
    // refused on this answer.
    m_bRingAnswered = true;
    m_qstrMeetingWantingPassword.clear();
    if (password.isEmpty()) {
        return sdk().acceptCall(enableVideo);
    }
    // The engine takes a dial into the ringing meeting as its answer, with
    // the dial's password.
    const QString dialString = composeDialString(m_qstrPureConfNumber, password);
    return sdk().dialOut(dialString.toUtf8().constData(), enableVideo);
}

QString CCallController::knownMeetingPassword(const QString &meetingNumber)
{
    // Only a signed-in user's meeting list is searched. A guest, an empty number or a meeting not
    // in the list gives an empty password, and the call is then answered plainly.
    if (loginManager().getLoginStatus() != enums::LoggedIn || meetingNumber.isEmpty()) {
        return QString();
    }
    for (const ucmconferenceData &meeting : CUCMApiManager::getInstance()->getConferenceList()) {
        // Matched by the meeting's numeric id written as decimal text, against the bare number,
        // which has no password or server part.
        if (QString::number(meeting.numericId) == meetingNumber) {
            return meeting.confPassword;
        }
    }
    return QString();
}

QString CCallController::takeMeetingWantingPassword()
{
    // Read once: later calls return empty until another refusal sets it again.
    const QString number = m_qstrMeetingWantingPassword;
    m_qstrMeetingWantingPassword.clear();
    return number;
}

bool CCallController::declineCall()
{
    return sdk().declineCall();
}

bool CCallController::hangUp()
{
    return sdk().hangUp();
}

void CCallController::setCallStatus(enums::CallStatus status)
{
    KD_LOG << QString::asprintf("CCallController::setCallStatus, from %d to %d", m_callStatus, status);
    m_callStatus = status;
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();

    // Relies on the enum's order: every status from Dialing through Connected counts as in a call.
    const bool inCall = status >= enums::Dialing && status <= enums::Connected;
    if (endsCall(status)) {
        // Cleared so that the next call starts without a mark saying the server ended its meeting.
        m_bMeetingEndedAtServer = false;
        stopSound();
        // The whiteboard token, the server and any request in flight belong to this call; clearing
        // them keeps them from reaching the next one.
        m_acsServer.clear();
        m_acsJsonWebToken.clear();
        stopAcsRequests();
    } else if (status == enums::Connected && m_callTypes == 1) {
        saveCurrentConfNumber2Config();
        stopSound();
    }
    if (inCall) {
        config.setIsConfRunning(true);
        // Another start of the program reads it from the file: no password there.
        const QString runningConfId = withoutPassword(m_qstrConfNumber);
        KD_LOG << "setRunningConfId:" << runningConfId;
        config.setConfId(runningConfId);
    } else {
        config.setIsConfRunning(false);
        config.setConfId(QString());
    }

    // A guest session ends with its call: the login status returns to NotLogin, so the next guest
    // join starts over.
    if (endsCall(status) && loginManager().getLoginStatus() == enums::AnonymousLoggingIn) {
        loginManager().setLoginStatus(enums::NotLogin);
    }
    // A call ended by the far end or the server while content was under way
    // leaves its content state behind; the next call starts without it, or
    // it would start as one that sends the whiteboard, with no window shown.
    if (status == enums::Dialing || status == enums::ConfIncoming) {
        setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
    }
    emit sigCallStatusChanged(status);
}

void CCallController::setContentStreamStatus(int status, const std::string &senderName, uint64_t senderDeviceId)
{
    KD_LOG << "current status:" << m_nContentStreamStatus << ", change to:" << status;
    // Repeats are dropped, so listeners see each change once; previousStatus tells them which
    // transition happened.
    if (status == m_nContentStreamStatus) {
        return;
    }
    structs::CContentStreamInfo info;
    info.previousStatus = m_nContentStreamStatus;
    info.currentStatus = status;
    info.senderName = senderName;
    info.senderDeviceId = senderDeviceId;
    m_nContentStreamStatus = status;
    // Kept so the same state can be announced again once a whiteboard token arrives.
    m_contentStreamInfo = info;
    emit sigContentStreamStatusChanged(info);
}

void CCallController::setContentSourceInfo(const kd::engine::KDContentSourceInfo &info)
{
    m_contentSourceInfo = info;
}

bool CCallController::setLocalVideoWindow(WId id)
{
    KD_LOG << "id:" << id;
    return sdk().setLocalVideoWindow(id);
}

bool CCallController::setRemoteVideoWindow(WId id)
{
    KD_LOG << "id:" << id;
    return sdk().setRemoteVideoWindow(id);
}

bool CCallController::setRemoteContentWindow(WId id)
{
    KD_LOG << "id:" << id;
    return sdk().setRemoteContentWindow(id);
}

bool CCallController::enableCamera(bool enable)
{
    return sdk().enableCamera(enable);
}

bool CCallController::enableMic(bool enable)
{
    return sdk().enableMic(enable);
}

// The settings say what to disable and the engine is told what to enable, hence the negation.
void CCallController::applyJoinChoices()
{
    const CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    enableMic(!config.isDisableMicOnJoinConf());
    enableCamera(!config.isDisableCameraOnJoinConf());
}

bool CCallController::isCameraEnabled()
{
    return sdk().cameraEnabled();
}

bool CCallController::isMicEnabled()
{
    return sdk().micEnabled();
}

bool CCallController::repaintVideo()
{
    return sdk().repaintVideo();
}

QString CCallController::withoutPassword(const QString &dialString)
{
    // Examples: "1234*99@srv" gives "1234@srv" and "1234*99" gives "1234". Only an '@' after the
    // '*' is kept.
    const int star = dialString.indexOf(QLatin1Char('*'));
    if (star < 0) {
        return dialString;
    }
    const int at = dialString.indexOf(QLatin1Char('@'), star);
    return dialString.left(star) + (at < 0 ? QString() : dialString.mid(at));
}

QString CCallController::getPeerNameOrConfNumber() const
{
    return m_qstrPeerName.isEmpty() ? m_qstrConfNumber : m_qstrPeerName;
}

bool CCallController::registerSIPServer(const char *domain, const char *displayName, const char *userName,
                                        const char *password, const char *transport)
{
    // The password is not logged.
    KD_LOG << "domain:" << domain << ", displayName:" << QString::fromUtf8(displayName) << ", userName:" << userName
           << ", transport:" << transport;
    return sdk().registerSIPServer(domain, displayName, userName, password, transport);
}

bool CCallController::unregisterSIPServer()
{
    KD_LOG << "unregister";
    return sdk().unregisterSIPServer();
}

void CCallController::playSound()
{
    // Any sound still playing is stopped before the ringtone file is set and played.
    stopSound();
    sdk().setAudioFile(getRingtonePath());
    sdk().startAudioPlay(kAudioPlayRingtone);
    KD_LOG << "done";
}

void CCallController::stopSound()
{
    if (sdk().isAudioPlaying()) {
        sdk().stopAudioPlay();
    }
}

void CCallController::setAnonymousUserImage()
{
    // A signed-in user gets the account's picture; anyone else gets the bundled default avatar on
    // the default background.
    if (loginManager().getLoginStatus() == enums::LoggedIn) {
        setLoggedInUserImage();
        return;
    }
    sdk().setUserImage(getDefaultBackgroundPath().toUtf8().constData(),
                       getDefaultUserAvatarPath().toUtf8().constData());
}

void CCallController::setLoggedInUserImage()
{
    const bool downloaded = loginManager().isAvatarDownloaded();
    KD_LOG << "AvatarDownloadedOk:" << downloaded;
    // The downloaded head picture is used only once the login manager reports it downloaded;
    // otherwise the bundled default is used.
    const QString image = downloaded ? CUserConfigUtils::getInstance()->getHeadPicPath() : getDefaultUserAvatarPath();
    sdk().setUserImage(getDefaultBackgroundPath().toUtf8().constData(), image.toUtf8().constData());
}

QString CCallController::getDefaultBackgroundPath()
{
    // Computed on the first call and reused after that.
    static const QString path = appFile("resources/images/background.jpg");
    return path;
}

QString CCallController::getDefaultUserAvatarPath()
{
    static const QString path = appFile("resources/images/default_user_header.jpg");
    return path;
}

QString CCallController::getRingtonePath()
{
    static const QString path = appFile("resources/sounds/ringtone.wav");
    return path;
}

void CCallController::slotOnCallConnected(kd::engine::KDCallInfo info)
{
    // Whatever kind of call this is, it no longer rings.
    stopSound();
    takeConnectedCall(info);

    // svcCallType 2 sets m_callTypes to 3 without a Connected status. svcCallType 1 sets 2, and
    // any other value sets 1; both of those set Connected.
    if (info.svcCallType == 2) {
        m_callTypes = 3;
    } else if (info.svcCallType == 1) {
        m_callTypes = 2;
        setCallStatus(enums::Connected);
    } else {
        m_callTypes = 1;
        setCallStatus(enums::Connected);
    }
    KD_LOG << "set m_callTypes:" << m_callTypes;
    // Runs for every kind of call; without a signed-in account, it stops again at once.
    startAcsRequests();
}

void CCallController::slotOnCallPeerConnected(kd::engine::KDCallInfo info)
{
    stopSound();
    m_callTypes = 1;
    KD_LOG << "set m_callTypes:" << m_callTypes;
    takeConnectedCall(info);
    setCallStatus(enums::Connected);
}

void CCallController::takeConnectedCall(const kd::engine::KDCallInfo &info)
{
    // Clears the ring-answered mark: once connected, a later end is no longer a refused join.
    m_callInfo = info;
    m_bRingAnswered = false;
    // The engine's number may carry the server part: the password goes
    // before it, as in a dial string, so that the dialled one is recognised.
    const QString number =
        composeDialString(QString::fromStdString(info.conference_number), QString::fromStdString(info.password));
    // Not forced: the dial string of this call, with its server part,
    // outlives the engine's shorter number.
    setConfNumber(number, false);
    // A new connection starts with no content shown.
    setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
}

void CCallController::slotOnCallState(kd::engine::KDCallInfo info)
{
    m_callInfo = info;
    emit sigCallStateChanged();
}

void CCallController::slotOnCallEnd(kd::engine::KDCallInfo callInfo)
{
    // Read before setCallStatus(Ended) below, which resets the flag.
    const bool meetingEnded = m_bMeetingEndedAtServer;
    // A meeting that refused the password (none given, or a wrong or stale
    // one) on a join or an answer asks the user for it, as the join dialog
    // does; the call itself is over. The meeting is one the user tried: the
    // history keeps it, without the password.
    const bool joining = m_bRingAnswered || m_callStatus == enums::Dialing;
    const bool passwordRefused =
        callInfo.err.type == errors::kServerType && (callInfo.err.code == server::kMeetingPasswordRequired ||
                                                     callInfo.err.code == server::kWrongMeetingRoomPassword);
    m_qstrMeetingWantingPassword.clear();
    if (joining && passwordRefused) {
        // Examples: an answered ring to meeting 5678 that is refused keeps "5678", while a refused
        // dial of "5678*11@srv" keeps "5678@srv".
        m_qstrMeetingWantingPassword = m_bRingAnswered ? m_qstrPureConfNumber : withoutPassword(m_qstrConfNumber);
        // The history entry is stripped of the password too.
        saveCurrentConfNumber2Config();
    }
    m_bRingAnswered = false;
    setCallStatus(enums::Ended);
    // An engine that learnt it too gives its own reason, and the user hears
    // that one: one message for one end.
    if (meetingEnded && callInfo.err.code == 0) {
        emit sigCallEndedWithMeeting();
    }
}

void CCallController::slotOnMeetingEnded(const QString &meetingNumber, int errorCode, const QString &errorInfo)
{
    // A late answer about a call that has ended, or about another meeting,
    // ends nothing.
    if (m_callStatus != enums::Connected || CUCMApiManager::meetingNumberOf(m_qstrConfNumber) != meetingNumber) {
        KD_LOG << "not the meeting of this call, code:" << errorCode;
        return;
    }
    // The server may report the end more than once; only the first report hangs up.
    if (m_bMeetingEndedAtServer) {
        return;
    }
    KD_LOG << "the server says the meeting is over, code:" << errorCode << errorInfo.arg(errorCode);
    // slotOnCallEnd reads this flag to decide whether to announce the meeting's end.
    m_bMeetingEndedAtServer = true;
    hangUp();
}

void CCallController::slotOnContent(kd::engine::KDContentInfo contentInfo)
{
    KD_LOG << "enabled:" << contentInfo.enabled;
    if (!contentInfo.enabled) {
        setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
        return;
    }
    // A dir of 0 is taken as sending from here; any other value means receiving.
    const bool receiving = contentInfo.dir != 0;
    int status = enums::ContentStreamStatus_None;
    if (contentInfo.type == kd::engine::KD_STREAM_CONTENT) {
        status = receiving ? enums::ContentStreamStatus_ReceivingContentStarted
                           : enums::ContentStreamStatus_SendingContentStarted;
    } else if (contentInfo.type == kd::engine::KD_STREAM_WHITEBOARD) {
        status = receiving ? enums::ContentStreamStatus_ReceivingWhiteBoardStarted
                           : enums::ContentStreamStatus_SendingWhiteBoardStarted;
    } else {
        // Any other stream type leaves the content state as it was.
        return;
    }
    setContentStreamStatus(status, contentInfo.senderName, contentInfo.senderDeviceId);
}

void CCallController::slotOnWaitQueue(int queueSize)
{
    KD_LOG << "queueSize:" << queueSize;
    emit sigWaitQueue(queueSize);
}

void CCallController::slotOnWhiteBoardIndication(kd::engine::KDWhiteBoardInfo info)
{
    KD_LOG << "WhiteBoardIndication authServer:" << QString::fromStdString(info.authServer)
           << ",server:" << QString::fromStdString(info.server);
    // The whiteboard's servers are stored, and a new round of token requests starts, which also
    // clears the failure logged before.
    m_whiteBoardInfo = info;
    startAcsRequests();
}

void CCallController::setConfNumber(const QString &number, bool forced)
{
    KD_LOG << "number:" << CLogFormat::maskedDialString(number);
    // Unforced, a number replaces the stored one only if it is not a prefix of it. With
    // "5678*1@srv" stored, the engine's "5678*1" leaves it as it is.
    if (forced || !m_qstrConfNumber.startsWith(number)) {
        m_qstrConfNumber = number;
    }
    // The split uses the given number even when that number was not stored. Examples:
    // "5678*12@srv" gives 5678 and password 12, "5678@srv" gives 5678 with no password, and in
    // "5678*12" the password runs to the end.
    const int star = number.indexOf(QLatin1Char('*'));
    int at = number.lastIndexOf(QLatin1Char('@'));
    if (star < 0) {
        m_qstrPureConfNumber = at < 0 ? number : number.left(at);
        m_qstrConfPassword.clear();
    } else {
        if (at < star) {
            at = number.size();
        }
        m_qstrPureConfNumber = number.left(star);
        m_qstrConfPassword = number.mid(star + 1, at - star - 1);
    }
    emit sigConfNumberChanged(m_qstrConfNumber);
}

void CCallController::saveCurrentConfNumber2Config()
{
    // The history is shown to whoever uses this account on this machine: a
    // meeting password does not belong there.
    const QString entry = withoutPassword(m_qstrConfNumber);
    KD_LOG << "Save conf number to history list: {0}" << entry;
    // Empty entries and entries containing "unknown" are not kept.
    if (entry.trimmed().isEmpty() || entry.contains(QLatin1String("unknown"))) {
        return;
    }
    CUserConfigUtils &config = *CUserConfigUtils::getInstance();
    QStringList history = config.getConfIds();
    // Moved to the front without duplicates and cut to kConfNumberHistorySize entries, dropping
    // the oldest.
    history.removeAll(entry);
    history.prepend(entry);
    while (history.size() > kConfNumberHistorySize) {
        history.removeLast();
    }
    config.setConfIds(history);
}

QString CCallController::acsScheme() const
{
    // The scheme follows the saved HTTPS choice.
    return CUserConfigUtils::getInstance()->isUseHttps() ? QStringLiteral("https://") : QStringLiteral("http://");
}

void CCallController::startAcsRequests()
{
    // Each call logs its own first failure.
    m_qstrAcsFailureLogged.clear();
    // A request that cannot be sent (no signed-in account) stops the whole round, timer included.
    if (!sendAcsRequest()) {
        stopAcsRequests();
        return;
    }
    // The timer is made on first use and kept; start() re-arms it for a full interval.
    if (!m_pAcsTimer) {
        m_pAcsTimer = std::make_unique<QTimer>();
        connect(m_pAcsTimer.get(), &QTimer::timeout, this, &CCallController::onSlotRequestAcsInfoTimeout);
    }
    KD_LOG << "Start ACS TIMER";
    m_pAcsTimer->start(kAcsRequestIntervalMs);
}

void CCallController::stopAcsRequests()
{
    if (m_pAcsTimer && m_pAcsTimer->isActive()) {
        m_pAcsTimer->stop();
    }
    // A late answer must not bring back the token of a call that has ended.
    dropAcsRequest();
}

void CCallController::dropAcsRequest()
{
    // Gone, it takes a request still waiting for its turn with it.
    m_pAcsTurn.reset();
    // Cleared before the abort: the finished signal from the abort then finds a different pointer,
    // and its handler only schedules the deletion.
    if (QNetworkReply *reply = m_pAcsReply.data()) {
        m_pAcsReply.clear();
        reply->abort();
    }
}

void CCallController::onSlotRequestAcsInfoTimeout()
{
    // Each tick asks again until an answer arrives or no account is signed in.
    if (!sendAcsRequest()) {
        stopAcsRequests();
    }
}

bool CCallController::sendAcsRequest()
{
    // The token is the signed-in account's and goes only to the server that
    // issued it: a guest, or an account signed out since, has none to send.
    const CLoginManager &login = loginManager();
    const QString token = login.getLoginToken();
    if (token.isEmpty()) {
        KD_LOG << "No signed-in account, so no whiteboard token is asked for";
        return false;
    }
    // The query names the meeting by its bare number and names this device.
    const QUrlQuery meeting{{QStringLiteral("confNumericId"), CUCMApiManager::meetingNumberOf(m_qstrConfNumber)},
                            {QStringLiteral("deviceId"), QString::number(login.getLoginUserInfo().deviceId)}};
    const QUrl address = CUCMApiManager::restUrl(login.getServerUrl(), {QStringLiteral("acsToken")}, token, meeting);
    QNetworkRequest request(address);
    // Verified against the program's trusted certificates.
    request.setSslConfiguration(CTrustedCertificates::sslConfiguration());

    // Only the newest request counts; an older one still under way is dropped.
    dropAcsRequest();
    m_acsCertificateProblems.clear();
    KD_LOG << "requestAcsInfo:" << CLogFormat::maskedUrl(address);
    // The sslErrors connection uses the turn object as its context, so resetting the turn also
    // disconnects it.
    m_pAcsTurn = std::make_unique<QObject>();
    QObject *turn = m_pAcsTurn.get();
    // In its turn with the other requests to the server, on their connection.
    helpers::CNetworkLine::instance().take(
        address, turn, kAcsRequestIntervalMs, [this, request, turn](QNetworkAccessManager &manager) {
            QNetworkReply *reply = manager.get(request);
            m_pAcsReply = reply;
            // A few fields: anything much larger is not the meeting's service.
            helpers::CReplyLimit::bound(reply, 1024 * 1024);
            connect(reply, &QNetworkReply::sslErrors, turn,
                    [this, reply](const QList<QSslError> &errors) { onAcsSslErrors(reply, errors); });
            // The finished connection uses this controller as its context, so a dropped reply
            // still reaches the handler and is deleted.
            connect(reply, &QNetworkReply::finished, this, [this, reply] { onSlotAcsInfoReplyFinished(reply); });
            return reply;
        });
    return true;
}

void CCallController::onAcsSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    // Collected for the failure line; the reply then ends with a handshake
    // error, since nothing here accepts a certificate that does not verify.
    if (reply != m_pAcsReply.data()) {
        // Problems reported for a reply that has been replaced are ignored.
        return;
    }
    for (const QSslError &error : errors) {
        m_acsCertificateProblems << error.errorString();
    }
}

void CCallController::logAcsFailure(QNetworkReply *reply)
{
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The key is the error code and the HTTP status, such as "<code>/403"; when there is no
    // status, the part after '/' is empty.
    const QString failure = QString::number(reply->error()) + QLatin1Char('/') + statusCode.toString();
    // Asked again every few seconds, a refusal would otherwise fill the log.
    if (failure == m_qstrAcsFailureLogged) {
        return;
    }
    m_qstrAcsFailureLogged = failure;
    if (statusCode.isValid()) {
        KD_LOG << "status code=" << statusCode.toInt();
    }
    const QVariant reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute);
    if (reason.isValid()) {
        KD_LOG << "reason=" << reason.toString();
    }
    // The error text can hold the whole address, token and all: not logged.
    KD_LOG << "Failed: error" << reply->error() << ", HTTP status" << statusCode.toInt()
           << ", address:" << CLogFormat::maskedUrl(reply->url())
           << (m_acsCertificateProblems.isEmpty()
                   ? QString()
                   : QStringLiteral(", certificate: ") + m_acsCertificateProblems.join(QStringLiteral("; ")));
}

void CCallController::onSlotAcsInfoReplyFinished(QNetworkReply *reply)
{
    // Deleted whatever it turns out to be, stale replies included.
    reply->deleteLater();
    if (reply != m_pAcsReply.data()) {
        return;
    }
    m_pAcsReply.clear();
    // This request is settled, and its turn goes with it.
    m_pAcsTurn.reset();

    // A failure leaves the timer running, so the token is asked for again.
    if (reply->error() != QNetworkReply::NoError) {
        logAcsFailure(reply);
        return;
    }
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusCode.isValid()) {
        KD_LOG << "status code=" << statusCode.toInt();
    }
    const QVariant reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute);
    if (reason.isValid()) {
        KD_LOG << "reason=" << reason.toString();
    }

    const QByteArray body = reply->readAll();
    KD_LOG << "ACS request contents:" << body.size() << "bytes";
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not JSON leaves the token and server as they were, and the timer keeps
    // asking.
    if (document.isNull()) {
        KD_LOG << "done";
        return;
    }
    const QJsonObject object = document.object();
    m_acsJsonWebToken = object.value(QStringLiteral("acsJsonWebToken")).toString();
    KD_LOG << "m_acsJsonWebToken:" << CLogFormat::masked(m_acsJsonWebToken);
    const CLoginManager &login = loginManager();
    // The meeting server's internal or external edge address is chosen by how the client
    // registered.
    const QString hostKey =
        login.getRegisterInfo().useInternalServer ? QStringLiteral("internalEdgeIp") : QStringLiteral("externalEdgeIp");
    const QString host = object.value(hostKey).toString();
    m_acsServer = acsScheme() + host + QLatin1Char(':') + QString::number(login.getPort());
    KD_LOG << "ACS request contents m_acsServer:" << m_acsServer;

    // A whiteboard that is already showing is announced again with its status unchanged, so it can
    // pick up the new token and server.
    if (m_nContentStreamStatus == enums::ContentStreamStatus_ReceivingWhiteBoardStarted ||
        m_nContentStreamStatus == enums::ContentStreamStatus_SendingWhiteBoardStarted) {
        structs::CContentStreamInfo info = m_contentStreamInfo;
        info.previousStatus = m_nContentStreamStatus;
        info.currentStatus = m_nContentStreamStatus;
        emit sigContentStreamStatusChanged(info);
    }
    // One good answer ends the periodic requests until the next connection or whiteboard
    // indication starts them again.
    if (m_pAcsTimer && m_pAcsTimer->isActive()) {
        m_pAcsTimer->stop();
    }
    KD_LOG << "done";
}

} // namespace models
} // namespace kd_app
