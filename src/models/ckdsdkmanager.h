/*
 * Declares the one gateway between the program and the audio-video engine: a single process-wide
 * instance, reached through a static atomic pointer, holds the engine pointer and the event
 * observer. Callers use it in two directions: they call the wrapper methods, most of which return
 * a bool, and they connect to the event signals, whose parameters are all passed by value. The
 * instance has to exist before getInstance is dereferenced, so the login manager calls
 * initInstance first, then setLog and enableLog, then initialize and the remaining set-up calls.
 */
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QWidget>

#include "engine/iavengine.h"
#include "engine/kdmetatypes.h"

namespace kd_app {
namespace models {

// Declared only; its definition lives with the manager's implementation, and the header needs no
// more than a pointer to it.
class CKDSdkEventObserver;

// The one object that talks to the engine: owns it and the event observer,
// re-emits the observer's events on the graphical thread and wraps every
// engine operation the program uses in one logged method.
class CKDSdkManager : public QObject
{
    Q_OBJECT

public:
    // The constructor and destructor are private, so only these static members can create or
    // destroy the instance.
    static void initInstance();
    static void releaseInstance();
    // The login manager's helpers dereference this result without a check, so initInstance has to
    // have run before any of them is used.
    static CKDSdkManager *getInstance();

    // Set-up
    void setLog(int level, const char *log_path, const char *log_file_name, unsigned max_file_size);
    // The login manager turns logging on right after setLog, at log level 1, in the user's
    // configuration folder.
    void enableLog(bool enable);
    // Takes a folder and a file name separately; the login manager passes the same user
    // configuration folder it gave setLog.
    bool initialize(const char *config_path, const char *config_file_name);
    bool setRootCA(const char *path);
    bool enableWhiteBoard(bool enable);
    bool setUserAgent(const char *company, const char *version);
    bool enableSecure(bool enable);
    bool enablePreview(bool enable);
    // In kbps. On a first run the login manager sets 2048 here and records a flag in the user
    // configuration, so a later user choice is not overwritten.
    bool setBandwidth(unsigned kbps);
    // The login manager reads this only to log it before deciding whether to call setBandwidth.
    unsigned getBandwidth();

    // Account and sign-in
    bool getFeature(const char *server, unsigned port, kd::engine::AVFeature &feature);
    // Without a key: the login manager passes type 1 when the server's feature asks for AES and 0
    // otherwise, then sends the result to avlogin.
    std::string encryptPassword(int type, const char *text);
    // The login manager ignores this return value; a successful sign-in is reported later through
    // eventLoginSucceed.
    bool avlogin(const char *server, unsigned port, const char *username, const char *password);
    bool avlogout();
    // With a key: the login manager stores this output in the user configuration and reads it back
    // through descryptPassword with the same type and key, so both calls must use matching values.
    std::string encryptPassword(int type, const char *text, const char *key);
    std::string descryptPassword(int type, const char *text, const char *key, const char *iv);
    // Fills info in place and returns whether it succeeded; the login manager relies on this to
    // refresh the session token.
    bool getUserInfo(kd::engine::KDUserInfo &info);
    std::string getDisplayName();
    // result, when given, receives the engine's code (0 on success).
    bool changeDisplayName(const char *display_name, int *result = nullptr);
    kd::engine::KDPasswordPolicy getPasswordPolicy();
    bool validatePassword(const char *password);
    // failure, when given, receives why a change failed; result, the
    // engine's code (0 on success, kNoAnswer when the outcome is not known).
    bool changePassword(const char *oldPassword, const char *newPassword, kd::engine::KDError *failure = nullptr,
                        int *result = nullptr);
    // The same on a pool thread, as a silent server keeps the engine waiting
    // for seconds; done runs on the graphical thread with the engine's code
    // and why the change failed, and not at all once context is gone.
    void changePasswordInBackground(const QString &oldPassword, const QString &newPassword, QObject *context,
                                    std::function<void(int result, const kd::engine::KDError &failure)> done);
    // The display name changed, and the user's own record read from the
    // server, on a pool thread as well.
    void changeDisplayNameInBackground(const QString &displayName, QObject *context,
                                       std::function<void(int result)> done);
    void getUserInfoInBackground(QObject *context,
                                 std::function<void(int result, const kd::engine::KDUserInfo &info)> done);
    // Completion arrives as eventDownloadUserImageComplete, carrying the path of the file the
    // engine wrote.
    bool downloadUserImage(const char *path);
    bool uploadUserImage(const char *path);
    bool getRegisterInfo(int type, kd::engine::KDRegisterInfo &info);
    bool registerSIPServer(const char *domain, const char *displayName, const char *username, const char *password,
                           const char *protocol);
    bool unregisterSIPServer();

    // Call
    bool setUserImage(const char *background_file_path, const char *user_image_path);
    bool dialOut(const char *number, bool enable_video);
    bool acceptCall(bool enable_video);
    bool hangUp();
    bool declineCall();
    bool conferenceControllable();
    bool requestRemoteUnmute(bool request);
    bool sendDTMF(char key);
    bool getStats(kd::engine::KDStats &stats);

