/*
 * Implements the engine behind the client API and the control interface used by tests and tools.
 * Each public operation first goes through enter, which records the call, applies any failure or
 * delay queued for it, and tells the operation listener. The operation then checks or changes
 * state under m_mutex and either answers at once or posts work to the dispatcher thread. Work on
 * the dispatcher hands events to the registered handler under m_handlerMutex. A call moves through
 * the phases Idle, Incoming, Dialling and Connected, and m_callSerial lets queued work see whether
 * the call it was posted for is still the current one. publishScene rebuilds the picture shown in
 * the client's windows from this state.
 */
#include "cavengine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sstream>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QThread>

#include "cpasswordcipher.h"

using namespace kd::engine;

namespace kd {
namespace sdk {

namespace {

// One log line whatever the arguments hold: names and addresses come from
// outside, and a line end in them must not start a forged line.
QByteArray oneLine(const std::string &text)
{
    // Most bytes pass through unchanged and escapes only lengthen the text, so the input size is a
    // good first reservation.
    QByteArray line;
    line.reserve(int(text.size()));
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above also pass, so UTF-8 names stay readable; only control bytes and
        // DEL are rewritten.
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\t') {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            // The hex is padded to two digits: byte 0x05 becomes \x05 and 0x1b becomes \x1b, so
            // every escape is four characters wide.
            line += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
    return line;
}

// A null C string reads as empty, so callers can build record text and compare arguments without
// checking for null first.
std::string str(const char *text)
{
    return text ? std::string(text) : std::string();
}

std::string flag(bool value)
{
    return value ? "1" : "0";
}

// Tracing "1001*secret@host": the @ is at index 11, so head is "1001*secret" and tail is "@host".
// The star is at index 4, so the password is "secret" and the result is "1001@host". Only the part
// before the @ is searched for a star, so a star after it stays in the number. Without any star
// the password is cleared and the number comes back unchanged.
std::string splitPassword(const std::string &number, std::string *password)
{
    // "1001*secret@host" dials meeting 1001 on host with the password secret.
    const size_t at = number.find('@');
    const std::string head = number.substr(0, at);
    const std::string tail = at == std::string::npos ? std::string() : number.substr(at);
    const size_t star = head.find('*');
    if (star == std::string::npos) {
        password->clear();
        return number;
    }
    *password = head.substr(star + 1);
    return head.substr(0, star) + tail;
}

// "1001@host" gives "1001", a number without @ gives itself, and "@host" gives an empty key, which
// dialOut refuses.
std::string meetingKey(const std::string &number)
{
    return number.substr(0, number.find('@'));
}

// Runs on the graphical thread and waits for it; directly when already there.
void onGuiThread(const std::function<void()> &work)
{
    // Without an application there is no graphical thread, and on that thread a blocking queued
    // call would wait for itself, so in both cases the work runs inline.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

} // namespace

// The renderer exists only when a Qt application does; every later use checks m_renderer for null.
// It is moved to the application's thread so its objects live there.
CAVEngine::CAVEngine(std::unique_ptr<IBackend> backend) : m_backend(std::move(backend)), m_presence(*m_backend)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        m_renderer = std::make_unique<CVideoRenderer>();
        m_renderer->moveToThread(app->thread());
    }
    // The environment sets the first event latency; a value that is not a number reads as 0.
    // setEventLatency can change it later.
    const QByteArray latency = qgetenv("KDSDK_EVENT_LATENCY_MS");
    if (!latency.isEmpty()) {
        m_latencyMs = latency.toInt();
    }
    m_deadlines = std::make_unique<CDeadlines>();
    // The diagnosis probes through the backend from a lambda that holds this engine, so it is
    // stopped in release before the engine goes away.
    m_diagnosis = std::make_unique<CDiagnosis>(
        [this](const std::string &host, unsigned port, size_t upload, size_t download,
               std::chrono::milliseconds limit) { return m_backend->ping(host, port, upload, download, limit); });
    // Device changes become handler events through raise, so they reach the client on the
    // dispatcher thread.
    m_media = std::make_unique<CMediaDevices>([this](CDeviceManager::Event event) { raise(std::move(event)); });
    // The camera frame is stored under the lock, and the scene is republished after the lock is
    // released, because publishScene takes the same non-recursive mutex.
    m_media->setCameraSink([this](const QImage &picture) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cameraFrame = picture;
        }
        publishScene();
    });
    m_screenCapture = std::make_unique<CScreenCapture>([this](const QImage &frame) { takeCapturedFrame(frame); });
    // Every device type starts at full volume 1.0, inside the 0 to 3 range that setVolume accepts.
    for (KDVolume &volume : m_volumes) {
        volume.volume = 1.0f;
    }
    m_localName = QSysInfo::machineHostName().toStdString();
    m_accountRegistration.type = KD_CALL_TYPE_ACCOUNT;
    m_sipRegistration.type = KD_CALL_TYPE_SIP;
    // The transport gets the current secure flag and root certificate before any request can go
    // out.
    m_backend->setTransport(m_secure, m_rootCA);
    publishScene();
}

// Teardown order: timers stop first so they post nothing new, and screen capture stops so no frame
// arrives. release then leaves any meeting and cuts the network, and only after that is the
// dispatcher stopped for good.
CAVEngine::~CAVEngine()
{
    m_deadlines->stop();
    m_screenCapture->stop();
    release();
    m_dispatcher.stop();
    writeLog("deleteAVEngine");
    // The listener is copied under the lock and called outside it, as in enter, so it may call
    // back into the engine.
    std::function<void(const std::string &)> listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_operationListener;
    }
    if (listener) {
        listener("deleteAVEngine");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bitmaps the client never released are freed here; they were allocated with new[] in
    // getContentSourceBitmap.
    for (unsigned char *data : m_bitmaps) {
        delete[] data;
    }
    m_bitmaps.clear();
    QCoreApplication *app = QCoreApplication::instance();
    // Off the graphical thread the renderer is handed to that thread's event loop with
    // deleteLater. On the graphical thread, or without an application, the unique pointer destroys
    // it directly.
    if (m_renderer && app && QThread::currentThread() != app->thread()) {
        m_renderer.release()->deleteLater();
    }
}

// ---- plumbing -------------------------------------------------------------

int CAVEngine::enter(const char *operation, const std::string &args)
{
    // The call is always recorded, and once the record holds KD_OPERATION_RECORD_LIMIT entries the
    // oldest is dropped. Forced codes queue per operation name: after failNext("hangUp", 5) and
    // failNext("hangUp", 7), the next two calls return 5 and then 7, and the third works.
    int code = KD_OK;
    std::function<void(const std::string &)> listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_operationListener;
        if (m_operations.size() >= KD_OPERATION_RECORD_LIMIT) {
            m_operations.pop_front();
        }
        m_operations.push_back(KDOperationRecord{operation, args});
        auto failure = m_failures.find(operation);
        if (failure != m_failures.end() && !failure->second.empty()) {
            code = failure->second.front();
            failure->second.pop_front();
        }
    }
    // A forced result is noted in the log, for example "hangUp() -> forced 5"; a working call logs
    // just "hangUp()".
    writeLog(std::string(operation) + "(" + args + ")" + (code ? " -> forced " + std::to_string(code) : ""));
    // The listener is called outside m_mutex, so it may call engine operations itself.
    if (listener) {
        listener(operation);
    }
    // Any delay comes after the record and the listener, as delayNext promises, and runs in the
    // caller's thread.
    waitIfDelayed(operation);
    return code;
}

void CAVEngine::writeLog(const std::string &line)
{
    // Logging has its own mutex, so writing a line never waits for engine state and can happen
    // while m_mutex is held elsewhere.
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (!m_logEnabled || !m_logFile.isOpen()) {
        return;
    }
    // A maximum of 0 never rotates. The file name always ends in ".log", because setLog appends
    // it, so "logs/app.log" rotates to "logs/app.1.log". Any earlier .1 file is removed before the
    // rename.
    if (m_logMaxSize > 0 && unsigned(m_logFile.size()) >= m_logMaxSize) {
        // Keep one older file so a long session never fills the disk.
        const QString path = m_logFile.fileName();
        const QString older = path.left(path.size() - 4) + QStringLiteral(".1.log");
        m_logFile.close();
        QFile::remove(older);
        QFile::rename(path, older);
        // Logging goes on in a fresh file under the same name.
        m_logFile.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    // Each line holds a millisecond timestamp, the writing thread's id and the escaped text, and
    // is flushed so the file stays readable while the engine runs.
    m_logFile.write(stamp + " [" + QByteArray::number(qulonglong(quintptr(QThread::currentThreadId()))) + "] " +
                    oneLine(line) + '\n');
    m_logFile.flush();
}

void CAVEngine::post(std::function<void()> task)
{
    // The latency is read at posting time, so a change affects only tasks posted afterwards.
    int latency = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        latency = m_latencyMs;
    }
    m_dispatcher.post(std::move(task), latency);
}

void CAVEngine::deliver(const Event &event)
{
    // The lock is recursive so a handler that calls an engine operation which delivers again on
    // the same thread does not deadlock. Events are dropped once release has run or when no
    // handler is registered.
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (m_handler && !m_released) {
        event(*m_handler);
    }
}

