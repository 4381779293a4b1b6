/*
 * Runs the account session against the engine through CKDSdkManager, as a single static object
 * that lives until exit. login checks the current state and the inputs, records the attempt and
 * hands the slow engine calls to runLoginWorker on a pool thread. The engine then reports success
 * through eventLoginSucceed, and onLoginSucceed saves the server, user and password to the user
 * configuration. Every status change goes through setLoginStatus, which on failure or logout also
 * clears the token and register info. updateLoginToken renews the token, and when a refusal comes
 * during a call, the logout waits until onCallStatusChanged sees the call end.
 * initKDSdkManagerInstance has to run before initConnections, which finishes with initSdk.
 */
#include "models/cloginmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent>

#include "helpers/cappconfigutils.h"
#include "helpers/cappversion.h"
#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "helpers/cnetworkline.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/cservername.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace models {

using helpers::CGeneralUtils;
using helpers::CLogFormat;
using helpers::CUserConfigUtils;

namespace {

// Shown until a real avatar has been downloaded: the skip image for an anonymous session, the
// default one otherwise.
const QString g_qstrDefaultAvatar = QStringLiteral(":/resources/images/home-window/default_logged_in_user_avatar.png");
const QString g_qstrSkipAvatar = QStringLiteral(":/resources/images/home-window/skip_logged_in_user_avatar.png");

// The key under which the engine enciphers the stored password.
const char *const kPasswordKey = "MR590372";
// Cipher type used both by storePassword and by getConfigPassword; the two must agree or a stored
// password can no longer be read back.
const int kStoredPasswordCipher = 2;
// 2048 kbps, which is the 2 Mbps that the configuration's Bw2m flag records.
const int kDefaultBandwidthKbps = 2048;
const int kEngineLogLevel = 1;

// Both helpers dereference the singletons without a check, so sdk() is only usable after
// CKDSdkManager::initInstance.
CUserConfigUtils &userConfig()
{
    return *CUserConfigUtils::getInstance();
}

CKDSdkManager &sdk()
{
    return *CKDSdkManager::getInstance();
}

// Returns a temporary; callers use constData() inside a single call expression, and the temporary
// lives until that expression ends.
QByteArray userFolderLocal8Bit()
{
    return CUserConfigUtils::getUserConfigPath().toLocal8Bit();
}

} // namespace

// Built during static initialisation, before main, and kept until exit.
static CLoginManager g_loginManager;

// Registers the enums by their qualified names so they can travel through queued signal
// connections.
CLoginManager::CLoginManager()
{
    qRegisterMetaType<enums::LoginStatus>("kd_app::enums::LoginStatus");
    qRegisterMetaType<enums::LoginProgress>("kd_app::enums::LoginProgress");
}

CLoginManager::~CLoginManager() = default;

CLoginManager &CLoginManager::getInstance()
{
    return g_loginManager;
}

const char *CLoginManager::domainSuffix()
{
    return CServerName::domainSuffix();
}

// The instance is created before sdk() is first dereferenced, and logging is configured before
// initialize, so the engine's start-up is logged too.
void CLoginManager::initKDSdkManagerInstance()
{
    CKDSdkManager::initInstance();
    CUserConfigUtils &config = userConfig();
    sdk().setLog(kEngineLogLevel, userFolderLocal8Bit().constData(), config.getEngineLogPrefix(),
                 static_cast<unsigned>(config.getEngineLogMaxSize()));
    sdk().enableLog(true);
    KD_LOG << "done";
}

// Ends with initSdk, so it must come after initKDSdkManagerInstance, which creates the engine
// manager.
void CLoginManager::initConnections()
{
    CKDSdkManager *manager = CKDSdkManager::getInstance();
    connect(manager, &CKDSdkManager::eventWarn, this, &CLoginManager::onWarn);
    connect(manager, &CKDSdkManager::eventLoginSucceed, this, &CLoginManager::onLoginSucceed);
    connect(manager, &CKDSdkManager::eventRegisterInfo, this, &CLoginManager::onRegisterInfo);
    connect(manager, &CKDSdkManager::eventDownloadUserImageComplete, this, &CLoginManager::onDownloadUserImageComplete);
    connect(&CCallController::getInstance(), &CCallController::sigCallStatusChanged, this,
            &CLoginManager::onCallStatusChanged);
    initSdk();
}

