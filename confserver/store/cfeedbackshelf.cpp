/*
 * Keeps feedback uploads on disk as pairs of files, feedback-<id>.zip with the archive and
 * feedback-<id>.json with its details, plus a list of the kept ones, oldest first. keep takes the
 * folder under the lock and writes both files outside it through writeFiles, which takes each
 * number under the lock. It then adds the upload and trims the list with forgetOld under the lock
 * again. setFolder first reads what the folder already holds with held, so those files count as
 * the oldest kept and new numbers go on after theirs.
 */
#include "store/cfeedbackshelf.h"

#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "bodies/cjsonbody.h"

namespace confserver {

namespace {

// Numbers an upload tries before it gives up on a folder where others take
// every one first.
constexpr int kNumberAttempts = 1000;

} // namespace

int CFeedbackShelf::keep(CFeedbackRecord record, const QByteArray &archive)
{
    QString target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the write, so count() includes uploads that could not be stored.
        ++m_count;
        target = folder();
    }
    // The size and the time come from the shelf, whatever the record held.
    record.size = archive.size();
    const QDateTime now = QDateTime::currentDateTime();
    record.receivedAt = now.toMSecsSinceEpoch();
    // Written outside the lock: an archive of many megabytes holds up nobody else.
    const QString receivedAt = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
    const QJsonObject details{{"contact", record.contact}, {"description", record.description},
                              {"user", record.user},       {"address", record.address},
                              {"size", archive.size()},    {"receivedAt", receivedAt}};
    QString base;
    // An empty folder (none could be made, or removeOwnFiles ran) stores nothing: the answer is 0,
    // though the upload was counted.
    if (target.isEmpty() || !writeFiles(target, archive, QJsonDocument(details).toJson(), &record.id, &base)) {
        return 0;
    }
    // forgetOld may remove the oldest files at once, but never this entry, since at least one
    // always stays.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.push_back(CKept{record, base});
    m_bytes += record.size;
    forgetOld();
    return record.id;
}

bool CFeedbackShelf::writeFiles(const QString &folder, const QByteArray &archive, const QByteArray &details, int *id,
                                QString *base)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Each attempt takes the next number under the lock, so concurrent uploads of this shelf never
    // try the same one.
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            *id = ++m_lastId;
        }
        *base = QStringLiteral("%1/feedback-%2").arg(folder).arg(*id);
        QFile zip(*base + QStringLiteral(".zip"));
        QFile about(*base + QStringLiteral(".json"));
        // Created, never opened over: a number another upload took first,
        // of this server or another on the folder, is passed over.
        if (!zip.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file means the number is taken, so the next one is tried; any other open
            // failure, such as a missing folder, gives up at once.
            if (QFileInfo::exists(zip.fileName())) {
                continue;
            }
            return false;
        }
        if (!about.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The zip just created is removed so that no half pair stays under this number.
            zip.remove();
            if (QFileInfo::exists(about.fileName())) {
                continue;
            }
            return false;
        }
        // A failed permission change, short write or failed flush removes both files, and the
        // upload is not kept.
        if (!zip.setPermissions(ownerOnly) || zip.write(archive) != archive.size() || !zip.flush() ||
            !about.setPermissions(ownerOnly) || about.write(details) != details.size() || !about.flush()) {
            zip.remove();
            about.remove();
            return false;
        }
        return true;
    }
    // Every one of kNumberAttempts numbers was taken: the upload is dropped.
    return false;
}

QString CFeedbackShelf::folder()
{
    // A set folder wins; otherwise a temporary folder is made on first use and reused until
    // removeOwnFiles ran.
    if (!m_folder.isEmpty()) {
        return m_folder;
    }
    if (m_bOwnFilesRemoved) {
        return QString();
    }
    if (!m_scratch) {
        m_scratch = std::make_unique<QTemporaryDir>();
    }
    return m_scratch->isValid() ? m_scratch->path() : QString();
}

