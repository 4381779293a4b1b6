/*
 * Downloads queued packages one at a time into a new temporary folder, accepting them only over
 * HTTPS from the host and port of the update server's reply. It then fetches the same URL with the
 * checksum suffix, and keeps the package only if the hash of the bytes written matches the
 * published 64 hex digits. Four bounds guard each transfer: a size limit (the announced length or
 * a maximum), a stall timeout, a minimum rate checked by m_rateTimer, and an overall deadline from
 * m_deadlineTimer. Any breach aborts the reply and leaves a reason in m_abortReason for the
 * finished handlers. Each outcome emits signal_finished, with a failure removing the package and
 * its folder, and finished follows once the queue is empty.
 */
#include "cdownloadmanager.h"

#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "helpers/chttpstatus.h"
#include "helpers/clogformat.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace views {

namespace {

// startNextDownload runs from the event loop after addDownload has returned.
constexpr int kStartDelayMs = 10;
// checksumFinished keeps only this many characters of the trimmed reply.
constexpr int kChecksumDigits = 64;
constexpr int kHttpOk = 200;
// A checksum line names the package after its digits; more is no checksum.
constexpr qint64 kMaxChecksumBytes = 4096;
const char kDefaultFileName[] = "download.deb";
const char kPackageSuffix[] = ".deb";
const char kChecksumSuffix[] = ".sha256";
const char kSecureScheme[] = "https";
constexpr int kHttpsPort = 443;
// Under the temporary folder; the package stays there at exit, so that the
// installer started on it can still read it.
const char kFolderTemplate[] = "/parvela-upgrade-XXXXXX";

// The suffix is added to the encoded path, with host and query left as they are: a path
// /p/tool.deb becomes /p/tool.deb.sha256.
QUrl checksumUrl(QUrl url)
{
    url.setPath(url.path(QUrl::FullyEncoded) + QLatin1String(kChecksumSuffix), QUrl::TolerantMode);
    return url;
}

// Accepts only a bare name ending in .deb, with no leading dot and no slash, backslash or control
// character. "tool.deb" passes; ".x.deb" and "a/b.deb" do not.
bool isPlainPackageName(const QString &name)
{
    if (!name.endsWith(QLatin1String(kPackageSuffix)) || name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// Returns 0 when the reply has no HTTP status, because an invalid QVariant converts to 0.
int httpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

CDownloadManager::CDownloadManager()
{
    // Both timers fire once per start; get, checkRate and startDeadline restart them.
    m_rateTimer.setSingleShot(true);
    connect(&m_rateTimer, &QTimer::timeout, this, &CDownloadManager::checkRate);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &CDownloadManager::deadlinePassed);
}

CDownloadManager::~CDownloadManager()
{
    if (!m_currentReply) {
        return;
    }
    // Cut off (the upgrade thread stopped): nobody waits for an answer, and
    // a part of a package is nothing to keep.
    m_currentReply->disconnect(this);
    // Disconnecting first means the finished signal from abort never reaches downloadFinished,
    // which would report an outcome and start the next download.
    m_currentReply->abort();
    delete m_currentReply;
    m_currentReply = nullptr;
    m_packageFile.close();
    removePackage(getPackagePath());
}

void CDownloadManager::setLimits(qint64 maxPackageBytes, int stallMs)
{
    m_nMaxPackageBytes = maxPackageBytes;
    m_nStallMs = stallMs;
}

void CDownloadManager::setMinimumRate(int graceMs, qint64 bytesPerSecond)
{
    m_nRateGraceMs = graceMs;
    // Kept at 1 or more, because checkRate and deadlineMs divide by it.
    m_nMinBytesPerSecond = qMax<qint64>(1, bytesPerSecond);
}

void CDownloadManager::setDeadlineMargin(int marginMs)
{
    m_nDeadlineMarginMs = marginMs;
}

// Time to move the announced bytes, or the limit when none was announced, at the minimum rate,
// plus the margin. For example, 10,000,000 bytes at 100,000 bytes/s with a 5,000 ms margin gives
// 105,000 ms. When no length was announced, the result is capped at kUnannouncedDeadlineMs.
qint64 CDownloadManager::deadlineMs(qint64 announced, qint64 limit, qint64 bytesPerSecond, int marginMs)
{
    const qint64 bytes = announced >= 0 ? announced : limit;
    const qint64 ms = qMax<qint64>(0, bytes) * 1000 / qMax<qint64>(1, bytesPerSecond) + marginMs;
    return announced >= 0 ? ms : qMin(ms, kUnannouncedDeadlineMs);
}

void CDownloadManager::setUpdateServer(const QUrl &replyUrl)
{
    m_updateServer = replyUrl;
}

CDownloadManager::Refusal CDownloadManager::refusalOf(const QUrl &package, const QUrl &updateServer)
{
    const QLatin1String secure(kSecureScheme);
    // Checked in order, and the first failing rule wins: package scheme, then the scheme of the
    // reply that named it, then host (case-insensitive) and port, with 443 for a missing one. The
    // same host on port 8443, against a reply with no port, gives NotTheUpdateServer.
    if (package.scheme() != secure) {
        return Refusal::NotHttps;
    }
    // Whoever could change a plain reply could name any package, and its checksum with it.
    if (updateServer.scheme() != secure) {
        return Refusal::AnnouncedOverHttp;
    }
    if (package.host().compare(updateServer.host(), Qt::CaseInsensitive) != 0 ||
        package.port(kHttpsPort) != updateServer.port(kHttpsPort)) {
        return Refusal::NotTheUpdateServer;
    }
    return Refusal::None;
}

void CDownloadManager::addDownload(const QUrl &url)
{
    // A start is scheduled only when the queue was empty; startNextDownload's loop picks up the
    // URLs after it.
    if (m_urlQueue.isEmpty()) {
        QTimer::singleShot(kStartDelayMs, this, &CDownloadManager::startNextDownload);
    }
    m_urlQueue.enqueue(url);
}

QString CDownloadManager::targetFileName(const QUrl &url)
{
    // Takes the last segment of the decoded path. "/a/b/c.deb" gives c.deb; "/a/" gives an empty
    // name and so download.deb.
    const QString path = url.path(QUrl::FullyDecoded);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return isPlainPackageName(name) ? name : QLatin1String(kDefaultFileName);
}

QString CDownloadManager::getPackagePath() const
{
    // Only the package path is guarded by m_pathLock.
    QMutexLocker lock(&m_pathLock);
    return m_packagePath;
}

void CDownloadManager::setPackagePath(const QString &path)
{
    QMutexLocker lock(&m_pathLock);
    m_packagePath = path;
}

void CDownloadManager::removePackage(const QString &packagePath)
{
    if (packagePath.isEmpty()) {
        return;
    }
    QFile::remove(packagePath);
    // rmdir removes the folder only when it is empty.
    QDir().rmdir(QFileInfo(packagePath).path());
}

QNetworkReply *CDownloadManager::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Each transfer starts with its abort reason, cancel flag and announced length reset, and with
    // both clocks running. The rate timer first fires after the grace period.
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    // A redirect is an answer other than 200, never a way to another place.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(models::CTrustedCertificates::sslConfiguration());
    // The reply is aborted once no data moves for this many milliseconds.
    request.setTransferTimeout(m_nStallMs);
    // Inflated bytes would come faster than any limit on what is received
    // could hold them back.
    request.setRawHeader("Accept-Encoding", "identity");
    m_abortReason.clear();
    m_bCancelled = false;
    m_nAnnounced = -1;
    m_transferTime.start();
    m_rateTimer.start(m_nRateGraceMs);
    QNetworkReply *reply = m_networkManager.get(request);
    models::CTrustedCertificates::checkServer(reply);
    // Caps how many unread bytes the reply may hold before reading pauses.
    reply->setReadBufferSize(kReadBufferBytes);
    // The deadline starts from the limit; acceptHeaders restarts it once a length is announced.
    startDeadline();
    return reply;
}

void CDownloadManager::startDeadline()
{
    // The checksum has its own small limit. Time already spent is subtracted, so a deadline
    // restarted on headers still counts from the transfer's start. A 105,000 ms deadline with
    // 2,000 ms elapsed leaves 103,000 ms; the value is clamped to int for QTimer.
    const qint64 limit = m_bChecking ? kMaxChecksumBytes : m_nMaxPackageBytes;
    const qint64 left =
        deadlineMs(m_nAnnounced, limit, m_nMinBytesPerSecond, m_nDeadlineMarginMs) - m_transferTime.elapsed();
    m_deadlineTimer.start(int(qBound<qint64>(0, left, std::numeric_limits<int>::max())));
}

void CDownloadManager::deadlinePassed()
{
    // Nothing happens once the reply is gone or already aborted with a reason, so the first reason
    // is the one kept.
    if (!m_currentReply || !m_abortReason.isEmpty()) {
        return;
    }
    abortCurrentWith(QStringLiteral("not done in %1 ms").arg(m_transferTime.elapsed()));
}

void CDownloadManager::abortCurrentWith(const QString &why)
{
    // The reason is set before abort, because abort emits finished and the handlers read
    // m_abortReason.
    m_abortReason = why;
    m_currentReply->abort();
}

void CDownloadManager::checkRate()
{
    if (!m_currentReply || !m_abortReason.isEmpty()) {
        return;
    }
    // During the package, this counts bytes written plus bytes waiting unread. During the checksum
    // it counts only the waiting bytes, since those stay in the reply.
    const qint64 received = m_currentReply->bytesAvailable() + (m_bChecking ? 0 : m_nWritten);
    // When the bytes received so far stop being enough.
    const qint64 due = m_nRateGraceMs + received * 1000 / m_nMinBytesPerSecond;
    const qint64 elapsed = m_transferTime.elapsed();
    // With a 5,000 ms grace and 200,000 bytes received at 100,000 bytes/s, the transfer is due at
    // 7,000 ms. Checked at 6,000 ms, the timer is set again for 1,001 ms.
    if (elapsed <= due) {
        m_rateTimer.start(int(qMin<qint64>(due - elapsed + 1, std::numeric_limits<int>::max())));
        return;
    }
    abortCurrentWith(QStringLiteral("%1 bytes in %2 ms, slower than %3 bytes/s")
                         .arg(received)
                         .arg(elapsed)
                         .arg(m_nMinBytesPerSecond));
}

bool CDownloadManager::acceptHeaders()
{
    if (!m_abortReason.isEmpty()) {
        return false;
    }
    // Runs on each metaDataChanged and before each read. The checks go in order: an earlier abort,
    // the status, the encoding, then the size. A checksum announced at 5,000 bytes exceeds 4,096
    // and is aborted. A false result stops the caller.
    const int status = httpStatus(m_currentReply);
    if (status != kHttpOk) {
        abortCurrentWith(QStringLiteral("the server answered %1").arg(status));
        return false;
    }
    const QByteArray encoding = m_currentReply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        // At most 32 bytes of the header go into the reason.
        abortCurrentWith(QStringLiteral("sent with the encoding %1").arg(QString::fromLatin1(encoding.left(32))));
        return false;
    }
    const QVariant announced = m_currentReply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 limit = m_bChecking ? kMaxChecksumBytes : m_nMaxPackageBytes;
    if (announced.isValid() && announced.toLongLong() > limit) {
        abortCurrentWith(QStringLiteral("%1 bytes announced, more than %2").arg(announced.toLongLong()).arg(limit));
        return false;
    }
    // Only the first announced length counts, and a negative one is taken as 0.
    if (announced.isValid() && m_nAnnounced < 0) {
        m_nAnnounced = qMax<qint64>(0, announced.toLongLong());
        startDeadline();
    }
    return true;
}

