/*
 * Declares the codes for devices, calls, registration, streams and pixel formats, and the plain
 * records that carry errors, warnings, calls, registration, content, devices, users, media
 * statistics and diagnostics between the client and the engine. Records nest by value (a call's
 * KDError, a capture's KDVideoSize, the diagnostic tree under KDDiag), so copying one copies
 * everything nested in it except what its raw pointers point at. A record's clear() sets the
 * members it touches back to their start values, and some of those are not zero: dir is 1,
 * framePixelFormat is RGB888 and contentEnabled is true.
 */
#pragma once

// Value records exchanged with the conferencing engine. Member order and widths
// follow the engine's layout; members the engine leaves unset start at zero so
// that no reader ever sees an indeterminate value.

#include <cstdint>
#include <string>
#include <vector>

#include "kdprotocolcodes.h"

namespace kd {
namespace engine {

// Opaque here: the handle is stored and passed on, never dereferenced by anything in this header.
typedef void *KDWindowHandle;

typedef enum _KD_DEVICE_TYPE {
    KD_DEVICE_MIC = 0,
    KD_DEVICE_SPEAKER = 1,
    KD_DEVICE_CAMERA = 2,
} KD_DEVICE_TYPE;

typedef enum _KD_CALL_TYPE {
    KD_CALL_TYPE_NONE = 0,
    KD_CALL_TYPE_ACCOUNT = 1,
    KD_CALL_TYPE_SIP = 2,
} KD_CALL_TYPE;

typedef enum _KD_REGISTER_STATE {
    KD_REGISTER_NONE = 0,
    KD_REGISTER_OK = 1,
    KD_REGISTER_FAILED = 2,
    KD_REGISTER_PROGRESS = 3,
    KD_REGISTER_REPLACED = 4,
} KD_REGISTER_STATE;

typedef enum _KD_STREAM_TYPE {
    KD_STREAM_AUDIO = 0,
    KD_STREAM_VIDEO = 1,
    KD_STREAM_CONTENT = 2,
    KD_STREAM_WHITEBOARD = 3,
} KD_STREAM_TYPE;

// Pixel formats of captured frames; the codes are QImage's format numbers.
typedef enum _KD_PIX_FMT {
    KD_PIX_FMT_RGB32 = 4, // what an X11 screen grab gives
    KD_PIX_FMT_ARGB32 = 5,
    KD_PIX_FMT_ARGB32_PREMULTIPLIED = 6,
    KD_PIX_FMT_RGB888 = 13,
} KD_PIX_FMT;

class KDError
{
public:
    // Starts at the protocol's kOtherType rather than zero, and clear() restores that same value.
    int type = kd::protocol::errors::kOtherType;
    std::string action;
    int code = 0;
    std::string msg;
    std::vector<std::string> params;

    void clear()
    {
        type = kd::protocol::errors::kOtherType;
        action.clear();
        code = 0;
        msg.clear();
        params.clear();
    }
};

class KDWarn
{
public:
    int code = 0;
    std::string msg;
};

class KDCallInfo
{
public:
    // Runs clear() over members that already have initializers, which sets the same values, so a
    // new record and a cleared one agree in every member clear() touches.
    KDCallInfo() { clear(); }

    bool isAudioOnly = false;
    // The one flag here that starts true, and clear() sets it back to true.
    bool contentEnabled = true;
    bool isBigConference = false;
    bool isRemoteMuted = false;
    std::string peer;
    std::string conference_number;
    std::string password;
    // Held by value, so clear() reaches it through err.clear(), which puts type back to
    // kOtherType.
    KDError err;
    int svcCallType = 0;
    int svcCallAction = 0;
    int reserved = 0;