void CLoginManager::initSdk()
{
    CUserConfigUtils &config = userConfig();
    sdk().initialize(userFolderLocal8Bit().constData(), config.getEngineConfigName());
    sdk().enablePreview(false);
    sdk().setRootCA(QFile::encodeName(CTrustedCertificates::rootCaPath()).constData());
    sdk().enableWhiteBoard(true);

    // Only the first run applies 2048 kbps: after that the flag stays true and a bandwidth chosen
    // later is left alone.
    const unsigned bandwidth = sdk().getBandwidth();
    const bool isLineRate2M = config.isSetBw2m();
    KD_LOG << "Current line rate:" << bandwidth << ", isLineRate2M:" << isLineRate2M;
    if (!isLineRate2M) {
        sdk().setBandwidth(kDefaultBandwidthKbps);
        config.setBw2m(true);
        KD_LOG << "setLineRate2M done";
    }

    // Held in a named array so its data stays valid for the whole setUserAgent call.
    const QByteArray company = helpers::CAppConfigUtils::instance().getUserAgentCompanyName().toUtf8();
    sdk().setUserAgent(company.constData(), helpers::kAppVersion);
    KD_LOG << "done";
}

// Returns true only once the worker has been started; the outcome of the sign-in comes later
// through the login status.
bool CLoginManager::login(const QString &server, bool https, int port, const QString &userName, const QString &password)
{
    KD_LOG << "userName:" << userName << ", port:" << port << ", serverAddress:" << server;
    // A new attempt can start only from NotLogin or LoginFailed; for example, a second call made
    // while LoggingIn returns false and changes nothing.
    if (m_loginStatus != enums::NotLogin && m_loginStatus != enums::LoginFailed) {
        KD_LOG << QString::asprintf("Can not login for m_loginStatus: %d", m_loginStatus);
        return false;
    }
    if (CGeneralUtils::isNullOrEmpty(userName) || CGeneralUtils::isNullOrEmpty(password) ||
        CGeneralUtils::isNullOrEmpty(server)) {
        return false;
    }
    // Signed in there, the client could not reach the server's lists.
    if (!CServerName::isUsable(server)) {
        KD_LOG << "Can not login: no server address:" << server;
        return false;
    }

    // Saved before the worker starts, because onLoginSucceed writes these members to the
    // configuration once the engine confirms the sign-in.
    m_qstrServerAddress = server;
    m_qstrSdkServerAddress = CServerName::forEngine(server);
    m_qstrPassword = password;
    m_bHttps = https;
    m_nPort = port;
    m_bAvatarDownloaded = false;

    setLoginStatus(enums::LoggingIn);
    KD_LOG << "Begin to login in a new thread";
    sdk().enableSecure(https);
    // This sign-in's own https choice decides the default port: the saved one
    // belongs to the previous sign-in and is replaced only when this one succeeds.
    const unsigned workerPort = port != 0 ? static_cast<unsigned>(port) : (https ? 443u : 80u);
    const QString sdkServer = m_qstrSdkServerAddress;
    // The lists come once the engine has signed in; their connection is
    // made meanwhile.
    helpers::CNetworkLine::instance().open(CServerName::url(https, sdkServer, int(workerPort)));
    // The worker gets its inputs by value rather than reading the members, which the graphical
    // thread may change in the meantime; this stays valid because it is the static object.
    QtConcurrent::run(QThreadPool::globalInstance(), [this, sdkServer, workerPort, userName, password] {
        runLoginWorker(sdkServer, workerPort, userName, password);
    });
    return true;
}

// Runs on a pool thread. If getFeature fails, it returns without calling avlogin and without
// changing the status.
void CLoginManager::runLoginWorker(const QString &sdkServer, unsigned port, const QString &userName,
                                   const QString &password)
{
    const QByteArray server = sdkServer.toUtf8();
    kd::engine::AVFeature feature;
    if (!sdk().getFeature(server.constData(), port, feature)) {
        return;
    }
    // The feature is written through a queued call, so m_serverFeature changes on this object's
    // thread and never on the pool thread.
    QMetaObject::invokeMethod(
        this, [this, feature] { m_serverFeature = feature; }, Qt::QueuedConnection);

    const int cipher = feature.passwordEncryptionWithAES ? 1 : 0;
    const std::string enciphered = sdk().encryptPassword(cipher, password.toUtf8().constData());
    sdk().avlogin(server.constData(), port, userName.toUtf8().constData(), enciphered.c_str());
    KD_LOG << "exec login";
}