bool CDownloadManager::failedUnanswered(const QNetworkReply *reply) const
{
    // True only when the server, or the way to it, did not answer: a gateway status, or a
    // network-level error that no abort of this class caused. It is never true after abortCurrent.
    if (m_bCancelled) {
        return false;
    }
    if (helpers::CHttpStatus::isGatewayFailure(httpStatus(reply))) {
        return true;
    }
    // Errors below the HTTP ones, where nothing gave the reply up on
    // purpose: no connection, a cut one, or one silent past the stall limit.
    const QNetworkReply::NetworkError error = reply->error();
    return m_abortReason.isEmpty() && error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

void CDownloadManager::startNextDownload()
{
    // Refused or unwritable URLs are each reported as a failed download, and the loop moves on.
    // Only an empty queue ends in finished.
    while (!m_urlQueue.isEmpty()) {
        m_currentUrl = m_urlQueue.dequeue();
        m_bServerSilent = false;
        // Over plain HTTP anyone on the path could hand over a package and
        // the checksum to go with it.
        m_refusal = refusalOf(m_currentUrl, m_updateServer);
        if (m_refusal != Refusal::None) {
            KD_WARN << "Failed to download:" << m_refusal.load() << helpers::CLogFormat::maskedUrl(m_currentUrl)
                    << "after a reply from" << helpers::CLogFormat::maskedUrl(m_updateServer);
            setPackagePath(QString());
            endDownload(false, QStringLiteral("refused"));
            continue;
        }
        QTemporaryDir folder(QDir::tempPath() + QLatin1String(kFolderTemplate));
        // The folder outlives this object; removePackage deletes it when the download fails.
        folder.setAutoRemove(false);
        const QString path =
            folder.isValid() ? folder.path() + QLatin1Char('/') + targetFileName(m_currentUrl) : QString();
        setPackagePath(path);
        KD_LOG << "Save upgrade package to:" << path;
        m_packageFile.setFileName(path);
        if (path.isEmpty() || !m_packageFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            KD_WARN << "Failed to open file" << path << m_packageFile.errorString();
            // Told as a failed download, so that the prompt leaves its
            // downloading state and offers the download again.
            endDownload(false, QStringLiteral("the file cannot be written"));
            continue;
        }
        // Hashing starts again for each package, and m_bChecking is cleared before get, so
        // startDeadline uses the package limit.
        m_hash.reset();
        m_nWritten = 0;
        m_bChecking = false;
        m_currentReply = get(m_currentUrl);
        connect(m_currentReply, &QNetworkReply::metaDataChanged, this, &CDownloadManager::acceptHeaders);
        connect(m_currentReply, &QNetworkReply::downloadProgress, this, &CDownloadManager::downloadProgress);
        connect(m_currentReply, &QNetworkReply::finished, this, &CDownloadManager::downloadFinished);
        connect(m_currentReply, &QNetworkReply::readyRead, this, &CDownloadManager::downloadReadyRead);
        return;
    }
    emit finished();
}

void CDownloadManager::downloadReadyRead()
{
    // Skipped during the checksum, whose bytes stay in the reply.
    if (!m_currentReply || m_bChecking || !acceptHeaders()) {
        return;
    }
    // The announced length is the limit when it is smaller than the maximum.
    const qint64 limit = m_nAnnounced >= 0 ? qMin(m_nAnnounced, m_nMaxPackageBytes) : m_nMaxPackageBytes;
    while (m_currentReply->bytesAvailable() > 0) {
        // One byte past the limit is enough to know it is passed.
        const QByteArray data = m_currentReply->read(qMin(kReadChunkBytes, limit - m_nWritten + 1));
        if (m_nWritten + data.size() > limit) {
            abortCurrentWith(limit < m_nMaxPackageBytes ? QStringLiteral("more than the %1 bytes announced").arg(limit)
                                                        : QStringLiteral("more than %1 bytes").arg(limit));
            return;
        }
        // Hashed while being written, so the checksum step never reads the file again.
        m_hash.addData(data);
        m_nWritten += data.size();
        if (m_packageFile.write(data) != data.size()) {
            KD_WARN << "Failed to write the package:" << m_packageFile.errorString();
            abortCurrentWith(QStringLiteral("the file cannot be written"));
            return;
        }
    }
}

void CDownloadManager::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    emit signal_downloadProgress(bytesReceived, bytesTotal, int(m_transferTime.elapsed()));
}