// raise queues the event on the dispatcher; code already running there calls deliver directly so
// its events keep their order with the work around them.
void CAVEngine::raise(std::function<void(IAVEventHandler &)> event)
{
    post([this, event] { deliver(event); });
}

// This delivers at once, so every caller here runs it from a task already on the dispatcher. The
// full outcome goes to the log; the handler gets the converted KDError.
void CAVEngine::raiseError(const std::string &action, const COutcome &outcome)
{
    writeLog("error " + action + " " + outcome.describe());
    const KDError error = outcome.toError(action);
    deliver([error](IAVEventHandler &handler) {
        KDError copy = error;
        handler.onError(copy);
    });
}

void CAVEngine::publishScene()
{
    if (!m_renderer) {
        return;
    }
    // State is copied under the lock; the device queries and the renderer call happen after it is
    // released.
    CVideoScene scene;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The local tile shows the account's display name when signed in and the local name
        // otherwise.
        scene.localName = QString::fromStdString(m_signedIn ? m_user.displayName : m_localName);
        if (m_phase == CallPhase::Connected) {
            for (const std::string &name : m_meeting.participants.shown()) {
                scene.participants << QString::fromStdString(name);
            }
            scene.unshownParticipants = m_meeting.participants.unshown();
        }
        scene.localContentFrame = m_contentFrame;
        scene.contentSender = QString::fromStdString(m_remoteSender);
        scene.cameraOn = m_cameraOn;
        // Outside a call the preview decides; in a call the self-view stays.
        scene.localPictureOn = m_phase == CallPhase::Connected || m_preview;
        scene.cameraFrame = m_cameraFrame;
    }
    const KDDevice camera = m_media->devices().current(KD_DEVICE_CAMERA);
    scene.cameraName = QString::fromStdString(camera.name);
    const std::vector<KDDevice> cameras = m_media->devices().devices(KD_DEVICE_CAMERA);
    // The index of the current camera in the list; it keeps the scene's default when the current
    // camera is not listed.
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (cameras[i].id == camera.id) {
            scene.cameraIndex = int(i);
        }
    }
    // The camera is opened only while its picture is shown and the user has it on, so turning off
    // the preview outside a call releases it.
    m_media->setCameraWanted(scene.localPictureOn && scene.cameraOn);
    m_renderer->setScene(scene);
}

void CAVEngine::saveConfig()
{
    // The values are copied under the lock and written without it. Nothing is saved until
    // initialize has named a config file.
    std::string file;
    unsigned bandwidth = 0;
    int renderType = 0;
    bool hd = false;
    bool highFps = false;
    bool content = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        file = m_configFile;
        bandwidth = m_bandwidth;
        renderType = m_renderType;
        hd = m_hd;
        highFps = m_highFps;
        content = m_contentEnabled;
    }
    if (file.empty()) {
        return;
    }
    QSettings settings(QString::fromLocal8Bit(file.c_str()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("video/bandwidth"), bandwidth);
    settings.setValue(QStringLiteral("video/renderType"), renderType);
    settings.setValue(QStringLiteral("video/hd"), hd);
    settings.setValue(QStringLiteral("video/highFps"), highFps);
    settings.setValue(QStringLiteral("content/enabled"), content);
    settings.sync();
}

// ---- set-up ---------------------------------------------------------------

int CAVEngine::setLog(int level, const char *log_path, const char *log_file_name, unsigned max_file_size)
{
    // A forced code is returned before the arguments are checked, so tests can fail a call whose
    // arguments are invalid.
    const int forced = enter("setLog", std::to_string(level) + "," + str(log_path) + "," + str(log_file_name) + "," +
                                           std::to_string(max_file_size));
    if (forced) {
        return forced;
    }
    const QString folder = QString::fromLocal8Bit(log_path ? log_path : "");
    const QString name = QString::fromLocal8Bit(log_file_name ? log_file_name : "");
    // A name with a slash is refused so the file stays in the given folder; ".log" is added to the
    // name given.
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    if (!QDir().mkpath(folder)) {
        return KD_ERR_FILE;
    }
    // The old file is closed and the new one opened under the log mutex, so no line is written
    // between the two.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logFile.close();
    m_logFile.setFileName(QDir(folder).filePath(name + QStringLiteral(".log")));
    m_logMaxSize = max_file_size;
    return m_logFile.open(QIODevice::WriteOnly | QIODevice::Append) ? KD_OK : KD_ERR_FILE;
}

// The flag is set before enter logs the call, so enabling logs the enableLog call itself and
// disabling does not. The flag is set even when a forced code is returned.
int CAVEngine::enableLog(bool enable)
{
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_logEnabled = enable;
    }
    return enter("enableLog", flag(enable));
}

int CAVEngine::initialize(const char *config_path, const char *config_file_name)
{
    // initialize records only the folder and file name; nothing secret is passed to it.
    if (const int forced = enter("initialize", str(config_path) + "," + str(config_file_name))) {
        return forced;
    }
    const QString folder = QString::fromLocal8Bit(config_path ? config_path : "");
    const QString name = QString::fromLocal8Bit(config_file_name ? config_file_name : "");
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder)) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    const QString file = QDir(folder).filePath(name);
    // Each stored setting is read with the current value as its default, so keys missing from the
    // file leave the engine's values as they are.
    QSettings settings(file, QSettings::IniFormat);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configFile = file.toLocal8Bit().toStdString();
    m_bandwidth = settings.value(QStringLiteral("video/bandwidth"), m_bandwidth).toUInt();
    m_renderType = settings.value(QStringLiteral("video/renderType"), m_renderType).toInt();
    m_hd = settings.value(QStringLiteral("video/hd"), m_hd).toBool();
    m_highFps = settings.value(QStringLiteral("video/highFps"), m_highFps).toBool();
    m_contentEnabled = settings.value(QStringLiteral("content/enabled"), m_contentEnabled).toBool();
    return KD_OK;
}

int CAVEngine::setRootCA(const char *path)
{
    if (const int forced = enter("setRootCA", str(path))) {
        return forced;
    }
    // The path must name an existing file; a missing one gives KD_ERR_FILE and leaves the earlier
    // certificate in use.
    if (!QFileInfo(QString::fromLocal8Bit(str(path).c_str())).isFile()) {
        return KD_ERR_FILE;
    }
    bool secure = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rootCA = str(path);
        secure = m_secure;
    }
    // The transport is rebuilt with the current secure flag and the new certificate, outside the
    // lock.
    m_backend->setTransport(secure, str(path));
    return KD_OK;
}

int CAVEngine::setUserImage(const char *background_file_path, const char *user_image_path)
{
    if (const int forced = enter("setUserImage", str(background_file_path) + "," + str(user_image_path))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_backgroundImage = str(background_file_path);
    m_userImage = str(user_image_path);
    return KD_OK;
}

int CAVEngine::enableWhiteBoard(bool enable)
{
    return store("enableWhiteBoard", flag(enable), m_whiteBoard, enable);
}

int CAVEngine::setUserAgent(const char *company, const char *version)
{
    if (const int forced = enter("setUserAgent", str(company) + "," + str(version))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_company = str(company);
    m_version = str(version);
    return KD_OK;
}

void CAVEngine::release()
{
    {
        // Only the first release does anything; setting m_released under the handler mutex also
        // stops deliver from handing out further events.
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (m_released) {
            return;
        }
        m_released = true;
    }
    // The result is ignored: a forced failure cannot keep the engine from releasing.
    enter("release");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A connected meeting is marked as owed a leave and forgotten, so the leave below covers
        // it.
        if (m_phase == CallPhase::Connected) {
            m_presence.owe(m_meeting);
            m_meeting = KDMeetingInfo();
        }
    }
    // Off the server's list before the network is cut.
    m_presence.leaveOwed();
    // A request waiting on a slow server would otherwise hold up the join below.
    m_backend->abort();
    m_diagnosis->stop();
    // On the dispatcher thread itself the dispatcher is left running; the destructor stops it
    // again after release returns.
    if (!m_dispatcher.isDispatcherThread()) {
        m_dispatcher.stop();
    }
    if (m_renderer) {
        m_renderer->clearAll();
    }
    m_media->shutDown();
}

int CAVEngine::enableSecure(bool enable)
{
    // The transport is rebuilt only when the flag was stored, using the root certificate already
    // set.
    const int rc = store("enableSecure", flag(enable), m_secure, enable);
    if (rc == KD_OK) {
        std::string rootCA;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            rootCA = m_rootCA;
        }
        m_backend->setTransport(enable, rootCA);
    }
    return rc;
}

// ---- passwords ------------------------------------------------------------

std::string CAVEngine::encryptPassword(int type, const char *text, const char *key)
{
    // The record holds the literal word "key", never the text or the key. Only type 2 is handled
    // here; any other type or a null text gives an empty string.
    if (enter("encryptPassword", std::to_string(type) + ",key") != KD_OK || type != 2 || !text) {
        return std::string();
    }
    return CPasswordCipher::encrypt(text, str(key), std::string());
}

std::string CAVEngine::encryptPassword(int type, const char *text)
{
    // Types 0 and 1 are wrapped for transport; any other type gives an empty string, as does a
    // null text.
    if (enter("encryptPassword", std::to_string(type)) != KD_OK || !text || (type != 0 && type != 1)) {
        return std::string();
    }
    return CPasswordCipher::wrapForTransport(type, text);
}