void CFeedbackShelf::forgetOld()
{
    // Called with m_mutex held. Removes from the front until both limits hold, but never the last
    // entry, so one upload larger than m_bytesKept stays. Example: 100 bytes allowed, sizes 60,
    // 30, 50: 140 removes the 60, then 80 fits.
    while (m_kept.size() > 1 && (m_kept.size() > size_t(m_countKept) || m_bytes > m_bytesKept)) {
        const CKept &oldest = m_kept.front();
        QFile::remove(oldest.base + QStringLiteral(".zip"));
        QFile::remove(oldest.base + QStringLiteral(".json"));
        m_bytes -= oldest.record.size;
        m_kept.pop_front();
    }
}

int CFeedbackShelf::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

std::vector<CFeedbackRecord> CFeedbackShelf::records() const
{
    // Each call reads the archives back from disk under the lock; a zip that no longer opens
    // leaves that record's archive empty.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CFeedbackRecord> records;
    for (const CKept &kept : m_kept) {
        records.push_back(kept.record);
        QFile zip(kept.base + QStringLiteral(".zip"));
        if (zip.open(QIODevice::ReadOnly)) {
            records.back().archive = zip.readAll();
        }
    }
    return records;
}

std::deque<CFeedbackShelf::CKept> CFeedbackShelf::held(const QString &folder)
{
    // Only feedback-<one to nine digits> with .zip or .json counts; other files are ignored.
    static const QRegularExpression name(QStringLiteral("^(feedback-([0-9]{1,9}))\\.(zip|json)$"));
    const QDir files(folder);
    // A map by number joins each pair and sorts them, so the lowest number comes first as the
    // oldest.
    std::map<int, CKept> held;
    for (const QString &file : files.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch()) {
            continue;
        }
        // Either file of a pair makes the entry: a lone .json gives size 0, a lone .zip empty
        // details.
        CKept &kept = held[match.captured(2).toInt()];
        kept.record.id = match.captured(2).toInt();
        kept.base = files.filePath(match.captured(1));
        if (match.captured(3) == QLatin1String("zip")) {
            kept.record.size = QFileInfo(files.filePath(file)).size();
            continue;
        }
        QFile about(files.filePath(file));
        QJsonObject details;
        // Unreadable or non-object details leave the text fields empty and the time 0.
        if (!about.open(QIODevice::ReadOnly) || !CJsonBody::parseObject(about.readAll(), &details)) {
            continue;
        }
        kept.record.contact = details.value("contact").toString();
        kept.record.description = details.value("description").toString();
        kept.record.user = details.value("user").toString();
        kept.record.address = details.value("address").toString();
        const QDateTime received = QDateTime::fromString(details.value("receivedAt").toString(), Qt::ISODate);
        kept.record.receivedAt = received.isValid() ? received.toMSecsSinceEpoch() : 0;
    }
    std::deque<CKept> oldestFirst;
    for (auto &entry : held) {
        oldestFirst.push_back(std::move(entry.second));
    }
    return oldestFirst;
}

void CFeedbackShelf::setFolder(const QString &folder)
{
    // What the folder holds, of earlier runs or of another server on it,
    // counts as the oldest uploads kept; numbers go on after theirs.
    std::deque<CKept> found = held(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The same folder again changes nothing, so its files are not counted twice.
    if (folder == m_folder) {
        return;
    }
    m_folder = folder;
    if (!found.empty()) {
        // m_lastId only grows, so ids go on after the folder's highest and after any given before.
        m_lastId = std::max(m_lastId, found.back().record.id);
    }
    // Walked newest first with push_front, so the found uploads end up in order ahead of those
    // already kept.
    for (auto kept = found.rbegin(); kept != found.rend(); ++kept) {
        m_bytes += kept->record.size;
        m_kept.push_front(std::move(*kept));
    }
    forgetOld();
}

void CFeedbackShelf::setLimits(int count, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A count below 1 becomes 1, as the newest upload always stays.
    m_countKept = std::max(1, count);
    m_bytesKept = bytes;
    forgetOld();
}

std::vector<CFeedbackRecord> CFeedbackShelf::anonymous() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CFeedbackRecord> records;
    for (const CKept &kept : m_kept) {
        if (kept.record.user.isEmpty()) {
            records.push_back(kept.record);
        }
    }
    return records;
}

void CFeedbackShelf::removeOwnFiles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag holds even without a temporary folder, so none is made afterwards; a set folder is
    // left alone and still used.
    m_bOwnFilesRemoved = true;
    if (m_scratch) {
        m_scratch->remove();
    }
}

} // namespace confserver