    // Devices and audio
    std::vector<kd::engine::KDDevice> getDevices(kd::engine::KD_DEVICE_TYPE type);
    kd::engine::KDDevice getDevice(kd::engine::KD_DEVICE_TYPE type);
    void setDevice(kd::engine::KD_DEVICE_TYPE type, unsigned id);
    bool enableMicMeter(bool enable);
    float getMicVolume();
    bool setAudioFile(const QString &path);
    bool startAudioPlay(int kind);
    bool stopAudioPlay();
    bool isAudioPlaying();
    kd::engine::KDVolume getVolume(kd::engine::KD_DEVICE_TYPE type);
    bool setVolume(kd::engine::KD_DEVICE_TYPE type, const kd::engine::KDVolume &vol);
    bool micEnabled();
    bool enableMic(bool enable);
    bool enableNoiseSuppression(bool enable);

    // Video
    bool setRenderType(int type);
    int getRenderType();
    bool setLocalVideoWindow(WId id);
    bool setRemoteVideoWindow(WId id);
    bool setRemoteContentWindow(WId id);
    bool setLocalContentWindow(WId id, int mode);
    bool repaintVideo();
    bool cameraEnabled();
    bool enableCamera(bool enable);
    bool highFPSEnabled();
    bool enableHighFPS(bool enable);
    bool enableHD(bool enable);
    bool HDEnabled();
    bool enableHardDecoder(bool enable);
    bool enableHardEncoder(bool enable);

    // Content
    std::vector<kd::engine::KDContentSourceInfo> getContentSourceList();
    // The bitmap is filled through the caller's pointer, limited to maxWidth by maxHeight.
    bool getContentSourceBitmap(const kd::engine::KDContentSourceInfo &info, int bitmapType, int maxWidth,
                                int maxHeight, kd::engine::KDBitmap *bitmap);
    void releaseContentSourceBitmap(kd::engine::KDBitmap *bitmap);
    bool setLocalContentSource(const kd::engine::KDContentSourceInfo &info);
    bool sendContent();
    bool sendWhiteBoard();
    bool stopContent();
    bool enableContentAudio(bool enable);
    bool contentAudioEnabled();
    bool enableContentHighFPS(bool enable);
    bool enableContent(bool enable);
    bool contentEnabled();

    // Feedback and diagnostics
    bool uploadFeedbackfile(const QString &path, const QString &contact, const QString &description);
    bool uploadFeedbackFilesWithAddress(const QString &path, const QString &contact, const QString &description,
                                        const QString &address);
    kd::engine::KDDiag getDiag();
    std::string getDiagString();

signals:
    // Every signal below passes its data by value, so each receiver holds its own copy no matter
    // which thread emitted it.
    void eventError(kd::engine::KDError err);
    void eventWarn(kd::engine::KDWarn warn);
    // Carries the user record with its token; the login manager treats each emission as a
    // successful sign-in or a renewed one.
    void eventLoginSucceed(kd::engine::KDUserInfo user);
    // The login manager keeps the previous record before replacing it with this one.
    void eventRegisterInfo(kd::engine::KDRegisterInfo info);
    // The login manager copies this file to the avatar path and then deletes it.
    void eventDownloadUserImageComplete(std::string szPath);
    void eventUploadUserImageComplete(std::string szPath);
    void eventNetworkState(bool reachable);
    void eventNetworkQuality(float quality_rating);
    void eventCallConnected(kd::engine::KDCallInfo info);
    void eventCallState(kd::engine::KDCallInfo info);
    void eventCallPeerConnected(kd::engine::KDCallInfo info);
    void eventCallEnd(kd::engine::KDCallInfo info);
    void eventContent(kd::engine::KDContentInfo info);
    void eventMuteSpeakingDetected();
    void eventMicMutedShow(bool mic_muted);
    void eventWaitQueue(int queue_size);
    void eventUploadFeedback(int number);
    void eventContentSourceStatusChange(kd::engine::KDVideoSize size, int x, int y, bool isOverlaidorMinimized,
                                        bool isAlive);
    void eventSIPRegister(bool registered);
    void eventSIPForceClear();
    void eventCallIncoming(kd::engine::KDCallInfo info);
    void eventVolume(kd::engine::KD_DEVICE_TYPE type, kd::engine::KDVolume vol);
    void eventDeviceAdded(kd::engine::KDDevice device);
    void eventDeviceRemoved(kd::engine::KDDevice device);
    void eventCurrentDeviceChanged(kd::engine::KDDevice device);
    void eventVideoMutedShow(int video_muted);

private:
    CKDSdkManager();
    ~CKDSdkManager() override;

    void createKDEngine();
    // Takes the calling method's name and line along with the source to be logged.
    void logContentSource(const char *method, int line, const kd::engine::KDContentSourceInfo &info);

    // Null until an engine is created; every wrapper method reaches the engine through this
    // pointer.
    kd::engine::IAVEngine *m_pAVEngine = nullptr;
    CKDSdkEventObserver *m_pEventObserver = nullptr;

    // Atomic, so threads that call getInstance concurrently read a whole pointer value.
    static std::atomic<CKDSdkManager *> s_pInstance;
};

} // namespace models
} // namespace kd_app