std::string CAVEngine::encodePassword(const char *text)
{
    if (enter("encodePassword") != KD_OK || !text) {
        return std::string();
    }
    // Encoding is wrapping of type 1.
    return CPasswordCipher::wrapForTransport(1, text);
}

std::string CAVEngine::descryptPassword(int type, const char *text, const char *key, const char *iv)
{
    // Only type 2 can be decrypted; the key and IV are not recorded.
    if (enter("descryptPassword", std::to_string(type)) != KD_OK || type != 2 || !text) {
        return std::string();
    }
    return CPasswordCipher::decrypt(text, str(key), str(iv));
}

int CAVEngine::validatePassword(const char *password)
{
    if (const int forced = enter("validatePassword")) {
        return forced;
    }
    // Returns checkPolicy's code for the backend's current policy, with null read as an empty
    // password.
    return CPasswordCipher::checkPolicy(str(password), m_backend->passwordPolicy());
}

KDPasswordPolicy CAVEngine::getPasswordPolicy()
{
    enter("getPasswordPolicy");
    return m_backend->passwordPolicy();
}

int CAVEngine::changePassword(const char *oldPassword, const char *newPassword)
{
    // Refusals go to the log, but only the caller learns the code; no error event is raised.
    const COutcome outcome = changePasswordOutcome(str(oldPassword), str(newPassword));
    if (!outcome.ok()) {
        writeLog("changePassword " + outcome.describe());
    }
    // A refusal returns the server's own code, so that the user can be told
    // why (the policy the engine checks for the server answers as it would);
    // a connection that was not the secure one asked for, its own (9xx).
    const bool told = outcome.errorType() == KD_ERROR_TYPE_SERVER ||
                      (outcome.errorType() == KD_ERROR_TYPE_OTHER && outcome.errorCode() != 0);
    if (told) {
        return outcome.errorCode();
    }
    // The client must learn whether the server made the change after all.
    return outcome.mayHaveArrived() ? int(KD_ERR_NO_ANSWER) : outcome.result();
}

COutcome CAVEngine::changePasswordOutcome(const std::string &oldPassword, const std::string &newPassword)
{
    if (const int forced = enter("changePassword")) {
        return COutcome(forced);
    }
    // Callers may pass passwords wrapped for transport; the policy check and the backend both need
    // them unwrapped.
    const std::string oldPlain = CPasswordCipher::unwrapTransport(oldPassword);
    const std::string newPlain = CPasswordCipher::unwrapTransport(newPassword);
    // The server's own policy, checked here to spare the round trip: the
    // answer is the server's refusal of it.
    if (CPasswordCipher::checkPolicy(newPlain, m_backend->passwordPolicy())) {
        // The policy is checked before the sign-in, so a breaking password is refused with the
        // server's code even while signed out.
        return COutcome::refused(KD_SERVER_ERROR_PASSWORD_POLICY, "The new password breaks the password policy");
    }
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return COutcome(KD_ERR_NOT_SIGNED_IN);
        }
        // The token is copied under the lock so the network request runs without holding it.
        token = m_user.token;
    }
    const COutcome outcome = m_backend->changePassword(token, oldPlain, newPlain);
    // After a change the account no longer requires one, which getUserInfo's callers can see.
    if (outcome.ok()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user.everChangedPasswd = true;
        m_user.passwordChangeRequired = false;
    }
    return outcome;
}

// ---- devices and sound ----------------------------------------------------

std::vector<KDDevice> CAVEngine::getDevices(KD_DEVICE_TYPE type)
{
    enter("getDevices", std::to_string(type));
    // The device lists come from the media devices; the call is recorded but not checked for a
    // forced code.
    return m_media->devices().devices(type);
}

KDDevice CAVEngine::getDevice(KD_DEVICE_TYPE type)
{
    enter("getDevice", std::to_string(type));
    return m_media->devices().current(type);
}

int CAVEngine::setDevice(KD_DEVICE_TYPE type, unsigned id)
{
    if (const int forced = enter("setDevice", std::to_string(type) + "," + std::to_string(id))) {
        return forced;
    }
    const int rc = m_media->select(type, id);
    // Choosing another camera republishes the scene so its name and index change in the picture.
    if (rc == KD_OK && type == KD_DEVICE_CAMERA) {
        publishScene();
    }
    return rc;
}

int CAVEngine::enableMicMeter(bool enable)
{
    if (const int forced = enter("enableMicMeter", flag(enable))) {
        return forced;
    }
    return m_media->enableMeter(enable);
}

float CAVEngine::getMicVolume()
{
    enter("getMicVolume");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A microphone turned off reads 0 whatever the meter measures.
        if (!m_micOn) {
            return 0.0f;
        }
    }
    return m_media->micLevel();
}

int CAVEngine::setAudioFile(const char *path)
{
    if (const int forced = enter("setAudioFile", str(path))) {
        return forced;
    }
    return m_media->setAudioFile(str(path));
}

int CAVEngine::startAudioPlay(int kind)
{
    if (const int forced = enter("startAudioPlay", std::to_string(kind))) {
        return forced;
    }
    return m_media->startPlay();
}

int CAVEngine::stopAudioPlay()
{
    if (const int forced = enter("stopAudioPlay")) {
        return forced;
    }
    return m_media->stopPlay();
}

bool CAVEngine::isAudioPlaying()
{
    enter("isAudioPlaying");
    return m_media->isPlaying();
}

KDVolume CAVEngine::getVolume(KD_DEVICE_TYPE type)
{
    enter("getVolume", std::to_string(type));
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown device type reads as a default volume instead of indexing outside the array.
    return CDeviceManager::validType(type) ? m_volumes[type] : KDVolume();
}

int CAVEngine::setVolume(KD_DEVICE_TYPE type, const KDVolume &vol)
{
    if (const int forced = enter("setVolume", std::to_string(type) + "," + std::to_string(vol.mute) + "," +
                                                  std::to_string(vol.volume))) {
        return forced;
    }
    // Written as a positive range check so NaN fails too; 0 and 3 are accepted, while 3.5 or -0.1
    // are refused and nothing is stored.
    if (!CDeviceManager::validType(type) || !(vol.volume >= 0.0f && vol.volume <= 3.0f)) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_volumes[type] = vol;
    }
    // The change is also announced to the handler from the dispatcher, with the values as stored.
    raise([type, vol](IAVEventHandler &handler) {
        KDVolume copy = vol;
        handler.onVolume(type, copy);
    });
    return KD_OK;
}

bool CAVEngine::micEnabled()
{
    enter("micEnabled");
    std::lock_guard<std::mutex> lock(m_mutex);
    // A host's mute overrides the user's choice: with the host muting, this is false even if
    // m_micOn were true.
    return m_micOn && !m_hostMuted;
}

int CAVEngine::enableMic(bool enable)
{
    if (const int forced = enter("enableMic", flag(enable))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enable && m_hostMuted) {
        // The host's mute holds until the host lifts it.
        return KD_ERR_NOT_PERMITTED;
    }
    // Turning the microphone off is always allowed, host mute or not.
    m_micOn = enable;
    return KD_OK;
}

int CAVEngine::enableNoiseSuppression(int mode)
{
    return store("enableNoiseSuppression", std::to_string(mode), m_noiseSuppression, mode);
}

// ---- video ----------------------------------------------------------------

int CAVEngine::setRenderType(int type)
{
    if (const int forced = enter("setRenderType", std::to_string(type))) {
        return forced;
    }
    // Render types 0, 1 and 2 are accepted, and each accepted value is saved to the config file.
    if (type < 0 || type > 2) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_renderType = type;
    }
    saveConfig();
    return KD_OK;
}

int CAVEngine::getRenderType()
{
    return read("getRenderType", m_renderType);
}

int CAVEngine::setLocalVideoWindow(KDWindowHandle window)
{
    return showStream("setLocalVideoWindow", std::to_string(quintptr(window)), CVideoRenderer::LocalVideo, window);
}

int CAVEngine::setRemoteVideoWindow(KDWindowHandle window)
{
    return showStream("setRemoteVideoWindow", std::to_string(quintptr(window)), CVideoRenderer::RemoteVideo, window);
}

int CAVEngine::setRemoteContentWindow(KDWindowHandle window)
{
    return showStream("setRemoteContentWindow", std::to_string(quintptr(window)), CVideoRenderer::RemoteContent,
                      window);
}

int CAVEngine::setLocalContentWindow(KDWindowHandle window, int mode)
{
    return showStream("setLocalContentWindow", std::to_string(quintptr(window)) + "," + std::to_string(mode),
                      CVideoRenderer::LocalContent, window);
}

int CAVEngine::showStream(const char *operation, const std::string &args, CVideoRenderer::Stream stream,
                          KDWindowHandle window)
{
    // The operation name and arguments come from the four window setters, so each is recorded
    // under its own name.
    if (const int forced = enter(operation, args)) {
        return forced;
    }
    // Without a renderer, that is without a Qt application, the window is ignored and the call
    // still succeeds.
    if (m_renderer) {
        m_renderer->setWindow(stream, window);
    }
    return KD_OK;
}