// Reached both for a first sign-in and later while already signed in. The avatar refresh and the
// password-change check apply only when the status is LoggingIn.
void CLoginManager::onLoginSucceed(kd::engine::KDUserInfo user)
{
    KD_LOG << "userId:" << user.userId;
    m_userInfo = user;

    if (m_loginStatus == enums::LoggingIn) {
        KD_LOG << "Login succeed and should download avatar";
        const QString avatar = avatarFilePath();
        // The old avatar is removed first because QFile::copy in onDownloadUserImageComplete does
        // not overwrite an existing file.
        if (QFileInfo(avatar).isFile()) {
            if (QFile::remove(avatar)) {
                KD_LOG << "avatar file is removed";
            } else {
                KD_LOG << "Failed to remove avatar file";
            }
        } else {
            KD_LOG << "avatar file is not existed";
        }
        downloadLoginUserAvatar();
    }

    enums::LoginStatus newStatus = enums::LoggedIn;
    if (user.passwordChangeRequired && m_loginStatus == enums::LoggingIn) {
        KD_LOG << "Need to change password";
        newStatus = enums::NeedChangePassword;
        setLoginProgress(enums::ChangePassword);
    }

    CUserConfigUtils &config = userConfig();
    config.setIp(m_qstrServerAddress);
    config.setUseHttps(m_bHttps);
    // A port of 0 means the https default, so a port saved earlier is kept.
    if (m_nPort != 0) {
        config.setPort(m_nPort);
    }
    const QString userName = QString::fromStdString(user.username);
    KD_LOG << "loginStatus:" << newStatus << ", username:" << userName;
    config.setUser(userName);
    storePassword();

    KD_LOG << "Login successfully, set m_loginStatus to:" << m_loginStatus;
    // Read before setLoginStatus, which returns early when the status is unchanged; in that case
    // the token-change signal is sent below instead.
    const bool signedInAlready = m_loginStatus == enums::LoggedIn;
    setLoginStatus(newStatus);
    setDisplayName(QString::fromStdString(user.displayName));
    // Signed in already, the status stays; the token has changed.
    if (signedInAlready) {
        emit sigLoginTokenChanged();
    }
}

// Enciphered with the fixed cipher type and key, and stored as Latin-1 text; getConfigPassword
// reverses both steps.
void CLoginManager::storePassword()
{
    CUserConfigUtils &config = userConfig();
    // Without "remember me" the password lives only in memory; an older
    // remembered one must not outlive that choice.
    if (!config.getRememberMe() || m_qstrPassword.isEmpty()) {
        config.setPassword(QString());
        return;
    }
    const QByteArray plain = m_qstrPassword.toUtf8();
    const std::string enciphered = sdk().encryptPassword(kStoredPasswordCipher, plain.constData(), kPasswordKey);
    config.setPassword(QString::fromLatin1(enciphered.c_str()));
}

void CLoginManager::logout()
{
    // Only a LoggedIn session is ended in the engine, but the status becomes NotLogin in every
    // case.
    if (hasAccount()) {
        sdk().avlogout();
    }
    setLoginStatus(enums::NotLogin);
}

// Returns true once login has been called, even when login itself declines, for example because an
// attempt is already running.
bool CLoginManager::tryAutoLogin(bool force)
{
    CUserConfigUtils &config = userConfig();
    const QString server = config.getIp();
    const QString user = config.getUser();
    const QString password = getConfigPassword();
    if (server.isEmpty() || user.isEmpty() || password.isEmpty()) {
        KD_LOG << "empty login info";
        KD_LOG << "Can not login";
        return false;
    }
    const bool autoLogin = config.getRememberMe();
    KD_LOG << "getIsAutoLogin:" << autoLogin << ", bForceLogin:" << force;
    if (!autoLogin && !force) {
        KD_LOG << "Can not login";
        return false;
    }
    // An empty or zero saved port reaches login as 0, and login then picks 443 or 80.
    login(server, config.isUseHttps(), config.getPort(), user, password);
    return true;
}

bool CLoginManager::hasValidConfigLoginInfo()
{
    CUserConfigUtils &config = userConfig();
    const QString server = config.getIp();
    const QString user = config.getUser();
    if (!server.isEmpty() && !user.isEmpty() && !getConfigPassword().isEmpty()) {
        return true;
    }
    KD_LOG << "Can not auto login, UserName:" << user << ", ServerAddress:" << server << ", invalid password";
    return false;
}

// Returns an empty string when nothing is stored, without calling the engine.
QString CLoginManager::getConfigPassword()
{
    const QString stored = userConfig().getPassword();
    if (CGeneralUtils::isNullOrEmpty(stored)) {
        return QString();
    }
    const QByteArray cipherText = stored.toLatin1();
    // The password was enciphered from its UTF-8 bytes; read it back the same way.
    return QString::fromStdString(
        sdk().descryptPassword(kStoredPasswordCipher, cipherText.constData(), kPasswordKey, ""));
}

