#pragma once

#include <atomic>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace kd_app {
namespace views {

// Fetches upgrade packages one after another into folders of their own
// under the temporary folder. Only HTTPS addresses on the HTTPS origin the
// version reply came from are fetched, so that the package and the checksum
// published beside it ("<address>.sha256") both come from the update server
// the program asked, never from one a reply names; only a 200 answer counts,
// a package is bounded in size (on disk and in memory: it is asked for and
// taken without compression, and read in bounded pieces), and a transfer
// that stalls, keeps below a least rate or outlasts its deadline is given
// up. A package counts as downloaded only when its SHA-256 equals that
// checksum; otherwise, and after any failure, the file and its folder go.
// Lives in the upgrade thread: every slot runs there.
class CDownloadManager : public QObject
{
    Q_OBJECT

public:
    // A package may not be larger, whatever the server announces.
    static constexpr qint64 kMaxPackageBytes = qint64(1) << 30;
    // A transfer with no byte for this long is given up.
    static constexpr int kStallMs = 30000;
    // Bytes that trickle in keep a transfer from stalling: after its first
    // minute it must have come at this rate on average, so the whole of it
    // ends by a deadline its size sets.
    static constexpr int kRateGraceMs = 60000;
    static constexpr qint64 kMinBytesPerSecond = 8 * 1024;
    // Besides, a transfer ends by a deadline: the time its announced size
    // takes at the least rate, and this margin. A package that does not
    // announce its size could trickle up to the size limit at the least
    // rate for more than a day: it gets the size limit's deadline, but an
    // hour at the most.
    static constexpr int kDeadlineMarginMs = 10 * 60 * 1000;
    static constexpr qint64 kUnannouncedDeadlineMs = 60 * 60 * 1000;
    // What a reply may hold in memory before it is read: the network layer
    // stops taking bytes from the server meanwhile.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    static constexpr qint64 kReadChunkBytes = 64 * 1024;

    // Why a package is not fetched.
    enum class Refusal {
        None,
        NotHttps,           // the package's address
        AnnouncedOverHttp,  // the version reply came over plain HTTP
        NotTheUpdateServer, // another origin than the version reply's
        ChecksumDiffered,
    };
    Q_ENUM(Refusal)

    CDownloadManager();
    ~CDownloadManager() override;

    // Tests set smaller limits.
    void setLimits(qint64 maxPackageBytes, int stallMs);
    void setMinimumRate(int graceMs, qint64 bytesPerSecond);
    void setDeadlineMargin(int marginMs);
    // The deadline of a transfer that announced that many bytes (-1: none)
    // and may bring limit bytes at the most, at bytesPerSecond.
    static qint64 deadlineMs(qint64 announced, qint64 limit, qint64 bytesPerSecond, int marginMs);
    // Where the version reply came from; nothing is fetched before it is set.
    void setUpdateServer(const QUrl &replyUrl);
    // Whether a package address may be fetched after a version reply from updateServer.
    static Refusal refusalOf(const QUrl &package, const QUrl &updateServer);
    void addDownload(const QUrl &url);
    // The last part of the address's decoded path when it is a plain file
    // name ending in ".deb" (no separator, not hidden); "download.deb"
    // otherwise, so that the desktop's opener only ever gets a package.
    static QString targetFileName(const QUrl &url);
    // The file being, or last, written. Safe from any thread.
    QString getPackagePath() const;
    // Ends the download in progress as a failure; also one not yet started.
    void abortCurrent();
    // Deletes a downloaded package and the folder made for it.
    static void removePackage(const QString &packagePath);
    // Why the last download was refused; None also after a failure of the
    // transfer. Safe from any thread.
    Refusal refusal() const { return m_refusal; }
    // Whether the last download failed for want of an answer: the server
    // could not be reached, cut the connection, sent nothing for the stall
    // limit, or a gateway in front of it answered for it. Not after Cancel.
    // Safe from any thread.
    bool serverSilent() const { return m_bServerSilent; }
    bool checksumDiffered() const { return m_refusal == Refusal::ChecksumDiffered; }

signals:
    void signal_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal, int time);
    void signal_finished(bool succeed);
    void finished();

public slots:
    void startNextDownload();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void downloadFinished();
    void downloadReadyRead();

private:
    void checksumReadyRead();
    void checksumFinished();
    void setPackagePath(const QString &path);
    // Whether a reply that failed got no answer of the server's.
    bool failedUnanswered(const QNetworkReply *reply) const;
    // Ends the current download: the file goes unless it was verified.
    void endDownload(bool succeed, const QString &why);
    QNetworkReply *get(const QUrl &url);
    // Gives the current reply up; its finish then takes the failure path.
    void abortCurrentWith(const QString &why);
    // False (after giving the reply up) when the answer is no 200 or
    // announces more than a package may have.
    bool acceptHeaders();
    // Gives the current reply up once fewer bytes came than the least rate owes.
    void checkRate();
    // The deadline of the current reply, from what its answer announces.
    void startDeadline();
    void deadlinePassed();

    QNetworkAccessManager m_networkManager;
    QQueue<QUrl> m_urlQueue;
    QNetworkReply *m_currentReply = nullptr;
    QFile m_packageFile;
    QElapsedTimer m_transferTime;
    QString m_packagePath;
    mutable QMutex m_pathLock;
    QUrl m_currentUrl;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_nWritten = 0;
    QString m_abortReason;    // why the current reply was given up; empty: it was not
    bool m_bChecking = false; // the current reply is the checksum's
    std::atomic<Refusal> m_refusal{Refusal::None};
    std::atomic<bool> m_bServerSilent{false};
    bool m_bCancelled = false; // the current reply was given up at the user's Cancel
    QUrl m_updateServer;
    qint64 m_nMaxPackageBytes = kMaxPackageBytes;
    int m_nStallMs = kStallMs;
    int m_nRateGraceMs = kRateGraceMs;
    qint64 m_nMinBytesPerSecond = kMinBytesPerSecond;
    int m_nDeadlineMarginMs = kDeadlineMarginMs;
    qint64 m_nAnnounced = -1; // the current reply's Content-Length; -1: none seen
    QTimer m_rateTimer;
    QTimer m_deadlineTimer;
};

} // namespace views
} // namespace kd_app