int CAVEngine::repaintVideo()
{
    if (const int forced = enter("repaintVideo")) {
        return forced;
    }
    if (m_renderer) {
        m_renderer->repaint();
    }
    return KD_OK;
}

int CAVEngine::enablePreview(bool enable)
{
    // Preview decides whether the camera picture shows outside a call, so the scene is rebuilt on
    // a change.
    const int rc = store("enablePreview", flag(enable), m_preview, enable);
    if (rc == KD_OK) {
        publishScene();
    }
    return rc;
}

int CAVEngine::setBandwidth(unsigned kbps)
{
    if (const int forced = enter("setBandwidth", std::to_string(kbps))) {
        return forced;
    }
    // Bandwidth runs from 64 to 20480 kbps; getStats derives the video line rates from it.
    if (kbps < 64 || kbps > 20480) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bandwidth = kbps;
    }
    saveConfig();
    return KD_OK;
}

unsigned CAVEngine::getBandwidth()
{
    return read("getBandwidth", m_bandwidth);
}

bool CAVEngine::cameraEnabled()
{
    return read("cameraEnabled", m_cameraOn);
}

int CAVEngine::enableCamera(bool enable)
{
    // Turning the camera on or off republishes the scene, which also opens or closes the camera.
    const int rc = store("enableCamera", flag(enable), m_cameraOn, enable);
    if (rc == KD_OK) {
        publishScene();
    }
    return rc;
}

bool CAVEngine::highFPSEnabled()
{
    return read("highFPSEnabled", m_highFps);
}

int CAVEngine::enableHighFPS(bool enable)
{
    // The frame rate, HD and content settings are written to the config file as soon as they
    // change.
    const int rc = store("enableHighFPS", flag(enable), m_highFps, enable);
    if (rc == KD_OK) {
        saveConfig();
    }
    return rc;
}

int CAVEngine::enableHD(bool enable)
{
    const int rc = store("enableHD", flag(enable), m_hd, enable);
    if (rc == KD_OK) {
        saveConfig();
    }
    return rc;
}

bool CAVEngine::HDEnabled()
{
    return read("HDEnabled", m_hd);
}

int CAVEngine::setHardwareDecoder(int media, int direction, int mode)
{
    if (const int forced = enter("setHardwareDecoder", std::to_string(media) + "," + std::to_string(direction) + "," +
                                                           std::to_string(mode))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Modes are kept per media and direction, so a later call for the same pair replaces the
    // earlier one.
    m_hardwareDecoder[{media, direction}] = mode;
    return KD_OK;
}

int CAVEngine::setHardwareEncoder(int media, int direction, int mode)
{
    if (const int forced = enter("setHardwareEncoder", std::to_string(media) + "," + std::to_string(direction) + "," +
                                                           std::to_string(mode))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hardwareEncoder[{media, direction}] = mode;
    return KD_OK;
}

// ---- content --------------------------------------------------------------

std::vector<KDContentSourceInfo> CAVEngine::getContentSourceList()
{
    // A listing that fails (on demand, in tests) lists nothing.
    if (enter("getContentSourceList") != KD_OK) {
        return {};
    }
    std::vector<KDContentSourceInfo> sources;
    const std::vector<KDContentSourceInfo> added = m_addedSources.list();
    // Without a graphical application there are no screens to list, only the sources added through
    // the control interface.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return added;
    }
    // Screens can only be asked for on the graphical thread; the list is filled there and read
    // after the blocking call returns.
    onGuiThread([&sources] {
        for (QScreen *screen : QGuiApplication::screens()) {
            KDContentSourceInfo info;
            info.type = 0;
            // A screen's title is its trimmed name; getContentSourceBitmap finds the screen again
            // by this title.
            info.windowTitle = screen->name().trimmed().toLocal8Bit().toStdString();
            info.keepRatio = true;
            info.captureX = screen->geometry().x();
            info.captureY = screen->geometry().y();
            info.captureSize.width = screen->geometry().width();
            info.captureSize.height = screen->geometry().height();
            info.valid = true;
            sources.push_back(info);
        }
    });
    // Screens come first and added sources after them, as addContentSource describes.
    sources.insert(sources.end(), added.begin(), added.end());
    return sources;
}

int CAVEngine::getContentSourceBitmap(const KDContentSourceInfo &info, int bitmapType, int maxWidth, int maxHeight,
                                      KDBitmap *bitmap)
{
    if (const int forced = enter("getContentSourceBitmap", info.windowTitle + "," + std::to_string(bitmapType))) {
        return forced;
    }
    // Both limits must lie in 1 to 4096, and the type must be 0 or 1; a null bitmap is refused
    // before anything is allocated.
    if (!bitmap || maxWidth <= 0 || maxHeight <= 0 || maxWidth > 4096 || maxHeight > 4096 ||
        (bitmapType != 0 && bitmapType != 1)) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    // An added source's own picture comes first. A screen is grabbed only when there is none, and
    // when two screens share the title the last one grabbed is used.
    QImage picture = m_addedSources.picture(info, bitmapType);
    if (picture.isNull() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        onGuiThread([&picture, &info] {
            for (QScreen *screen : QGuiApplication::screens()) {
                if (screen->name().trimmed().toLocal8Bit().toStdString() == info.windowTitle) {
                    picture = screen->grabWindow(0).toImage();
                }
            }
        });
    }
    if (picture.isNull()) {
        // Nothing to grab (no such screen, or a platform without pixels):
        // a labelled picture still lets the user tell the sources apart.
        picture = QImage(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(60, 70, 90));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromLocal8Bit(info.windowTitle.c_str()));
    }
    // The client wraps the pixels as a QImage without a line length, so every
    // line is padded to whole 32-bit words as QImage expects.
    picture = CContentSources::bitmapImage(picture, bitmapType, maxWidth, maxHeight);
    const int lineBytes = picture.bytesPerLine();
    // bytesPerLine already includes QImage's padding: a 24-bit picture 101 pixels wide has 303
    // bytes of pixels and 304 per line. The buffer is that times the height, copied line by line.
    unsigned char *data = new unsigned char[size_t(lineBytes) * size_t(picture.height())];
    for (int y = 0; y < picture.height(); ++y) {
        std::copy_n(picture.constScanLine(y), lineBytes, data + size_t(y) * size_t(lineBytes));
    }
    bitmap->width = picture.width();
    bitmap->height = picture.height();
    bitmap->data = data;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pointer is remembered so that a release can check it and the destructor can free what
    // was never released.
    m_bitmaps.insert(data);
    return KD_OK;
}

int CAVEngine::releaseContentSourceBitmap(KDBitmap *bitmap)
{
    if (const int forced = enter("releaseContentSourceBitmap")) {
        return forced;
    }
    if (!bitmap) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only pixels this engine handed out are freed, and each only once.
    if (m_bitmaps.erase(bitmap->data) == 0) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    delete[] bitmap->data;
    // The caller's struct is cleared so it no longer points at freed memory.
    bitmap->data = nullptr;
    return KD_OK;
}

int CAVEngine::setLocalContentSource(const KDContentSourceInfo &info)
{
    if (const int forced = enter("setLocalContentSource", std::to_string(info.type) + "," + info.windowTitle)) {
        return forced;
    }
    QImage frame;
    // An application frame is taken only for type 3; a non-zero result is returned and the earlier
    // source stays in place.
    if (info.type == 3) {
        if (const int rst = m_contentFrames.take(info, frame)) {
            return rst;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_contentSource = info;
        // The caller's pixel pointer is not kept past this call.
        m_contentSource.frameData = nullptr;
        if (!frame.isNull()) {
            m_contentFrame = frame;
        }
    }
    if (!frame.isNull()) {
        publishScene();
    }
    // A screen source is captured here; frames of the application's own
    // (type 3) take over while they come.
    updateScreenCapture();
    return KD_OK;
}

int CAVEngine::sendContent()
{
    if (const int forced = enter("sendContent")) {
        return forced;
    }
    // Content is sent as type 2 and the whiteboard as type 3; the type is what m_sendingType, the
    // stats and the capture check read.
    return startSending(2);
}

int CAVEngine::sendWhiteBoard()
{
    if (const int forced = enter("sendWhiteBoard")) {
        return forced;
    }
    return startSending(3);
}

int CAVEngine::startSending(int type)
{
    KDContentInfo info;
    info.dir = 0;
    info.type = type;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected) {
            return KD_ERR_NO_CALL;
        }
        // The whiteboard needs only its own switch; other content needs both the local setting and
        // the call's permission.
        const bool allowed = type == 3 ? m_whiteBoard : (m_contentEnabled && m_call.contentEnabled);
        if (!allowed) {
            return KD_ERR_NOT_PERMITTED;
        }
        // A user is a host when its username is listed among the meeting's hosts.
        const bool host =
            std::find(m_meeting.hosts.begin(), m_meeting.hosts.end(), m_user.username) != m_meeting.hosts.end();
        if (m_meeting.contentLocked && !host) {
            // The meeting lets only its hosts send; the refusal comes as an event.
            info.status = 3;
        } else {
            m_sendingType = type;
            info.enabled = true;
            info.senderName = m_signedIn ? m_user.displayName : m_localName;
            info.senderDeviceId = m_user.deviceId;
        }
    }
    // Sending type 2 from a screen source starts the engine's own capture; whiteboards and type-3
    // sources leave it stopped.
    updateScreenCapture();
    raise([info](IAVEventHandler &handler) {
        KDContentInfo copy = info;
        handler.onContent(copy);
    });
    return KD_OK;
}