void CDownloadManager::downloadFinished()
{
    QNetworkReply *reply = m_currentReply;
    if (!reply) {
        return;
    }
    // Drains the bytes still in the reply before the file is closed.
    downloadReadyRead();
    m_packageFile.close();
    const bool failed = reply->error() != QNetworkReply::NoError || !m_abortReason.isEmpty() ||
                        httpStatus(reply) != kHttpOk || m_packageFile.error() != QFileDevice::NoError;
    const QString why = m_abortReason.isEmpty() ? reply->errorString() : m_abortReason;
    // Computed before the reply is released.
    m_bServerSilent = failed && failedUnanswered(reply);
    reply->deleteLater();
    m_currentReply = nullptr;
    m_rateTimer.stop();
    m_deadlineTimer.stop();
    if (failed) {
        KD_WARN << "Failed to download" << why;
        endDownload(false, why);
        startNextDownload();
        return;
    }
    // The package is whole; it counts once its checksum agrees.
    m_bChecking = true;
    // m_bChecking is set first, so get's deadline uses the checksum limit.
    m_currentReply = get(checksumUrl(m_currentUrl));
    connect(m_currentReply, &QNetworkReply::readyRead, this, &CDownloadManager::checksumReadyRead);
    connect(m_currentReply, &QNetworkReply::finished, this, &CDownloadManager::checksumFinished);
}

