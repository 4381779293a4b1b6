/*
 * Wraps the audio-video engine in a process-wide instance. Construction registers the engine's
 * value types with Qt, relays each of the observer's event signals through a same-named signal of
 * this object, and creates the engine. Most other methods forward one engine call, log before and
 * after, and turn the integer result into a bool where 0 is success. getInstance is null until
 * initInstance runs and again after releaseInstance. The password change, display-name change and
 * user-info read also have InBackground forms that run on a pool thread and hand the result to a
 * callback on the graphical thread.
 */
#include "ckdsdkmanager.h"

#include <utility>

#include <QFutureWatcher>
#include <QtConcurrent>

#include "helpers/clogformat.h"
#include "kdprotocolcodes.h"
#include "models/ckdsdkeventobserver.h"

using namespace kd::engine;

namespace kd_app {
namespace models {

namespace errors = kd::protocol::errors;
namespace results = kd::protocol::results;
namespace server = kd::protocol::server;

namespace {

// WId is an integer type, while the engine takes a native window handle as void*, so the value is
// reinterpreted unchanged.
void *handle(WId id)
{
    return reinterpret_cast<void *>(id);
}

// Why a password change failed, as the engine's error events say it: the
// engine returns the server's code (1000 and up) for a refusal, the code of
// a connection that was not the secure one asked for (900 and up), else its
// own result code.
KDError passwordChangeFailure(int result)
{
    KDError failure;
    failure.action = "changePassword";
    // Ranges are tested from the top down: a result of 1005 is a server code, 950 a
    // connection-mode code, and anything below 900 (negatives too) is the engine's own.
    if (result >= 1000) {
        failure.type = errors::kServerType;
        failure.code = result;
        switch (result) {
        // Two server codes share the login message. The default branch keeps an unknown server
        // code's number with a generic message.
        case server::kInvalidLogin:
        case server::kWrongPassword:
            failure.msg = "Invalid username or password";
            break;
        case server::kWrongCredentials:
            failure.msg = "The old password is wrong";
            break;
        case server::kPasswordPolicy:
            failure.msg = "The new password breaks the password policy";
            break;
        default:
            failure.msg = "The server refused the change";
            break;
        }
        return failure;
    }
    if (result >= 900) {
        // The connection was not the secure one asked for, or the reverse.
        failure.type = errors::kOtherType;
        failure.code = result;
        return failure;
    }
    // Unreachable and no-answer both map to one engine error code, so the two are reported alike.
    // Every other engine result keeps its own number.
    switch (result) {
    case results::kServerUnreachable:
    case results::kNoAnswer:
        failure.type = errors::kEngineType;
        failure.code = errors::kEngineServerUnreachable;
        break;
    case results::kNameNotResolved:
        failure.type = errors::kEngineType;
        failure.code = errors::kEngineNameNotResolved;
        break;
    default:
        failure.type = errors::kEngineType;
        failure.code = result;
        break;
    }
    return failure;
}

} // namespace

// An error-code result: a warning with the code when it is not 0.
#define KD_WARN_RST(rst)                                                                                               \
    if ((rst) != 0) {                                                                                                  \
        KD_WARN << "Failed, rst:" << (rst);                                                                            \
    }

// The printf-style failure warning: "Failed to <method>, rst: <code>".
#define KD_WARN_RST_F(method, rst)                                                                                     \
    if ((rst) != 0) {                                                                                                  \
        qWarning("Failed to " method ", rst: %d", (rst));                                                              \
    }

// Null until initInstance and again after releaseInstance, so callers of getInstance must expect
// null.
std::atomic<CKDSdkManager *> CKDSdkManager::s_pInstance{nullptr};

void CKDSdkManager::initInstance()
{
    KD_LOG;
    // A second call keeps the existing instance and its engine.
    if (s_pInstance.load()) {
        return;
    }
    s_pInstance.store(new CKDSdkManager());
}

void CKDSdkManager::releaseInstance()
{
    KD_LOG;
    CKDSdkManager *instance = s_pInstance.load();
    if (!instance) {
        return;
    }
    delete instance;
    s_pInstance.store(nullptr);
}

CKDSdkManager *CKDSdkManager::getInstance()
{
    return s_pInstance.load();
}

CKDSdkManager::CKDSdkManager()
{
    KD_LOG;
    // All engine set-up happens in createKDEngine. m_pAVEngine stays null if the library could not
    // start.
    createKDEngine();
}

CKDSdkManager::~CKDSdkManager()
{
    KD_LOG;
    // The engine is released and the observer unregistered before deleteAVEngine, so the engine
    // stops raising events before it goes.
    if (m_pAVEngine) {
        KD_LOG << "invoke release and unregisterEventHandler";
        m_pAVEngine->release();
        m_pAVEngine->unregisterEventHandler(m_pEventObserver);
        deleteAVEngine(m_pAVEngine);
        m_pAVEngine = nullptr;
    }
    // Only now, with the engine gone, can no callback reach the observer.
    delete m_pEventObserver;
    m_pEventObserver = nullptr;
    KD_LOG << "done";
}

void CKDSdkManager::createKDEngine()
{
    KD_LOG;
    // Signals that cross threads copy their arguments, which needs each type registered under the
    // name the signals use. These registrations run before the engine exists, so before any event
    // can be queued.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<KDError>("kd::engine::KDError");
    qRegisterMetaType<KDWarn>("kd::engine::KDWarn");
    qRegisterMetaType<KDUserInfo>("kd::engine::KDUserInfo");
    qRegisterMetaType<KDCallInfo>("kd::engine::KDCallInfo");
    qRegisterMetaType<KDContentInfo>("kd::engine::KDContentInfo");
    qRegisterMetaType<KDWhiteBoardInfo>("kd::engine::KDWhiteBoardInfo");
    qRegisterMetaType<KDRegisterInfo>("kd::engine::KDRegisterInfo");
    qRegisterMetaType<KD_DEVICE_TYPE>("kd::engine::KD_DEVICE_TYPE");
    qRegisterMetaType<KDVolume>("kd::engine::KDVolume");
    qRegisterMetaType<KDDevice>("kd::engine::KDDevice");
    // Without it the content-source status could not leave the engine's thread.
    qRegisterMetaType<KDVideoSize>("kd::engine::KDVideoSize");

    // The observer has no parent, which is why the destructor deletes it explicitly.
    m_pEventObserver = new CKDSdkEventObserver();
    using O = CKDSdkEventObserver;
    using M = CKDSdkManager;
    // Each observer signal is re-emitted by the same-named signal of this object, so the rest of
    // the program connects only to the manager.
    connect(m_pEventObserver, &O::eventError, this, &M::eventError);
    connect(m_pEventObserver, &O::eventWarn, this, &M::eventWarn);
    connect(m_pEventObserver, &O::eventLoginSucceed, this, &M::eventLoginSucceed);
    connect(m_pEventObserver, &O::eventRegisterInfo, this, &M::eventRegisterInfo);
    connect(m_pEventObserver, &O::eventDownloadUserImageComplete, this, &M::eventDownloadUserImageComplete);
    connect(m_pEventObserver, &O::eventUploadUserImageComplete, this, &M::eventUploadUserImageComplete);
    connect(m_pEventObserver, &O::eventNetworkState, this, &M::eventNetworkState);
    connect(m_pEventObserver, &O::eventNetworkQuality, this, &M::eventNetworkQuality);
    connect(m_pEventObserver, &O::eventCallConnected, this, &M::eventCallConnected);
    connect(m_pEventObserver, &O::eventCallState, this, &M::eventCallState);
    connect(m_pEventObserver, &O::eventCallPeerConnected, this, &M::eventCallPeerConnected);
    connect(m_pEventObserver, &O::eventCallEnd, this, &M::eventCallEnd);
    connect(m_pEventObserver, &O::eventContent, this, &M::eventContent);
    connect(m_pEventObserver, &O::eventMuteSpeakingDetected, this, &M::eventMuteSpeakingDetected);
    connect(m_pEventObserver, &O::eventMicMutedShow, this, &M::eventMicMutedShow);
    connect(m_pEventObserver, &O::eventWaitQueue, this, &M::eventWaitQueue);
    connect(m_pEventObserver, &O::eventUploadFeedback, this, &M::eventUploadFeedback);
    connect(m_pEventObserver, &O::eventContentSourceStatusChange, this, &M::eventContentSourceStatusChange);
    connect(m_pEventObserver, &O::eventSIPRegister, this, &M::eventSIPRegister);
    connect(m_pEventObserver, &O::eventSIPForceClear, this, &M::eventSIPForceClear);
    connect(m_pEventObserver, &O::eventCallIncoming, this, &M::eventCallIncoming);
    connect(m_pEventObserver, &O::eventVolume, this, &M::eventVolume);
    connect(m_pEventObserver, &O::eventDeviceAdded, this, &M::eventDeviceAdded);
    connect(m_pEventObserver, &O::eventDeviceRemoved, this, &M::eventDeviceRemoved);
    connect(m_pEventObserver, &O::eventCurrentDeviceChanged, this, &M::eventCurrentDeviceChanged);
    connect(m_pEventObserver, &O::eventVideoMutedShow, this, &M::eventVideoMutedShow);

    m_pAVEngine = createAVEngine();
    // A library that could not start leaves the wrapper without an engine
    // rather than crashing the program at start-up.
    if (!m_pAVEngine) {
        KD_WARN << "createAVEngine returned no engine";
        return;
    }
    // Registering last means every relay is in place before the first event arrives.
    m_pAVEngine->registerEventHandler(m_pEventObserver);
}

// ---- set-up ---------------------------------------------------------------

void CKDSdkManager::setLog(int level, const char *log_path, const char *log_file_name, unsigned max_file_size)
{
    KD_LOG << "level:" << level << ", log_path:" << log_path << ", log_file_name:" << log_file_name
           << ", max_file_size:" << max_file_size;
    m_pAVEngine->setLog(level, log_path, log_file_name, max_file_size);
    KD_LOG << "done";
}

void CKDSdkManager::enableLog(bool enable)
{
    KD_LOG << enable;
    m_pAVEngine->enableLog(enable);
    KD_LOG << "done";
}

bool CKDSdkManager::initialize(const char *config_path, const char *config_file_name)
{
    KD_LOG << "config_path:" << config_path << ", config_file_name:" << config_file_name;
    const int rst = m_pAVEngine->initialize(config_path, config_file_name);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    // 0 is the engine's success code, here and in every wrapper below that returns rst == 0. Any
    // other value is logged as a warning first.
    return rst == 0;
}

bool CKDSdkManager::setRootCA(const char *path)
{
    KD_LOG << path;
    const int rst = m_pAVEngine->setRootCA(path);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::enableWhiteBoard(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableWhiteBoard(enable);
    // The _F form of the warning macro puts the method's name into the warning text itself.
    KD_WARN_RST_F("enableWhiteBoard", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::setUserAgent(const char *company, const char *version)
{
    KD_LOG << "company:" << company << ", version:" << version;
    const int rst = m_pAVEngine->setUserAgent(company, version);
    KD_WARN_RST_F("setUserAgent", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::enableSecure(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableSecure(enable);
    KD_WARN_RST_F("enableSecure", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::enablePreview(bool enable)
{
    KD_LOG << enable;
    // With this check, preview can be toggled even when the library failed to start; it then
    // answers false without calling the engine.
    if (!m_pAVEngine) {
        KD_WARN << "m_pAVEngine is nullptr";
        return false;
    }
    const int rst = m_pAVEngine->enablePreview(enable);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::setBandwidth(unsigned kbps)
{
    qInfo("CKDSdkManager::setBandwidth: %u", kbps);
    const int rst = m_pAVEngine->setBandwidth(kbps);
    KD_WARN_RST_F("setBandwidth", rst);
    qInfo("setBandwidth done");
    return rst == 0;
}

unsigned CKDSdkManager::getBandwidth()
{
    qInfo("CKDSdkManager::getBandwidth");
    // The engine's figure is returned as it is; there is no failure value to check.
    const unsigned kbps = m_pAVEngine->getBandwidth();
    qInfo("getBandwidth done: %u", kbps);
    return kbps;
}

// ---- account and sign-in --------------------------------------------------

bool CKDSdkManager::getFeature(const char *server, unsigned port, AVFeature &feature)
{
    KD_LOG << "server:" << server << ", port:" << port;
    // feature is logged only on 0. On any other result its fields are not read.
    const int rst = m_pAVEngine->getFeature(server, port, feature);
    if (rst == 0) {
        KD_LOG << "feature, version:" << QString::fromStdString(feature.version)
               << ", apiEnabled:" << feature.apiEnabled << ", appServerType"
               << QString::fromStdString(feature.appServerType)
               << ", enableChangePassword: " << feature.enableChangePassword
               << ", passwordEncryptionWithAES:" << feature.passwordEncryptionWithAES;
    }
    // A result of 9 still logs a warning here, although the method reports success for it.
    KD_WARN_RST(rst);
    KD_LOG << "done, rst:" << rst;
    // 9: the server answered without a feature record; signing in still works.
    return rst == 0 || rst == 9;
}

std::string CKDSdkManager::encryptPassword(int type, const char *text)
{
    KD_LOG << "type:" << type;
    // Only the type is logged, never the text being encrypted.
    std::string cipher = m_pAVEngine->encryptPassword(type, text);
    KD_LOG << "done";
    return cipher;
}

bool CKDSdkManager::avlogin(const char *server, unsigned port, const char *username, const char *password)
{
    // The password is left out of the log.
    KD_LOG << "server:" << server << ", port:" << port << ", username" << username;
    const int rst = m_pAVEngine->avlogin(server, port, username, password);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::avlogout()
{
    KD_LOG;
    const int rst = m_pAVEngine->avlogout();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

std::string CKDSdkManager::encryptPassword(int type, const char *text, const char *key)
{
    KD_LOG << "type:" << type << ", key:" << key;
    std::string cipher = m_pAVEngine->encryptPassword(type, text, key);
    KD_LOG << "done";
    return cipher;
}

std::string CKDSdkManager::descryptPassword(int type, const char *text, const char *key, const char *iv)
{
    KD_LOG << "type:" << type << ", key:" << key << ", iv:" << iv;
    std::string plain = m_pAVEngine->descryptPassword(type, text, key, iv);
    KD_LOG << "done";
    return plain;
}

bool CKDSdkManager::getUserInfo(KDUserInfo &info)
{
    KD_LOG;
    // The record is logged field by field only on success, with the token passed through
    // CLogFormat::masked first.
    const int rst = m_pAVEngine->getUserInfo(info);
    KD_WARN_RST(rst);
    if (rst == 0) {
        KD_LOG << "userId:" << info.userId << "username:" << QString::fromStdString(info.username)
               << "displayName:" << QString::fromStdString(info.displayName)
               << "org:" << QString::fromStdString(info.org)
               << "orgPortAllocMode:" << QString::fromStdString(info.orgPortAllocMode)
               << "orgPortCount:" << info.orgPortCount << "email:" << QString::fromStdString(info.email)
               << "cellphone:" << QString::fromStdString(info.cellphone)
               << "telephone:" << QString::fromStdString(info.telephone) << "deviceId:" << info.deviceId
               << "dept:" << QString::fromStdString(info.dept) << "everChangedPasswd:" << info.everChangedPasswd
               << "passwordChangeRequired:" << info.passwordChangeRequired
               << "customizedH5UrlPrefix:" << QString::fromStdString(info.customizedH5UrlPrefix)
               << "token:" << helpers::CLogFormat::masked(QString::fromStdString(info.token))
               << "sorvelVersion:" << QString::fromStdString(info.sorvelVersion)
               << "specifiedUpgradingServerAddress:" << QString::fromStdString(info.specifiedUpgradingServerAddress)
               << "serverTime:" << info.serverTime << "callNumber:" << QString::fromStdString(info.callNumber)
               << "appServerType:" << QString::fromStdString(info.appServerType)
               << "urlSuffixForMobile:" << QString::fromStdString(info.urlSuffixForMobile)
               << "urlSuffixForPC:" << QString::fromStdString(info.urlSuffixForPC)
               << "contactWebPage:" << info.contactWebPage << "p2pCall:" << info.p2pCall
               << "chatInConference:" << info.chatInConference
               << "switchingToAudioConference:" << info.switchingToAudioConference
               << "sitenameIsChangeable:" << info.sitenameIsChangeable << "vmr:" << QString::fromStdString(info.vmr)
               << "sipUserName:" << QString::fromStdString(info.sipUserName);
    }
    return rst == 0;
}

std::string CKDSdkManager::getDisplayName()
{
    KD_LOG;
    std::string name = m_pAVEngine->getDisplayName();
    KD_LOG << "done:" << QString::fromStdString(name);
    return name;
}

bool CKDSdkManager::changeDisplayName(const char *display_name, int *result)
{
    // A null name is logged as empty but is passed to the engine as it is.
    qInfo("CKDSdkManager::changeDisplayName, display_name: %s", display_name ? display_name : "");
    const int rst = m_pAVEngine->changeDisplayName(display_name);
    KD_WARN_RST_F("changeDisplayName", rst);
    qInfo("changeDisplayName done");
    // result may be null. When given, it receives the raw engine code even on success, so a caller
    // can tell the failure kinds apart.
    if (result) {
        *result = rst;
    }
    return rst == 0;
}

KDPasswordPolicy CKDSdkManager::getPasswordPolicy()
{
    KD_LOG;
    KDPasswordPolicy policy = m_pAVEngine->getPasswordPolicy();
    KD_LOG << "done, typeCount:" << policy.typeCount << ", minLength:" << policy.minLength
           << ", maxLength:" << policy.maxLength << ", specialChars:" << QString::fromStdString(policy.specialChars);
    return policy;
}

bool CKDSdkManager::validatePassword(const char *password)
{
    KD_LOG;
    // A non-zero answer names the broken rule; it is an answer, not a failure.
    const int rst = m_pAVEngine->validatePassword(password);
    KD_LOG << "done, passwordJustRule:" << rst;
    // So false here means the password breaks a rule; the rule's code appears only in the log.
    return rst == 0;
}

bool CKDSdkManager::changePassword(const char *oldPassword, const char *newPassword, KDError *failure, int *result)
{
    qInfo("CKDSdkManager::changePassword");
    // Both passwords are encoded by the engine first, and changePassword receives only the encoded
    // forms.
    const std::string oldCipher = m_pAVEngine->encodePassword(oldPassword);
    const std::string newCipher = m_pAVEngine->encodePassword(newPassword);
    const int rst = m_pAVEngine->changePassword(oldCipher.c_str(), newCipher.c_str());
    KD_WARN_RST_F("changePassword", rst);
    // failure may be null and is filled only when the change fails. On success it keeps whatever
    // the caller put there.
    if (rst != 0 && failure) {
        *failure = passwordChangeFailure(rst);
    }
    if (result) {
        *result = rst;
    }
    qInfo("changePassword done");
    return rst == 0;
}

namespace {

// Runs work on a pool thread and hands its outcome to done on the graphical
// thread, unless context is gone by then.
template <typename Outcome>
void inBackground(QObject *context, std::function<Outcome()> work, std::function<void(const Outcome &)> done)
{
    // The watcher is a child of context and the finished connection uses context as its receiver.
    // If context is destroyed first, the watcher goes with it and done is never called.
    auto *watcher = new QFutureWatcher<Outcome>(context);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, context, [watcher, done] {
        const Outcome outcome = watcher->result();
        // deleteLater, because the watcher is still emitting finished while this lambda runs.
        watcher->deleteLater();
        done(outcome);
    });
    // work runs on the global thread pool, and its return value becomes the future's result, which
    // the lambda above reads.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

void CKDSdkManager::changePasswordInBackground(const QString &oldPassword, const QString &newPassword, QObject *context,
                                               std::function<void(int, const KDError &)> done)
{
    using Outcome = std::pair<int, KDError>;
    // The passwords are converted to UTF-8 on the calling thread and captured by value, so the
    // pool thread reads its own copies rather than the caller's QStrings.
    const QByteArray oldUtf8 = oldPassword.toUtf8();
    const QByteArray newUtf8 = newPassword.toUtf8();
    inBackground<Outcome>(
        context,
        [this, oldUtf8, newUtf8] {
            KDError failure;
            int result = 0;
            changePassword(oldUtf8.constData(), newUtf8.constData(), &failure, &result);
            return Outcome(result, failure);
        },
        [done](const Outcome &outcome) { done(outcome.first, outcome.second); });
}

void CKDSdkManager::changeDisplayNameInBackground(const QString &displayName, QObject *context,
                                                  std::function<void(int)> done)
{
    const QByteArray utf8 = displayName.toUtf8();
    inBackground<int>(
        context,
        [this, utf8] {
            int result = 0;
            changeDisplayName(utf8.constData(), &result);
            return result;
        },
        [done](const int &result) { done(result); });
}

void CKDSdkManager::getUserInfoInBackground(QObject *context, std::function<void(int, const KDUserInfo &)> done)
{
    using Outcome = std::pair<int, KDUserInfo>;
    inBackground<Outcome>(
        context,
        [this] {
            KDUserInfo info;
            // Unlike getUserInfo, this logs no fields, only a failing code.
            const int result = m_pAVEngine->getUserInfo(info);
            KD_WARN_RST(result);
            return Outcome(result, info);
        },
        [done](const Outcome &outcome) { done(outcome.first, outcome.second); });
}

bool CKDSdkManager::downloadUserImage(const char *path)
{
    qInfo("CKDSdkManager::downloadUserImage, path: %s", path ? path : "");
    const int rst = m_pAVEngine->downloadUserImage(path);
    KD_WARN_RST_F("downloadUserImage", rst);
    qInfo("downloadUserImage done");
    return rst == 0;
}

bool CKDSdkManager::uploadUserImage(const char *path)
{
    KD_LOG << path;
    const int rst = m_pAVEngine->uploadUserImage(path);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::getRegisterInfo(int type, KDRegisterInfo &info)
{
    KD_LOG << "type:" << type;
    const int rst = m_pAVEngine->getRegisterInfo(type, info);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::registerSIPServer(const char *domain, const char *displayName, const char *username,
                                      const char *password, const char *protocol)
{
    // The password is left out of the log.
    KD_LOG << "domain:" << domain << ", displayName:" << displayName << ", username" << username << ", protocol"
           << protocol;
    const int rst = m_pAVEngine->registerSIPServer(domain, displayName, username, password, protocol);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::unregisterSIPServer()
{
    KD_LOG;
    const int rst = m_pAVEngine->unregisterSIPServer();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

// ---- call -----------------------------------------------------------------

bool CKDSdkManager::setUserImage(const char *background_file_path, const char *user_image_path)
{
    KD_LOG << "background_file_path:" << background_file_path << ", user_image_path:" << user_image_path;
    const int rst = m_pAVEngine->setUserImage(background_file_path, user_image_path);
    KD_WARN_RST_F("setUserImage", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::dialOut(const char *number, bool enable_video)
{
    // The dialled number is logged through maskedDialString rather than in full.
    KD_LOG << "number:" << helpers::CLogFormat::maskedDialString(QString::fromUtf8(number))
           << ", enable_video:" << enable_video;
    const int rst = m_pAVEngine->dialOut(number, enable_video);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::acceptCall(bool enable_video)
{
    KD_LOG << "enable_video:" << enable_video;
    const int rst = m_pAVEngine->acceptCall(enable_video);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::hangUp()
{
    KD_LOG;
    const int rst = m_pAVEngine->hangUp();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::declineCall()
{
    KD_LOG;
    const int rst = m_pAVEngine->declineCall();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::conferenceControllable()
{
    KD_LOG;
    const bool controllable = m_pAVEngine->conferenceControllable();
    KD_LOG << "done. controllable:" << controllable;
    return controllable;
}

bool CKDSdkManager::requestRemoteUnmute(bool request)
{
    qInfo("CKDSdkManager::requestRemoteUnmute: %d", request);
    const int rst = m_pAVEngine->requestRemoteUnmute(request);
    KD_WARN_RST_F("requestRemoteUnmute", rst);
    qInfo("requestRemoteUnmute done");
    return rst == 0;
}

bool CKDSdkManager::sendDTMF(char key)
{
    KD_LOG << key;
    const int rst = m_pAVEngine->sendDTMF(key);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::getStats(KDStats &stats)
{
    qInfo("CKDSdkManager::getStats");
    const int rst = m_pAVEngine->getStats(stats);
    KD_WARN_RST_F("getStats", rst);
    qInfo("getStats done");
    return rst == 0;
}

// ---- devices and audio ----------------------------------------------------

std::vector<KDDevice> CKDSdkManager::getDevices(KD_DEVICE_TYPE type)
{
    qInfo("CKDSdkManager::getDevices, type: %d", int(type));
    std::vector<KDDevice> devices = m_pAVEngine->getDevices(type);
    qInfo("getDevices done");
    return devices;
}

KDDevice CKDSdkManager::getDevice(KD_DEVICE_TYPE type)
{
    qInfo("CKDSdkManager::getDevice, type: %d", int(type));
    KDDevice device = m_pAVEngine->getDevice(type);
    qInfo("getDevice done");
    return device;
}

void CKDSdkManager::setDevice(KD_DEVICE_TYPE type, unsigned id)
{
    qInfo("CKDSdkManager::setDevice, type: %d, id: %u", int(type), id);
    m_pAVEngine->setDevice(type, id);
    qInfo("setDevice done");
}

bool CKDSdkManager::enableMicMeter(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableMicMeter(enable);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

float CKDSdkManager::getMicVolume()
{
    KD_LOG;
    const float level = m_pAVEngine->getMicVolume();
    KD_LOG << "done:" << level;
    return level;
}

bool CKDSdkManager::setAudioFile(const QString &path)
{
    KD_LOG << path;
    // The path goes to the engine in the local 8-bit encoding, as the feedback uploads below also
    // do.
    const QByteArray localPath = path.toLocal8Bit();
    const int rst = m_pAVEngine->setAudioFile(localPath.constData());
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::startAudioPlay(int kind)
{
    KD_LOG;
    const int rst = m_pAVEngine->startAudioPlay(kind);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::stopAudioPlay()
{
    KD_LOG;
    const int rst = m_pAVEngine->stopAudioPlay();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::isAudioPlaying()
{
    KD_LOG;
    const bool playing = m_pAVEngine->isAudioPlaying();
    KD_LOG << "done" << playing;
    return playing;
}

KDVolume CKDSdkManager::getVolume(KD_DEVICE_TYPE type)
{
    KD_LOG << type;
    KDVolume volume = m_pAVEngine->getVolume(type);
    KD_LOG << "mute, volume:" << volume.mute << volume.volume;
    return volume;
}

bool CKDSdkManager::setVolume(KD_DEVICE_TYPE type, const KDVolume &vol)
{
    KD_LOG << type << vol.mute << vol.volume;
    const int rst = m_pAVEngine->setVolume(type, vol);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::micEnabled()
{
    qInfo("CKDSdkManager::micEnabled");
    const bool enabled = m_pAVEngine->micEnabled();
    qInfo("micEnabled done: %d", enabled);
    return enabled;
}

bool CKDSdkManager::enableMic(bool enable)
{
    qInfo("CKDSdkManager::enableMic: %d", enable);
    const int rst = m_pAVEngine->enableMic(enable);
    KD_WARN_RST_F("enableMic", rst);
    qInfo("enableMic done");
    return rst == 0;
}

bool CKDSdkManager::enableNoiseSuppression(bool enable)
{
    KD_LOG << "enable:" << enable;
    // On passes 2 and off passes 0 to the engine. The engine's outcome is not read, so the method
    // always answers true.
    m_pAVEngine->enableNoiseSuppression(enable ? 2 : 0);
    KD_LOG << "done";
    return true;
}

// ---- video ----------------------------------------------------------------

bool CKDSdkManager::setRenderType(int type)
{
    KD_LOG << type;
    const int rst = m_pAVEngine->setRenderType(type);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

int CKDSdkManager::getRenderType()
{
    KD_LOG;
    const int type = m_pAVEngine->getRenderType();
    KD_LOG << "done, type:" << type;
    return type;
}

bool CKDSdkManager::setLocalVideoWindow(WId id)
{
    qInfo("CKDSdkManager::setLocalVideoWindow, id: %p", handle(id));
    const int rst = m_pAVEngine->setLocalVideoWindow(handle(id));
    KD_WARN_RST_F("setLocalVideoWindow", rst);
    qInfo("setLocalVideoWindow done");
    return rst == 0;
}

bool CKDSdkManager::setRemoteVideoWindow(WId id)
{
    KD_LOG << handle(id);
    const int rst = m_pAVEngine->setRemoteVideoWindow(handle(id));
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::setRemoteContentWindow(WId id)
{
    qInfo("CKDSdkManager::setRemoteContentWindow, id: %p", handle(id));
    const int rst = m_pAVEngine->setRemoteContentWindow(handle(id));
    KD_WARN_RST_F("setRemoteContentWindow", rst);
    qInfo("setRemoteContentWindow done");
    return rst == 0;
}

bool CKDSdkManager::setLocalContentWindow(WId id, int mode)
{
    KD_LOG << "id:" << handle(id) << ", mode:" << mode;
    const int rst = m_pAVEngine->setLocalContentWindow(handle(id), mode);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::repaintVideo()
{
    KD_LOG;
    const int rst = m_pAVEngine->repaintVideo();
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::cameraEnabled()
{
    qInfo("CKDSdkManager::cameraEnabled");
    const bool enabled = m_pAVEngine->cameraEnabled();
    qInfo("cameraEnabled done: %d", enabled);
    return enabled;
}

bool CKDSdkManager::enableCamera(bool enable)
{
    qInfo("CKDSdkManager::enableCamera: %d", enable);
    const int rst = m_pAVEngine->enableCamera(enable);
    KD_WARN_RST_F("enableCamera", rst);
    qInfo("enableCamera done");
    return rst == 0;
}

bool CKDSdkManager::highFPSEnabled()
{
    qInfo("CKDSdkManager::highFPSEnabled");
    const bool enabled = m_pAVEngine->highFPSEnabled();
    qInfo("highFPSEnabled done: %d", enabled);
    return enabled;
}

bool CKDSdkManager::enableHighFPS(bool enable)
{
    qInfo("CKDSdkManager::enableHighFPS: %d", enable);
    const int rst = m_pAVEngine->enableHighFPS(enable);
    KD_WARN_RST_F("enableHighFPS", rst);
    qInfo("enableHighFPS done");
    return rst == 0;
}

bool CKDSdkManager::enableHD(bool enable)
{
    qInfo("CKDSdkManager::enableHD: %d", enable);
    const int rst = m_pAVEngine->enableHD(enable);
    KD_WARN_RST_F("enableHD", rst);
    qInfo("enableHD done");
    return rst == 0;
}

bool CKDSdkManager::HDEnabled()
{
    qInfo("CKDSdkManager::HDEnabled");
    const bool enabled = m_pAVEngine->HDEnabled();
    qInfo("HDEnabled done: %d", enabled);
    return enabled;
}

namespace {

// Every media kind in both directions, as the engine numbers them.
const int kCodingTargets[6][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};

} // namespace

bool CKDSdkManager::enableHardDecoder(bool enable)
{
    KD_LOG << "enable:" << enable;
    // Six engine calls for each switch, one per row of kCodingTargets. For example, enable = false
    // sets each of the six targets to 1, and true is returned whatever the engine answers.
    for (const auto &target : kCodingTargets) {
        m_pAVEngine->setHardwareDecoder(target[0], target[1], enable ? 2 : 1);
    }
    KD_LOG << "done";
    return true;
}

bool CKDSdkManager::enableHardEncoder(bool enable)
{
    KD_LOG << "enable:" << enable;
    for (const auto &target : kCodingTargets) {
        m_pAVEngine->setHardwareEncoder(target[0], target[1], enable ? 2 : 1);
    }
    KD_LOG << "done";
    return true;
}

// ---- content --------------------------------------------------------------

// The entry line belongs to the calling wrapper, so it carries that wrapper's
// name and line rather than this helper's.
void CKDSdkManager::logContentSource(const char *method, int line, const KDContentSourceInfo &info)
{
    // The window title is decoded from the local 8-bit encoding, as everywhere else the engine's
    // titles are logged.
    qInfo().noquote() << method << line << "info:"
                      << "type:" << info.type << ", windowTitle:" << QString::fromLocal8Bit(info.windowTitle.c_str())
                      << ", windowId" << info.windowId << ", keepRatio:" << info.keepRatio
                      << ", captureX:" << info.captureX << ", captureY:" << info.captureY
                      << ", captureSize:" << info.captureSize.width << info.captureSize.height
                      << ", valid:" << info.valid;
}

std::vector<KDContentSourceInfo> CKDSdkManager::getContentSourceList()
{
    KD_LOG;
    std::vector<KDContentSourceInfo> sources = m_pAVEngine->getContentSourceList();
    // Each source is logged with its index, and the count is logged after the loop.
    for (size_t i = 0; i < sources.size(); ++i) {
        const KDContentSourceInfo &info = sources[i];
        KD_LOG << "ContentSourceInfo" << i << "type:" << info.type
               << ", windowTitle:" << QString::fromLocal8Bit(info.windowTitle.c_str()) << ", windowId" << info.windowId
               << ", keepRatio:" << info.keepRatio << ", captureX:" << info.captureX << ", captureY:" << info.captureY
               << ", captureSize:" << info.captureSize.width << info.captureSize.height << ", valid:" << info.valid;
    }
    KD_LOG << "done, size" << sources.size();
    return sources;
}

bool CKDSdkManager::getContentSourceBitmap(const KDContentSourceInfo &info, int bitmapType, int maxWidth, int maxHeight,
                                           KDBitmap *bitmap)
{
    logContentSource(KD_LOG_NAME, __LINE__, info);
    const int rst = m_pAVEngine->getContentSourceBitmap(info, bitmapType, maxWidth, maxHeight, bitmap);
    // bitmap may be null; the log then shows a null pointer and zero sizes, and the engine
    // receives the null as it is.
    KD_LOG << "bitmapType:" << bitmapType << ", maxWidth:" << maxWidth << ", maxHeight:" << maxHeight
           << ", bitmap:" << (bitmap ? static_cast<void *>(bitmap->data) : nullptr) << (bitmap ? bitmap->width : 0)
           << (bitmap ? bitmap->height : 0);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

void CKDSdkManager::releaseContentSourceBitmap(KDBitmap *bitmap)
{
    KD_LOG << "bitmap:" << (bitmap ? static_cast<void *>(bitmap->data) : nullptr);
    // A bitmap that getContentSourceBitmap filled is handed back here for the engine to release.
    m_pAVEngine->releaseContentSourceBitmap(bitmap);
    KD_LOG << "done";
}

bool CKDSdkManager::setLocalContentSource(const KDContentSourceInfo &info)
{
    logContentSource(KD_LOG_NAME, __LINE__, info);
    const int rst = m_pAVEngine->setLocalContentSource(info);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::sendContent()
{
    KD_LOG;
    const int rst = m_pAVEngine->sendContent();
    KD_WARN_RST_F("sendContent", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::sendWhiteBoard()
{
    KD_LOG;
    const int rst = m_pAVEngine->sendWhiteBoard();
    KD_WARN_RST_F("sendWhiteBoard", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::stopContent()
{
    KD_LOG;
    const int rst = m_pAVEngine->stopContent();
    KD_WARN_RST_F("stopContent", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::enableContentAudio(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableContentAudio(enable);
    KD_WARN_RST_F("enableContentAudio", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::contentAudioEnabled()
{
    KD_LOG;
    const bool enabled = m_pAVEngine->contentAudioEnabled();
    KD_LOG << "done:" << enabled;
    return enabled;
}

bool CKDSdkManager::enableContentHighFPS(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableContentHighFPS(enable);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::enableContent(bool enable)
{
    KD_LOG << enable;
    const int rst = m_pAVEngine->enableContent(enable);
    KD_WARN_RST(rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::contentEnabled()
{
    KD_LOG;
    const bool enabled = m_pAVEngine->contentEnabled();
    KD_LOG << "enabled:" << enabled;
    return enabled;
}

// ---- feedback and diagnostics ---------------------------------------------

bool CKDSdkManager::uploadFeedbackfile(const QString &path, const QString &contact, const QString &description)
{
    KD_LOG << "path:" << path;
    // A single file is sent, though the engine takes a list. The path is converted with the local
    // 8-bit encoding, while contact and description go through toStdString, which gives UTF-8.
    std::vector<std::string> files{path.toLocal8Bit().toStdString()};
    const int rst = m_pAVEngine->uploadFeedbackFiles(files, contact.toStdString(), description.toStdString());
    KD_WARN_RST_F("uploadFeedbackfile", rst);
    KD_LOG << "done";
    return rst == 0;
}

bool CKDSdkManager::uploadFeedbackFilesWithAddress(const QString &path, const QString &contact,
                                                   const QString &description, const QString &address)
{
    KD_LOG << "path:" << path;
    std::vector<std::string> files{path.toLocal8Bit().toStdString()};
    // The same single-file upload, with the given address passed along to the engine as well.
    const int rst = m_pAVEngine->uploadFeedbackFilesWithAddress(files, contact.toStdString(), description.toStdString(),
                                                                address.toStdString());
    KD_WARN_RST_F("uploadFeedbackFilesWithAddress", rst);
    KD_LOG << "done";
    return rst == 0;
}

KDDiag CKDSdkManager::getDiag()
{
    KD_LOG;
    KDDiag diag = m_pAVEngine->getDiag();
    // Only the advice and its parameter are logged, not the whole diagnosis.
    KD_LOG << "done, advice:" << diag.advice << ", adviceParam" << QString::fromStdString(diag.adviceParam);
    return diag;
}

std::string CKDSdkManager::getDiagString()
{
    KD_LOG;
    // The text is returned without being logged.
    std::string text = m_pAVEngine->getDiagString();
    KD_LOG << "done";
    return text;
}

} // namespace models
} // namespace kd_app