int CAVEngine::stopContent()
{
    if (const int forced = enter("stopContent")) {
        return forced;
    }
    KDContentInfo info;
    info.dir = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stopping when nothing is sent succeeds without an event.
        if (m_sendingType == 0) {
            return KD_OK;
        }
        info.type = m_sendingType;
        m_sendingType = 0;
        // Clearing the frame takes the shared picture out of the scene published below.
        m_contentFrame = QImage();
    }
    updateScreenCapture();
    publishScene();
    raise([info](IAVEventHandler &handler) {
        KDContentInfo copy = info;
        handler.onContent(copy);
    });
    return KD_OK;
}

int CAVEngine::enableContentAudio(bool enable)
{
    return store("enableContentAudio", flag(enable), m_contentAudio, enable);
}

bool CAVEngine::contentAudioEnabled()
{
    return read("contentAudioEnabled", m_contentAudio);
}

int CAVEngine::enableContentHighFPS(bool enable)
{
    return store("enableContentHighFPS", flag(enable), m_contentHighFps, enable);
}

int CAVEngine::enableContent(bool enable)
{
    const int rc = store("enableContent", flag(enable), m_contentEnabled, enable);
    if (rc == KD_OK) {
        saveConfig();
    }
    return rc;
}

bool CAVEngine::contentEnabled()
{
    return read("contentEnabled", m_contentEnabled);
}

// ---- account --------------------------------------------------------------

int CAVEngine::getFeature(const char *server, unsigned port, AVFeature &feature)
{
    const std::string address = str(server);
    // enter's code becomes an outcome, so a forced failure takes the same path as the backend's
    // own.
    COutcome outcome = enter("getFeature", address + "," + std::to_string(port));
    if (outcome.ok()) {
        outcome = m_backend->getFeature(address, port, feature);
    }
    const int rc = outcome.result();
    // The server is noted only when an address was given, whatever the result.
    if (!address.empty()) {
        noteServer(address, port, outcome);
    }
    // A server with no feature record (KD_ERR_NO_FEATURE_RECORD) is not an error event. Other
    // failures become the last sign-in error and an error event raised from the dispatcher.
    if (rc != KD_OK && rc != KD_ERR_NO_FEATURE_RECORD) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastLoginError = rc;
            m_server = address;
        }
        post([this, outcome] { raiseError("getFeature", outcome); });
    }
    return rc;
}

int CAVEngine::avlogin(const char *server, unsigned port, const char *username, const char *password)
{
    const std::string address = str(server);
    const std::string user = str(username);
    // The password is unwrapped from transport and never recorded: the record holds address, port
    // and user only.
    const std::string secret = CPasswordCipher::unwrapTransport(str(password));
    int rc = enter("avlogin", address + "," + std::to_string(port) + "," + user);
    if (rc == KD_OK && (address.empty() || user.empty())) {
        rc = KD_ERR_INVALID_ARGUMENT;
    }
    if (rc == KD_OK) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only one sign-in runs at a time; a second call while one is pending is refused with
        // KD_ERR_BUSY.
        if (m_signingIn) {
            rc = KD_ERR_BUSY;
        } else {
            m_signingIn = true;
            m_server = address;
            m_port = port;
        }
    }
    // Every refusal here, forced ones included, is returned and also reported as an error event.
    if (rc != KD_OK) {
        post([this, rc] { raiseError("avlogin", COutcome(rc)); });
        return rc;
    }
    // The backend's sign-in runs on the dispatcher, and m_signingIn is cleared there whatever the
    // result, so a failed sign-in can be retried.
    post([this, address, port, user, secret] {
        KDUserInfo info;
        const COutcome outcome = m_backend->signIn(address, port, user, secret, info);
        const int result = outcome.result();
        noteServer(address, port, outcome);
        KDRegisterInfo registration;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signingIn = false;
            m_lastLoginError = result;
            if (result == KD_OK) {
                m_signedIn = true;
                m_user = info;
                // On success the account's registration reads as registered with the signed-in
                // server as both its external and internal address.
                m_accountRegistration.state = KD_REGISTER_OK;
                m_accountFailure = KD_OK;
                m_accountRegistration.externalServer = address;
                m_accountRegistration.internalServer = address;
            } else {
                m_accountRegistration.state = KD_REGISTER_NONE;
            }
            registration = m_accountRegistration;
        }
        if (result != KD_OK) {
            raiseError("avlogin", outcome);
            return;
        }
        // Order on success: the scene shows the account's name, the client hears of the sign-in,
        // polling for rings starts, and only then does the registration event arrive.
        publishScene();
        deliver([info](IAVEventHandler &handler) {
            KDUserInfo copy = info;
            handler.onLoginSucceed(copy);
        });
        startIncomingPolling();
        deliver([registration](IAVEventHandler &handler) {
            KDRegisterInfo copy = registration;
            handler.onRegisterInfo(copy);
        });
    });
    return KD_OK;
}

int CAVEngine::avlogout()
{
    if (const int forced = enter("avlogout")) {
        return forced;
    }
    std::string token;
    KDRegisterInfo registration;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return KD_ERR_NOT_SIGNED_IN;
        }
        token = m_user.token;
        // Local state is cleared before the server hears; signOut's result is not checked, so the
        // engine is signed out whatever the server answers.
        m_signedIn = false;
        m_user = KDUserInfo();
        m_accountRegistration.state = KD_REGISTER_NONE;
        m_accountFailure = KD_OK;
        registration = m_accountRegistration;
    }
    m_backend->signOut(token);
    // The diagnosis drops what it knew for the account.
    m_diagnosis->forget();
    publishScene();
    raise([registration](IAVEventHandler &handler) {
        KDRegisterInfo copy = registration;
        handler.onRegisterInfo(copy);
    });
    return KD_OK;
}

int CAVEngine::getUserInfo(KDUserInfo &info)
{
    if (const int forced = enter("getUserInfo")) {
        return forced;
    }
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return KD_ERR_NOT_SIGNED_IN;
        }
        token = m_user.token;
    }
    KDUserInfo fresh;
    const int rc = m_backend->refreshUser(token, fresh);
    // A failed refresh leaves the stored user and the caller's struct untouched.
    if (rc != KD_OK) {
        return rc;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = fresh;
    info = fresh;
    return KD_OK;
}

std::string CAVEngine::getDisplayName()
{
    enter("getDisplayName");
    std::lock_guard<std::mutex> lock(m_mutex);
    // Signed out, the local name is used; it starts as the machine's host name.
    return m_signedIn ? m_user.displayName : m_localName;
}

int CAVEngine::changeDisplayName(const char *display_name)
{
    if (const int forced = enter("changeDisplayName", str(display_name))) {
        return forced;
    }
    const std::string name = str(display_name);
    if (name.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    std::string token;
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        signedIn = m_signedIn;
        token = m_user.token;
    }
    // When signed in the server must take the name first; its refusal code is returned and nothing
    // local changes. Signed out, only the local name changes.
    if (signedIn) {
        if (const int rc = m_backend->changeDisplayName(token, name)) {
            return rc;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (signedIn) {
            m_user.displayName = name;
        } else {
            m_localName = name;
        }
    }
    publishScene();
    return KD_OK;
}

int CAVEngine::downloadUserImage(const char *path)
{
    if (const int forced = enter("downloadUserImage", str(path))) {
        return forced;
    }
    const std::string target = str(path);
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return KD_ERR_NOT_SIGNED_IN;
        }
        token = m_user.token;
    }
    // The sign-in is checked before the path, so an empty path while signed out returns
    // KD_ERR_NOT_SIGNED_IN.
    if (target.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    post([this, token, target] {
        std::string bytes;
        COutcome outcome = m_backend->downloadUserImage(token, bytes);
        if (outcome.ok()) {
            // Written beside and renamed, so a reader never sees half a picture.
            const QString file = QString::fromLocal8Bit(target.c_str());
            QFile partial(file + QStringLiteral(".part"));
            const bool written = partial.open(QIODevice::WriteOnly) &&
                                 partial.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
            partial.close();
            // QFile::rename does not overwrite, so the old file is removed first; a reader sees
            // either no file or the whole picture.
            QFile::remove(file);
            // A failed write or rename removes the partial file and reports KD_ERR_FILE as an
            // error event instead of completion.
            if (!written || !partial.rename(file)) {
                partial.remove();
                outcome = COutcome(KD_ERR_FILE);
            }
        }
        if (!outcome.ok()) {
            raiseError("downloadUserImage", outcome);
            return;
        }
        deliver([target](IAVEventHandler &handler) { handler.onDownloadUserImageComplete(target.c_str()); });
    });
    return KD_OK;
}