void CDownloadManager::checksumReadyRead()
{
    // Kept in the reply until it ends, so bounded here.
    if (m_currentReply && acceptHeaders() && m_currentReply->bytesAvailable() > kMaxChecksumBytes) {
        abortCurrentWith(QStringLiteral("a checksum of more than %1 bytes").arg(kMaxChecksumBytes));
    }
}

void CDownloadManager::checksumFinished()
{
    QNetworkReply *reply = m_currentReply;
    if (!reply) {
        return;
    }
    // Only the first 64 characters of the trimmed body are compared, so any text after the digits,
    // such as the package name, is ignored.
    const QByteArray published = reply->readAll().trimmed().left(kChecksumDigits).toLower();
    const bool fetched =
        reply->error() == QNetworkReply::NoError && m_abortReason.isEmpty() && httpStatus(reply) == kHttpOk;
    m_bServerSilent = !fetched && failedUnanswered(reply);
    reply->deleteLater();
    m_currentReply = nullptr;
    m_rateTimer.stop();
    m_deadlineTimer.stop();
    m_bChecking = false;
    static const QRegularExpression digits(QStringLiteral("^[0-9a-f]{64}$"));
    const QByteArray actual = m_hash.result().toHex();
    // An unfetched or malformed checksum counts as none. Only a well-formed mismatch sets
    // ChecksumDiffered.
    if (!fetched || !digits.match(QString::fromLatin1(published)).hasMatch()) {
        KD_WARN << "Failed to download: no checksum published for the package";
        endDownload(false, QStringLiteral("no checksum"));
    } else if (published != actual) {
        KD_WARN << "Failed to download: the package's checksum differs, published:" << published
                << "received:" << actual;
        m_refusal = Refusal::ChecksumDiffered;
        endDownload(false, QStringLiteral("checksum differs"));
    } else {
        KD_LOG << "checksum verified:" << actual;
        endDownload(true, QString());
    }
    startNextDownload();
}

void CDownloadManager::endDownload(bool succeed, const QString &why)
{
    // On failure the file is closed, and the package and its folder are removed before the signal.
    if (!succeed) {
        KD_LOG << "discarding the package:" << why;
        m_packageFile.close();
        removePackage(getPackagePath());
    }
    emit signal_finished(succeed);
}

void CDownloadManager::abortCurrent()
{
    if (m_currentReply) {
        KD_LOG << "abort";
        // m_bCancelled makes failedUnanswered return false. The finished handlers then report the
        // failure and move to the next URL.
        m_bCancelled = true;
        m_currentReply->abort();
        return;
    }
    if (!m_urlQueue.isEmpty()) {
        // Asked before the request went out: it never will.
        KD_LOG << "abort before the start";
        m_urlQueue.clear();
        emit signal_finished(false);
    }
}

} // namespace views
} // namespace kd_app