    void clear()
    {
        isAudioOnly = false;
        contentEnabled = true;
        isBigConference = false;
        isRemoteMuted = false;
        peer.clear();
        conference_number.clear();
        password.clear();
        err.clear();
        svcCallType = 0;
    }
};

class KDRegisterInfo
{
public:
    int type = 0;
    int state = 0;
    bool useInternalServer = false;
    std::string internalServer;
    std::string externalServer;
    int transProtocol = 0;
    int reserved = 0;
    std::string reservedText;

    void clear()
    {
        type = 0;
        state = 0;
        useInternalServer = false;
        internalServer.clear();
        externalServer.clear();
        transProtocol = 0;
    }
};

class KDContentInfo
{
public:
    bool enabled = false;
    int dir = 1;
    int type = 2;
    int status = 0;
    bool isBigConference = false;
    bool isRemoteMuted = false;
    bool reservedFlag = false;
    std::string senderName;
    uint64_t senderDeviceId = 0;

    // Assigning a freshly built record puts every member back to its initializer, including dir 1
    // and type 2.
    void clear() { *this = KDContentInfo(); }
};

class KDVideoSize
{
public:
    int width = 0;
    int height = 0;

    void clear()
    {
        width = 0;
        height = 0;
    }
};

class KDContentSourceInfo
{
public:
    int type = 0;
    std::string windowTitle;
    KDWindowHandle windowId = nullptr;
    bool keepRatio = false;
    bool reservedFlag = false;
    int captureX = 0;
    int captureY = 0;
    // clear() resets the nested size through its own clear(), to 0 by 0.
    KDVideoSize captureSize;
    bool valid = false;
    // A raw pointer: the record has no destructor and clear() only nulls it, so the record never
    // frees the frame buffer, and every copy of the record points at the same buffer.
    unsigned char *frameData = nullptr;
    int frameBytesPerLine = 0;
    int frameReserved1 = 0;
    // Starts at RGB888, which clear() also restores; no KD_PIX_FMT code is zero, so a zeroed value
    // would name none of the listed formats.
    int framePixelFormat = KD_PIX_FMT_RGB888;
    int frameReserved2 = 0;

    void clear()
    {
        windowId = nullptr;
        keepRatio = false;
        reservedFlag = false;
        captureX = 0;
        captureY = 0;
        captureSize.clear();
        frameData = nullptr;
        framePixelFormat = KD_PIX_FMT_RGB888;
    }
};

class KDDevice
{
public:
    // Starts with all bits set, not zero, and clear() returns it to that value.
    uint32_t id = 0xFFFFFFFFu;
    int type = 0;
    std::string name;
    std::string desc;

    void clear()
    {
        id = 0xFFFFFFFFu;
        type = 0;
        name.clear();
        desc.clear();
    }
};

// Has no clear(): each member starts at zero, false or empty from its initializer, and only
// construction or assignment resets it.
class KDUserInfo
{
public:
    uint64_t userId = 0;
    std::string username;
    std::string displayName;
    std::string org;
    std::string orgPortAllocMode;
    uint64_t orgPortCount = 0;
    std::string email;
    std::string cellphone;
    std::string telephone;
    std::string reservedText;
    uint64_t deviceId = 0;
    std::string dept;
    bool everChangedPasswd = false;
    bool passwordChangeRequired = false;
    std::string customizedH5UrlPrefix;
    std::string token;
    std::string sorvelVersion;
    std::string specifiedUpgradingServerAddress;
    uint64_t serverTime = 0;
    std::string callNumber;
    std::string appServerType;
    std::string urlSuffixForMobile;
    std::string urlSuffixForPC;
    bool contactWebPage = false;
    bool p2pCall = false;
    bool chatInConference = false;
    bool switchingToAudioConference = false;
    bool sitenameIsChangeable = false;
    bool reservedFlag2 = false;
    bool reservedFlag3 = false;
    bool reservedFlag4 = false;
    bool reservedFlag5 = false;
    std::string vmr;
    std::string sipUserName;
};

class KDPasswordPolicy
{
public:
    int minLength = 0;
    int maxLength = 0;
    int typeCount = 0;
    std::string specialChars;