int CAVEngine::uploadUserImage(const char *path)
{
    if (const int forced = enter("uploadUserImage", str(path))) {
        return forced;
    }
    const std::string source = str(path);
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signedIn) {
            return KD_ERR_NOT_SIGNED_IN;
        }
        token = m_user.token;
    }
    post([this, token, source] {
        const COutcome outcome = m_backend->uploadUserImage(token, source);
        if (outcome.mayHaveArrived()) {
            // The server may keep the picture: the client asks it.
            writeLog("uploadUserImage " + outcome.describe());
            raiseError("uploadUserImage", COutcome(KD_ERR_NO_ANSWER));
            return;
        }
        if (!outcome.ok()) {
            // A definite failure reports the backend's own reason.
            raiseError("uploadUserImage", outcome);
            return;
        }
        deliver([source](IAVEventHandler &handler) { handler.onUploadUserImageComplete(source.c_str()); });
    });
    return KD_OK;
}

int CAVEngine::getRegisterInfo(int type, KDRegisterInfo &info)
{
    if (const int forced = enter("getRegisterInfo", std::to_string(type))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the account and SIP registrations exist; any other type is refused.
    if (type == KD_CALL_TYPE_ACCOUNT) {
        info = m_accountRegistration;
        return KD_OK;
    }
    if (type == KD_CALL_TYPE_SIP) {
        info = m_sipRegistration;
        return KD_OK;
    }
    return KD_ERR_INVALID_ARGUMENT;
}

// ---- call -----------------------------------------------------------------

int CAVEngine::dialOut(const char *number, bool enable_video)
{
    const std::string dialled = str(number);
    std::string password;
    // The password is split off before enter, so the record holds "1001@host,1" for the dial
    // "1001*secret@host" with video.
    const std::string plainNumber = splitPassword(dialled, &password);
    if (const int forced = enter("dialOut", plainNumber + "," + flag(enable_video))) {
        return forced;
    }
    // A number with nothing before its @, or an empty one, has no meeting to join.
    if (meetingKey(plainNumber).empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    // When this dial names the ringing meeting it answers the ring with the dialled password
    // instead of starting a new call.
    if (dialAnswersRing(plainNumber)) {
        return answerRing(enable_video, password);
    }
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Any call already ringing, dialling or connected makes a dial busy.
        if (m_phase != CallPhase::Idle) {
            return KD_ERR_BUSY;
        }
        m_phase = CallPhase::Dialling;
        // The new serial ties the join queued below to this dial; a hang-up in the meantime
        // changes it.
        serial = ++m_callSerial;
        m_call.clear();
        m_call.svcCallAction = 0;
        m_call.conference_number = plainNumber;
        m_call.password = password;
        m_call.isAudioOnly = !enable_video;
        m_call.peer = meetingKey(plainNumber);
    }
    // The join runs on the dispatcher, so dialOut returns before the server is asked.
    post([this, serial, plainNumber, password] { joinDialled(serial, plainNumber, password); });
    return KD_OK;
}

// A dial into the meeting that is ringing is its answer: that is how a
// meeting password goes with the answer.
bool CAVEngine::dialAnswersRing(const std::string &plainNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phase == CallPhase::Incoming && m_ringJoinsMeeting &&
           meetingKey(plainNumber) == meetingKey(m_call.conference_number);
}

// On the dispatcher: joins the meeting of a dial, or of an answered ring, at
// the server; refused, the call ends with the server's reason.
void CAVEngine::joinDialled(uint64_t serial, const std::string &number, const std::string &password)
{
    KDMeetingInfo meeting;
    const size_t at = number.find('@');
    // The server follows the @: "1001@host" gives "host", and a number without @ gives an empty
    // server.
    const std::string server = at == std::string::npos ? std::string() : number.substr(at + 1);
    KDJoinRequest who;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        who.displayName = m_signedIn ? m_user.displayName : m_localName;
        who.video = !m_call.isAudioOnly;
    }
    const COutcome outcome = m_backend->joinMeeting(meetingKey(number), password, server, who, meeting);
    noteCallServer(server, outcome);
    if (outcome.ok()) {
        // A meeting that reports callers ahead waits in the queue before connecting; otherwise it
        // connects at once.
        if (meeting.waitQueue > 0) {
            waitInQueue(serial, meeting, meeting.waitQueue);
        } else {
            connectDialled(serial, meeting);
        }
        return;
    }
    KDCallInfo info;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The user may have hung up while the meeting was looked up.
        if (m_phase != CallPhase::Dialling || m_callSerial != serial) {
            return;
        }
        m_phase = CallPhase::Idle;
        // The error is kept on the call record, so onCallEnd carries the same reason as the
        // onError that follows it.
        m_call.err = outcome.toError("onCallEnd");
        info = m_call;
    }
    publishScene();
    deliver([info](IAVEventHandler &handler) {
        KDCallInfo copy = info;
        handler.onCallEnd(copy);
    });
    // The call controller hears that the call is over; the user hears why.
    raiseError("onCallEnd", outcome);
}

bool CAVEngine::stillDialling(std::unique_lock<std::mutex> &lock, uint64_t serial, const KDMeetingInfo &meeting)
{
    // The call is still this dial only when the phase and serial both match.
    if (m_phase == CallPhase::Dialling && m_callSerial == serial) {
        return true;
    }
    // The meeting was joined at the server but the call moved on, so it is owed a leave. The
    // caller must return at once, as the lock is no longer held.
    m_presence.owe(meeting);
    // Queued without the lock: posting takes it.
    lock.unlock();
    post([this] { m_presence.leaveOwed(); });
    return false;
}

// On the dispatcher: a dialled meeting was joined and the call connects,
// unless the user hung up meanwhile, which leaves the meeting at once.
void CAVEngine::connectDialled(uint64_t serial, const KDMeetingInfo &meeting)
{
    KDCallInfo info;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!stillDialling(lock, serial, meeting)) {
            return;
        }
        // The meeting replaces whatever was shown, and the call's start time is taken for the
        // call's duration.
        m_phase = CallPhase::Connected;
        m_meeting = meeting;
        // A person called directly is the one picture; a meeting shows
        // whoever is in it, nobody at first when the caller is the first.
        if (meeting.pointToPoint) {
            m_meeting.participants.add(meeting.name);
        }
        // The peer becomes the meeting's name, whether a person or a meeting was called.
        m_call.peer = meeting.name;
        // A direct call is of the engine's call type 1; the peer is the person called.
        m_call.svcCallType = meeting.pointToPoint ? 1 : 0;
        m_callStart = Clock::now();
        // The microphone and camera keep what the user chose before
        // dialling ("Turn off Microphone" holds through the connect).
        m_hostMuted = false;
        info = m_call;
    }
    publishScene();
    // The diagnosis learns of the call before the client hears it connected.
    m_diagnosis->setInCall(true);
    deliver([info](IAVEventHandler &handler) {
        KDCallInfo copy = info;
        handler.onCallConnected(copy);
    });
    // Network rating follows every connect; the meeting watch runs only for meetings, not direct
    // calls.
    startNetworkRating(serial);
    if (!meeting.pointToPoint) {
        startMeetingWatch(serial);
    }
}

int CAVEngine::acceptCall(bool enable_video)
{
    if (const int forced = enter("acceptCall", flag(enable_video))) {
        return forced;
    }
    return answerRing(enable_video, std::string());
}

// Answers the ringing call; a ring into a meeting joins it with the password
// given (empty for none).
int CAVEngine::answerRing(bool enable_video, const std::string &meetingPassword)
{
    KDCallInfo info;
    uint64_t serial = 0;
    bool joins = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Incoming) {
            return KD_ERR_NO_CALL;
        }
        // The call is audio only when either the ring or the answer says so.
        m_call.isAudioOnly = m_call.isAudioOnly || !enable_video;
        serial = m_callSerial;
        joins = m_ringJoinsMeeting;
        if (joins) {
            // A meeting ring goes back to Dialling and keeps its serial, so joinDialled's check
            // passes for this answer.
            m_phase = CallPhase::Dialling;
            // The call's record carries its password, as a dial's does.
            m_call.password = meetingPassword;
            info = m_call;
        } else {
            // A direct ring connects locally with the peer as the one participant; the server is
            // not asked.
            m_phase = CallPhase::Connected;
            m_meeting = KDMeetingInfo();
            m_meeting.number = m_call.conference_number;
            m_meeting.name = m_call.peer;
            m_meeting.participants.add(m_call.peer);
            m_callStart = Clock::now();
            m_hostMuted = false;
            info = m_call;
        }
    }
    if (joins) {
        // A ring is an invitation into a meeting of the server that rang:
        // answering it joins the meeting as a dial does, refusals and all.
        const std::string number = info.conference_number;
        post([this, serial, number, meetingPassword] { joinDialled(serial, number, meetingPassword); });
        return KD_OK;
    }
    m_diagnosis->setInCall(true);
    publishScene();
    raise([info](IAVEventHandler &handler) {
        KDCallInfo copy = info;
        handler.onCallConnected(copy);
    });
    startNetworkRating(serial);
    return KD_OK;
}