// On success the new token and display name replace the old ones. On failure nothing more happens
// unless logoutOnFailure is set.
void CLoginManager::updateLoginToken(bool logoutOnFailure, const QString &reason)
{
    if (!hasAccount()) {
        KD_LOG << "Can't update login token for not login.";
        return;
    }
    KD_LOG << "Update login token.";
    kd::engine::KDUserInfo user;
    if (sdk().getUserInfo(user)) {
        m_userInfo = user;
        KD_LOG << "Updated token:" << CLogFormat::masked(QString::fromStdString(user.token)) << ", displayName"
               << QString::fromStdString(user.displayName);
        setDisplayName(QString::fromStdString(user.displayName));
        emit sigLoginTokenChanged();
        return;
    }
    KD_LOG << "Failed to update login token";
    if (!logoutOnFailure) {
        return;
    }
    const enums::CallStatus callStatus = CCallController::getInstance().getCallStatus();
    // Depends on the enum order: every status from Reserved2 through Connected, both included,
    // counts as being in a call.
    const bool inCall = callStatus >= enums::Reserved2 && callStatus <= enums::Connected;
    if (inCall) {
        // The call goes on; the session is judged again once it ends.
        KD_LOG << "Failed to update token in a call";
        m_bRefusedInCall = true;
        m_qstrRefusedInCallReason = reason;
        return;
    }
    KD_LOG << "Failed to update token and logout, reason:" << reason;
    // The engine forgets the refused token too: kept, it would go with
    // whatever it sends for nobody's account, a guest's join included, and
    // have it refused in turn.
    logout();
    emit sigSessionEnded(reason);
}

// Acts only when a refusal was held back and the call has reached Idle or Ended; the flag is
// cleared first, so the check runs once.
void CLoginManager::onCallStatusChanged(enums::CallStatus status)
{
    if (!m_bRefusedInCall || (status != enums::Idle && status != enums::Ended)) {
        return;
    }
    m_bRefusedInCall = false;
    KD_LOG << "the call ended: the session refused during it is judged again";
    updateLoginToken(true, m_qstrRefusedInCallReason);
}

void CLoginManager::onLoggingInFailed(bool logoutFirst)
{
    KD_LOG << QString::asprintf("CLoginManager::onLoggingInFailed: %d", logoutFirst);
    if (logoutFirst) {
        // Asked for by the caller when the engine may still hold a half-made session.
        sdk().avlogout();
    }
    // A join link waiting for this sign-in stays: the window manager keeps
    // it for the user's own sign-in, for a while.
    setLoginStatus(enums::LoginFailed);
}

// Setting the same status again does nothing. The configuration and the members are updated before
// the signals, so receivers read the new status.
void CLoginManager::setLoginStatus(enums::LoginStatus status)
{
    if (status == m_loginStatus) {
        return;
    }
    const enums::LoginStatus old = m_loginStatus;
    KD_LOG << "Change login status from" << old << "to" << status;
    if (status == enums::LoggingIn || status == enums::NotLogin) {
        m_bAvatarDownloaded = false;
    }
    if (status == enums::LoginFailed || status == enums::NotLogin) {
        m_bRefusedInCall = false;
        KD_LOG << "Clear register info";
        m_prevRegisterInfo = m_registerInfo;
        m_registerInfo.clear();
        // The account's credentials end with its session: nothing sent later
        // (a guest's call included) may carry them.
        m_userInfo.token.clear();
        m_userInfo.deviceId = 0;
        // An anonymous attempt sends progress back to JoinConf; every other status sends it back
        // to Login.
        setLoginProgress(old == enums::AnonymousLoggingIn ? enums::JoinConf : enums::Login);
    }
    userConfig().setLoginStatus(status);
    m_prevLoginStatus = old;
    m_loginStatus = status;
    // The token is there from now on. What is read with it (the meetings
    // list first) is asked before the windows change: the server answers
    // while the home window is built and shown.
    if (status == enums::LoggedIn) {
        emit sigLoginTokenChanged();
    }
    KD_LOG << "emit loginStatusChanged";
    emit loginStatusChanged(status);
}

void CLoginManager::setLoginProgress(enums::LoginProgress progress)
{
    KD_LOG << "progress:" << progress;
    m_loginProgress = progress;
    emit loginProgressChanged(progress);
}