    void clear()
    {
        minLength = 0;
        maxLength = 0;
        typeCount = 0;
        specialChars.clear();
    }
};

class AVFeature
{
public:
    std::string appServerType;
    std::string version;
    bool apiEnabled = false;
    bool passwordEncryptionWithAES = false;
    bool enableChangePassword = true;

    // The same reset as KDContentInfo::clear(): enableChangePassword goes back to true, and the
    // other members go back to false or empty.
    void clear() { *this = AVFeature(); }
};

class KDVolume
{
public:
    int mute = 0;
    float volume = 0.0f;

    void clear()
    {
        mute = 0;
        volume = 0.0f;
    }
};

class KDBitmap
{
public:
    int width = 0;
    int height = 0;
    // Like frameData, this pointer is copied with the record and never freed by it.
    unsigned char *data = nullptr;
};

class KDThumbnail
{
public:
    int width = 0;
    int height = 0;
    unsigned char *data = nullptr;
};

class KDWhiteBoardInfo
{
public:
    int kind = 0;
    std::string authServer;
    std::string server;
};

class KDStreamStats
{
public:
    int mediaType = 0;
    int direction = 0;
    std::string codec;
    float lineRate = 0.0f;
    float actualLineRate = 0.0f;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    float frameRate = 0.0f;
    int width = 0;
    int height = 0;
    uint64_t packetsLost = 0;
    float packetLostRate = 0.0f;
    bool encrypted = false;
    int reserved3 = 0;
    std::string reservedText;
};

class KDStats
{
public:
    static constexpr int kMaxStreams = 32;

    // The streams array always holds kMaxStreams default-built records, whatever count says, so
    // any index a reader takes from count must stay below kMaxStreams.
    int count = 0;
    KDStreamStats streams[kMaxStreams];
};

class KDDiagItem
{
public:
    std::string name;
    int status = 0;
    std::string detail;
};

class KDDiagMedia
{
public:
    std::string texts[2];
    KDDiagItem items[3];
};

class KDDiagStream
{
public:
    KDDiagMedia media[2];
    KDDiagItem item;
};

class KDDiagRole
{
public:
    std::string texts[2];
    KDDiagItem item;
};

class KDDiagCall
{
public:
    KDDiagItem item;
    std::string texts[5];
    KDDiagRole roles[2];
    KDDiagStream streams[3];
};

class KDDiag
{
public:
    // The diagnostic records nest in fixed arrays: one KDDiag carries 5 items of its own, 1 in
    // call, 2 in call's roles and 3 × (1 + 2 × 3) = 21 in call's streams, 29 KDDiagItem records in
    // all.
    KDDiagItem items[5];
    KDDiagCall call;
    int advice = 0;
    std::string adviceParam;
};

// Records below are named by the engine's interfaces but never read by the client.

class KDFrame
{
public:
    int width = 0;
    int height = 0;
    int pixelFormat = 0;
    int bytesPerLine = 0;
    // The same pointer rule as KDBitmap::data holds here.
    unsigned char *data = nullptr;
};

class KDCallLog
{
public:
    std::string peer;
    std::string number;
    uint64_t startTime = 0;
    int duration = 0;
    int direction = 0;
};

class KDVoteInfo
{
public:
    std::string title;
    std::vector<std::string> options;
    int id = 0;
};

class KDSubtitle
{
public:
    std::string text;
    int position = 0;
};

class KDFeatureSupport
{
public:
    bool whiteBoard = false;
    bool contentAudio = false;
    bool hardwareCoding = false;
};

class KDCameraCaptureInfo
{
public:
    int width = 0;
    int height = 0;
    int frameRate = 0;
};

class KDAudioNoiseSuppressionConfiguration
{
public:
    int mode = 0;
    int level = 0;
};

class KDVideoEncoderConfiguration
{
public:
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int bitrate = 0;
};

} // namespace engine
} // namespace kd