void CAVEngine::endCall(int code, const std::string &msg, uint64_t serial)
{
    KDCallInfo info;
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // kAnyCall ends whatever is there, even when idle, so hangUp always yields onCallEnd. A
        // specific serial ends the call only while it is still current and not idle, so a timer
        // for an older call does nothing.
        if (serial != kAnyCall && (m_callSerial != serial || m_phase == CallPhase::Idle)) {
            return;
        }
        signedIn = m_signedIn;
        info = m_call;
        m_phase = CallPhase::Idle;
        // Raising the serial makes every task still queued for this call, joins and timers alike,
        // find itself outdated.
        ++m_callSerial;
        // The meeting joined is owed a leave, which is posted below so it runs on the dispatcher.
        m_presence.owe(m_meeting);
        m_meeting = KDMeetingInfo();
        m_sendingType = 0;
        m_receivingType = 0;
        m_remoteSender.clear();
        m_contentFrame = QImage();
        m_hostMuted = false;
        m_call.clear();
    }
    // Sending ended with the call, so capture is stopped.
    updateScreenCapture();
    noteCallEnded(signedIn);
    // A code of 0 ends the call without a reason; a non-zero code becomes a call-type error with
    // the given message.
    info.err.clear();
    if (code) {
        info.err.type = KD_ERROR_TYPE_CALL;
        info.err.action = "onCallEnd";
        info.err.code = code;
        info.err.msg = msg;
    }
    publishScene();
    post([this] { m_presence.leaveOwed(); });
    raise([info](IAVEventHandler &handler) {
        KDCallInfo copy = info;
        handler.onCallEnd(copy);
    });
    if (code) {
        // Why the far end ended the call is for the user to read.
        const KDError reason = info.err;
        raise([reason](IAVEventHandler &handler) {
            KDError copy = reason;
            handler.onError(copy);
        });
    }
}

int CAVEngine::hangUp()
{
    if (const int forced = enter("hangUp")) {
        return forced;
    }
    // Whatever the state, the client hears that the call is over.
    endCall(KD_OK, std::string());
    return KD_OK;
}

int CAVEngine::declineCall()
{
    if (const int forced = enter("declineCall")) {
        return forced;
    }
    // Declining takes the same path as hanging up: the ring ends with no reason given.
    endCall(KD_OK, std::string());
    return KD_OK;
}

bool CAVEngine::conferenceControllable()
{
    enter("conferenceControllable");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_phase != CallPhase::Connected) {
        return false;
    }
    // The server says so when it lists participants; the in-memory model
    // names the hosts.
    const std::vector<std::string> &hosts = m_meeting.hosts;
    // Being signed in is required; then either the server's flag or being listed as a host makes
    // the meeting controllable.
    return m_signedIn &&
           (m_meeting.controllable || std::find(hosts.begin(), hosts.end(), m_user.username) != hosts.end());
}

int CAVEngine::requestRemoteUnmute(bool request)
{
    if (const int forced = enter("requestRemoteUnmute", flag(request))) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a connected call is checked; nothing is sent anywhere.
    return m_phase == CallPhase::Connected ? KD_OK : KD_ERR_NO_CALL;
}

int CAVEngine::getStats(KDStats &stats)
{
    if (const int forced = enter("getStats")) {
        return forced;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_phase != CallPhase::Connected) {
        return KD_ERR_NO_CALL;
    }
    // Statistics given through the control interface take precedence over synthesised ones.
    if (m_calls.givenStats(stats)) {
        return KD_OK;
    }
    stats = KDStats();
    // Media travels encrypted exactly when the engine talks to its server over TLS.
    const bool encrypted = m_secure;
    const float rate = float(m_bandwidth);
    auto add = [&stats, encrypted](int media, int direction, const char *codec, float lineRate, int width, int height) {
        // Streams past KDStats::kMaxStreams are dropped, so a large meeting fills the array and no
        // more.
        if (stats.count >= KDStats::kMaxStreams) {
            return;
        }
        KDStreamStats &stream = stats.streams[stats.count++];
        stream.mediaType = media;
        stream.direction = direction;
        stream.codec = codec;
        stream.lineRate = lineRate;
        stream.actualLineRate = lineRate * 0.93f;
        stream.frameRate = media == 0 ? 0.0f : 30.0f;
        stream.width = width;
        stream.height = height;
        stream.packetsLost = 0;
        stream.packetLostRate = 0.0f;
        stream.encrypted = encrypted;
    };
    // Audio always gets one stream each way at 64 kbps, audio-only calls included.
    add(0, 0, "OPUS", 64.0f, 0, 0);
    add(0, 1, "OPUS", 64.0f, 0, 0);
    if (!m_call.isAudioOnly) {
        const int height = m_hd ? 1080 : 720;
        add(1, 0, "H.264", rate, height * 16 / 9, height);
        // A stream for each picture of the remote video, however large the meeting.
        for (size_t i = 0; i < m_meeting.participants.shown().size(); ++i) {
            add(1, 1, "H.264", rate / 2, 640, 360);
        }
    }
    if (m_sendingType != 0 || m_receivingType != 0) {
        // One content stream: type 3 when either side shares a whiteboard, type 2 otherwise, sent
        // when this side sends and received otherwise.
        add(m_sendingType == 3 || m_receivingType == 3 ? 3 : 2, m_sendingType != 0 ? 0 : 1, "H.264", 512.0f, 1920,
            1080);
    }
    return KD_OK;
}

int CAVEngine::sendDTMF(char key)
{
    if (const int forced = enter("sendDTMF", std::string(1, key))) {
        return forced;
    }
    // strchr also finds a '\0' key, at the string's end, so it is refused separately.
    if (!std::strchr("0123456789*#ABCD", key) || key == '\0') {
        return KD_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phase == CallPhase::Connected ? KD_OK : KD_ERR_NO_CALL;
}

// ---- feedback and diagnostics ---------------------------------------------

int CAVEngine::uploadFeedbackFiles(std::vector<std::string> files, std::string contact, std::string description)
{
    return uploadFeedbackFilesWithAddress(std::move(files), std::move(contact), std::move(description), std::string());
}

int CAVEngine::uploadFeedbackFilesWithAddress(std::vector<std::string> files, std::string contact,
                                              std::string description, std::string address)
{
    // The record lists file names each followed by a semicolon, "a.log;b.zip;" for two files, and
    // then the address; contact and description are not recorded.
    std::string names;
    for (const std::string &file : files) {
        names += file + ";";
    }
    if (const int forced = enter("uploadFeedbackFiles", names + "," + address)) {
        return forced;
    }
    if (files.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    // Uploads run one after another on the dispatcher, in the order asked,
    // each ending with 100 or a negative value.
    post([this, files, contact, description, address] {
        bool signedIn = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            signedIn = m_signedIn;
        }
        // Only an address of its own takes feedback without a sign-in.
        const COutcome outcome =
            address.empty() && !signedIn
                ? COutcome(KD_ERR_NOT_SIGNED_IN)
                : m_backend->uploadFeedback(files, contact, description, address, [this](int progress) {
                      deliver([progress](IAVEventHandler &handler) { handler.onUploadFeedback(progress); });
                  });
        if (outcome.ok()) {
            return;
        }
        // Why, before the failure itself: the server's words, or that it
        // did not answer, reach the one who waits for the result.
        raiseError("uploadFeedbackFiles", outcome);
        // A failure is passed on negated, so a result of 3 arrives as -3, apart from the progress
        // values up to 100.
        const int failure = -outcome.result();
        deliver([failure](IAVEventHandler &handler) { handler.onUploadFeedback(failure); });
    });
    return KD_OK;
}

// ---- handler registration -------------------------------------------------

int CAVEngine::registerEventHandler(IAVEventHandler *handler)
{
    if (const int forced = enter("registerEventHandler")) {
        return forced;
    }
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    // A new handler replaces the earlier one, and a null pointer is stored as given; deliver then
    // skips events.
    m_handler = handler;
    return KD_OK;
}

int CAVEngine::unregisterEventHandler(IAVEventHandler *handler)
{
    enter("unregisterEventHandler");
    // Taking the lock waits for an event being delivered to finish, so the
    // handler is never called once this returns.
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    // Only the handler now registered can be unregistered; any other pointer is refused and the
    // registered one stays.
    if (m_handler != handler) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    m_handler = nullptr;
    return KD_OK;
}

// ---- control --------------------------------------------------------------

void CAVEngine::setEventLatency(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative latency counts as none.
    m_latencyMs = std::max(0, milliseconds);
}

bool CAVEngine::waitForIdle(int timeoutMs)
{
    return m_dispatcher.waitForIdle(timeoutMs);
}

void CAVEngine::failNext(const std::string &operation, int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Codes for one operation queue in the order given, each used by one later call.
    m_failures[operation].push_back(code);
}

std::vector<KDOperationRecord> CAVEngine::operations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The record is returned as a copy, so the caller can read it while the engine goes on
    // recording.
    return std::vector<KDOperationRecord>(m_operations.begin(), m_operations.end());
}

uint64_t CAVEngine::contentFramesTaken() const
{
    return m_contentFrames.taken();
}

KDContentFrame CAVEngine::latestContentFrame() const
{
    return m_contentFrames.latest();
}

std::vector<KDRenderStats> CAVEngine::renderStats() const
{
    // Without a renderer the stats still hold one entry per stream, from CVideoRenderer::noStats.
    return m_renderer ? m_renderer->stats() : CVideoRenderer::noStats();
}