void CLoginManager::setDisplayName(const QString &displayName)
{
    KD_LOG << "CLoginManager::setDisplayName:" << displayName;
    m_qstrDisplayName = displayName;
    emit sigDisplayNameChanged();
}

bool CLoginManager::isRegisteredToServer(const kd::engine::KDRegisterInfo &info)
{
    // Both the OK state and at least one non-empty server name are needed to count as registered.
    return info.state == kd::engine::KD_REGISTER_OK && !(info.externalServer.empty() && info.internalServer.empty());
}

void CLoginManager::setPassword(const QString &password)
{
    m_qstrPassword = password;
    // Otherwise the next automatic sign-in would offer the old password.
    if (m_loginStatus == enums::LoggedIn || m_loginStatus == enums::NeedChangePassword) {
        storePassword();
    }
}

QString CLoginManager::getPassword() const
{
    return m_qstrPassword;
}

// Falls back on the saved https choice rather than m_bHttps: with port 0 and https saved, the
// result is 443.
int CLoginManager::getPort() const
{
    if (m_nPort != 0) {
        return m_nPort;
    }
    return userConfig().isUseHttps() ? 443 : 80;
}

QString CLoginManager::getServerUrl() const
{
    return CServerName::url(userConfig().isUseHttps(), m_qstrSdkServerAddress, getPort()).toString(QUrl::FullyEncoded);
}

CSignInAccount CLoginManager::getAccount() const
{
    // A user id of 0 together with an empty user name counts as nobody.
    if (m_userInfo.userId == 0 && m_userInfo.username.empty()) {
        return CSignInAccount();
    }
    return CSignInAccount(getServerUrl(), m_userInfo.userId, QString::fromStdString(m_userInfo.username));
}

bool CLoginManager::isSignedInAs(const CSignInAccount &account) const
{
    const bool signedIn = m_loginStatus == enums::LoggedIn || m_loginStatus == enums::NeedChangePassword;
    // A nobody account never matches, even when the current account is also empty.
    return signedIn && !account.isNobody() && getAccount() == account;
}

bool CLoginManager::hasAccount() const
{
    return m_loginStatus == enums::LoggedIn;
}

QString CLoginManager::getLoginToken() const
{
    if (!hasAccount()) {
        return QString();
    }
    return QString::fromStdString(m_userInfo.token);
}

// The downloaded file is used only when it is non-empty; a file of zero bytes falls back to the
// default avatar.
QString CLoginManager::getLoggedInUserAvatarPath() const
{
    if (!m_bAvatarDownloaded) {
        return m_loginStatus == enums::AnonymousLoggedIn ? g_qstrSkipAvatar : g_qstrDefaultAvatar;
    }
    const QString avatar = avatarFilePath();
    if (QFileInfo(avatar).size() != 0) {
        return avatar;
    }
    KD_WARN << "Downloaded avatar file size is 0, so use default avatar";
    return g_qstrDefaultAvatar;
}

void CLoginManager::downloadLoginUserAvatar()
{
    // Named after the user, not the token: a token is a secret and does not
    // belong in a file name.
    const QString target =
        CUserConfigUtils::getUserConfigPath() + QLatin1Char('/') + QString::number(m_userInfo.userId) + "_header.jpg";
    KD_LOG << "Begin to download avatar to:" << target;
    sdk().downloadUserImage(target.toLocal8Bit().constData());
}

void CLoginManager::onDownloadUserImageComplete(std::string szPath)
{
    const QString downloaded = QString::fromLocal8Bit(szPath.c_str());
    KD_LOG << "path:" << downloaded;
    // Fails when a file is already at the avatar path; onLoginSucceed removes any old one
    // beforehand. The temporary file is deleted either way.
    if (QFile::copy(downloaded, avatarFilePath())) {
        m_bAvatarDownloaded = true;
        emit sigAvatarDownloadedOk();
    } else {
        KD_WARN << "Failed to copy avatar file";
    }
    if (!QFile::remove(downloaded)) {
        KD_LOG << "Failed to remove download avatar temp file";
    }
}

void CLoginManager::onWarn(kd::engine::KDWarn warn)
{
    KD_LOG << "code:" << warn.code;
}

// The previous record is kept before the new one is stored, so the two can be compared.
void CLoginManager::onRegisterInfo(kd::engine::KDRegisterInfo info)
{
    KD_LOG << "state:" << info.state;
    m_prevRegisterInfo = m_registerInfo;
    m_registerInfo = info;
    emit sigRegisterInfoChanged(info);
}

QString CLoginManager::avatarFilePath() const
{
    return userConfig().getHeadPicPath();
}

} // namespace models
} // namespace kd_app
