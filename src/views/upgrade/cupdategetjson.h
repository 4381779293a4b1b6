#pragma once

#include <atomic>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

namespace kd_app {
namespace views {

// Asks an update server for the latest version of the program. Both kinds
// of server answer one JSON object: the app-info form with "PLATFORM",
// "VERSION" and "DOWNLOAD_URL", the conference server with "version" and
// "downloadUrl". Used from the upgrade thread only, where its network
// manager and its waits live.
class CUpdateGetJson : public QObject
{
    Q_OBJECT

public:
    CUpdateGetJson();
    ~CUpdateGetJson() override;

    // The one for the upgrade thread, made by its first use.
    static CUpdateGetJson *getInstance();

    static constexpr int kReplyTimeoutMs = 3000;
    // A version reply is a few hundred bytes; a larger one is given up
    // before it is held in memory.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    // How much of a reply reaches the log.
    static constexpr int kLoggedReplyChars = 512;
    // How much of a server's reason for a refusal the user is shown.
    static constexpr int kMaxRefusalChars = 200;

    // Blocks for at most the reply time-out (3000 ms). True when the whole reply arrived in time,
    // is at most kMaxReplyBytes, came with a success status and is JSON
    // without an error code (a gateway's 502, 503 or 504 is no answer); then all five values and the reply's address
    // are those of the reply (a missing key, or a value that is not text,
    // reads as empty). A reply that has not ended in time is aborted. The
    // thread's quit ends the wait.
    bool sendRequest(const QString &url);
    // The last request was answered, but refused: an error status or an
    // error code, which is no sign of being up to date.
    bool isRefused() const { return m_bRefused; }
    // The last request was answered with success, but with no JSON at all
    // (an empty or a web page), or with more than a version reply holds.
    bool isUnreadable() const { return m_bUnreadable; }
    // Whether the last parsed reply names a version, in the app-info form's
    // key or the conference server's, as text (an empty one included: the
    // server has published none).
    bool hasVersion(bool appInfoForm) const { return appInfoForm ? m_bHasNdmVersion : m_bHasServerVersion; }
    // The server's own words on that refusal, one plain line of at most
    // kMaxRefusalChars; empty when it gave none.
    QString getRefusalText() const { return m_refusalText; }
    // Tests on a busy machine give a slow reply more time than a user would
    // wait: every check from then on, the upgrade thread's too.
    static void setReplyTimeout(int milliseconds) { s_replyTimeoutMs = milliseconds; }

    QString getNdmVersion() const { return m_ndmVersion; }
    QString getNdmDownloadUrl() const { return m_ndmDownloadUrl; }
    QString getVersion() const { return m_serverVersion; }
    QString getDownloadUrl() const { return m_serverDownloadUrl; }
    // Where the last parsed reply came from: a package is taken only from
    // that origin, and only when it is HTTPS.
    QUrl getReplyUrl() const { return m_replyUrl; }

private:
    QNetworkAccessManager m_networkManager;
    static inline std::atomic<int> s_replyTimeoutMs{kReplyTimeoutMs};
    QString m_platform;
    QString m_ndmVersion;
    QString m_ndmDownloadUrl;
    QString m_serverVersion;
    QString m_serverDownloadUrl;
    QUrl m_replyUrl;
    bool m_bRefused = false;
    bool m_bUnreadable = false;
    bool m_bHasNdmVersion = false;
    bool m_bHasServerVersion = false;
    QString m_refusalText;
};

} // namespace views
} // namespace kd_app