std::vector<KDRenderStats> CAVEngine::renderWindowStats() const
{
    return m_renderer ? m_renderer->windowStats() : std::vector<KDRenderStats>();
}

uint64_t CAVEngine::contentFramesCaptured() const
{
    return m_contentFrames.captured();
}

void CAVEngine::updateScreenCapture()
{
    bool capture = false;
    QRect area;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The engine captures only while connected, sending content of type 2 from a screen source
        // (type 0).
        capture = m_phase == CallPhase::Connected && m_sendingType == 2 && m_contentSource.type == 0;
        area = QRect(m_contentSource.captureX, m_contentSource.captureY, m_contentSource.captureSize.width,
                     m_contentSource.captureSize.height);
    }
    // An empty capture area stops the capture even when every other condition holds.
    if (capture && !area.isEmpty()) {
        m_screenCapture->start(area);
    } else {
        m_screenCapture->stop();
    }
}

void CAVEngine::takeCapturedFrame(const QImage &frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A frame grabbed just before the sending or the source changed.
        if (m_sendingType != 2 || m_contentSource.type != 0) {
            return;
        }
        m_contentFrame = frame;
        // The frame becomes the shared picture and is counted as one the engine captured itself.
        m_contentFrames.capture(frame);
    }
    publishScene();
}

void CAVEngine::clearOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operations.clear();
}

void CAVEngine::setOperationListener(std::function<void(const std::string &)> listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operationListener = std::move(listener);
}

IAVEventHandler *CAVEngine::eventHandler()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    return m_handler;
}

void CAVEngine::addServer(const KDModelServer &server)
{
    m_backend->addServer(server);
}

void CAVEngine::addAccount(const KDModelAccount &account)
{
    m_backend->addAccount(account);
}

void CAVEngine::addMeeting(const KDModelMeeting &meeting)
{
    m_backend->addMeeting(meeting);
}

bool CAVEngine::loadModel(const std::string &jsonPath)
{
    return m_backend->loadModel(jsonPath);
}

void CAVEngine::injectIncomingCall(const std::string &peer, const std::string &number, bool audioOnly)
{
    // A ring injected here never joins a meeting at the server; it answers as a direct call.
    ring(peer, number, audioOnly, false);
}

void CAVEngine::ring(const std::string &peer, const std::string &number, bool audioOnly, bool fromServer)
{
    KDCallInfo info;
    uint64_t serial = 0;
    bool watched = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A ring while any call exists is ignored without an event.
        if (m_phase != CallPhase::Idle) {
            return;
        }
        m_phase = CallPhase::Incoming;
        // A ring without a number invites into nothing that could be joined.
        m_ringJoinsMeeting = fromServer && !number.empty();
        // Each ring has its own serial, so its timeout and watch end only this ring.
        ++m_callSerial;
        m_call.clear();
        m_call.peer = peer;
        m_call.conference_number = number;
        m_call.isAudioOnly = audioOnly;
        // A ring is a direct call (type 1) unless answering turns it into a meeting join.
        m_call.svcCallType = 1;
        info = m_call;
        serial = m_callSerial;
        watched = m_ringJoinsMeeting;
    }
    raise([info](IAVEventHandler &handler) {
        KDCallInfo copy = info;
        handler.onCallIncoming(copy);
    });
    // Every ring gets a timeout; only a ring that can be joined is also watched at the server.
    startRingTimeout(serial);
    if (watched) {
        startRingWatch(serial, number);
    }
}

void CAVEngine::injectRemoteHangUp(int code)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase == CallPhase::Idle) {
            return;
        }
    }
    // A code of 0 ends the call with no message and no reason.
    endCall(code, code ? "ended by the far end" : "");
}

void CAVEngine::injectRemoteContent(bool start, bool whiteboard, const std::string &senderName)
{
    KDContentInfo info;
    info.dir = 1;
    info.type = whiteboard ? 3 : 2;
    info.enabled = start;
    info.senderName = senderName;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase != CallPhase::Connected) {
            return;
        }
        // A stopped share clears both the received type and the sender, so the scene no longer
        // shows a sender's name.
        m_receivingType = start ? info.type : 0;
        m_remoteSender = start ? senderName : std::string();
    }
    publishScene();
    raise([info](IAVEventHandler &handler) {
        KDContentInfo copy = info;
        handler.onContent(copy);
    });
}

void CAVEngine::injectError(const KDError &error)
{
    raise([error](IAVEventHandler &handler) {
        KDError copy = error;
        handler.onError(copy);
    });
}

void CAVEngine::injectWarning(int code, const std::string &msg)
{
    raise([code, msg](IAVEventHandler &handler) {
        KDWarn warn;
        warn.code = code;
        warn.msg = msg;
        handler.onWarn(warn);
    });
}

void CAVEngine::injectRegistrationState(int type, int state)
{
    KDRegisterInfo registration;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Any type other than SIP changes the account registration.
        KDRegisterInfo &target = type == KD_CALL_TYPE_SIP ? m_sipRegistration : m_accountRegistration;
        target.state = state;
        registration = target;
    }
    raise([registration](IAVEventHandler &handler) {
        KDRegisterInfo copy = registration;
        handler.onRegisterInfo(copy);
    });
}

void CAVEngine::injectDeviceAdded(const KDDevice &device)
{
    // Changes to the device list go to the media devices.
    m_media->devices().add(device);
}

void CAVEngine::injectDeviceRemoved(int type, unsigned id)
{
    m_media->devices().remove(type, id);
}

void CAVEngine::setSyntheticMicLevel(float level)
{
    m_media->setSyntheticMicLevel(level);
}

void CAVEngine::pollDevices()
{
    m_media->pollNow();
}

void CAVEngine::setDevicePollInterval(int milliseconds)
{
    m_media->setPollInterval(milliseconds);
}

void CAVEngine::addContentSource(const KDContentSourceInfo &source)
{
    m_addedSources.add(source);
}

void CAVEngine::clearContentSources()
{
    m_addedSources.clear();
}

void CAVEngine::injectHostMute(bool muted)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hostMuted = muted;
        // The host's mute also turns the microphone off; lifting it leaves the microphone off
        // until the user turns it on.
        if (muted) {
            m_micOn = false;
        }
    }
    // The handler hears 1 for muted and 0 for unmuted.
    raise([muted](IAVEventHandler &handler) { handler.onMicMutedShow(muted ? 1 : 0); });
}

void CAVEngine::injectVideoMuted(int muted)
{
    raise([muted](IAVEventHandler &handler) { handler.onVideoMutedShow(muted); });
}

// ---- calls ----

void CAVEngine::setStats(const KDStats &stats)
{
    m_calls.setStats(stats);
}

void CAVEngine::clearStats()
{
    m_calls.clearStats();
}

void CAVEngine::injectWaitQueue(int size)
{
    raise([size](IAVEventHandler &handler) { handler.onWaitQueue(size); });
}

// ---- the library's entry points ------------------------------------------

namespace {

std::mutex &registryMutex()
{
    // Function-local statics are made on first use, so the registry exists before any engine does.
    static std::mutex mutex;
    return mutex;
}

std::vector<CAVEngine *> &liveEngines()
{
    static std::vector<CAVEngine *> engines;
    return engines;
}

std::atomic<bool> &refuseNextCreation()
{
    static std::atomic<bool> refuse{false};
    return refuse;
}

} // namespace

void failNextEngineCreation()
{
    refuseNextCreation().store(true);
}

IEngineControl *engineControl(IAVEngine *engine)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    // Only an engine still in the registry has a control; a deleted or foreign pointer gives null.
    for (CAVEngine *live : liveEngines()) {
        if (live == engine) {
            return live;
        }
    }
    return nullptr;
}

IEngineControl *currentEngineControl()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    // The newest live engine is the last one added.
    return liveEngines().empty() ? nullptr : liveEngines().back();
}

} // namespace sdk
} // namespace kd

kd::engine::IAVEngine *createAVEngine()
{
    // exchange clears the flag as it reads it, so one failNextEngineCreation fails exactly one
    // creation.
    if (kd::sdk::refuseNextCreation().exchange(false)) {
        return nullptr;
    }
    // The engine is registered after it is fully built, so engineControl never returns one still
    // being constructed.
    auto *engine = new kd::sdk::CAVEngine(kd::sdk::createBackend());
    std::lock_guard<std::mutex> lock(kd::sdk::registryMutex());
    kd::sdk::liveEngines().push_back(engine);
    return engine;
}

void deleteAVEngine(kd::engine::IAVEngine *engine)
{
    if (!engine) {
        return;
    }
    // The pointer is only cast and compared until it is found in the registry; nothing is called
    // on it before that.
    auto *concrete = static_cast<kd::sdk::CAVEngine *>(engine);
    {
        std::lock_guard<std::mutex> lock(kd::sdk::registryMutex());
        auto &engines = kd::sdk::liveEngines();
        const auto found = std::find(engines.begin(), engines.end(), concrete);
        // An object this library did not make, or one already deleted, is left alone.
        if (found == engines.end()) {
            return;
        }
        // Taking it out of the registry first means no control lookup can return it during
        // destruction.
        engines.erase(found);
    }
    // The registry lock is not held here, so the destructor's release, logging and listener call
    // may take their time.
    delete concrete;
}
