/*
 * Tracks feedback sends from their dialogs to the engine's upload result. addSend gives each send
 * a number and records its dialog and the sign-in it began under; worker threads then report
 * written archives and call startUpload, which queues the number in m_pending in the order the
 * engine takes uploads. Final engine results are matched to the oldest queued number and handed to
 * finish, which tells the dialog and releases the archive. Records read by workers are guarded by
 * m_pendingLock, while m_dialogs is left unlocked and workers reach it only through queued calls.
 */
#include "cfeedbackuploads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtConcurrent>

#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "views/feedback/feedbackdlg.h"

namespace kd_app {
namespace views {

namespace {

constexpr int kUploadFailed = -1;
const char kUploadAction[] = "uploadFeedbackFiles";

bool isFinal(int value)
{
    // Negative values and 100 end a send: 40 is progress and ignored, 100 is success and -1
    // failure.
    return value < 0 || value == 100;
}

} // namespace

CFeedbackUploads *CFeedbackUploads::instance()
{
    // Made on the graphical thread by the first send; its queued calls from
    // the workers run there.
    static CFeedbackUploads *uploads = [] {
        auto *created = new CFeedbackUploads();
        QObject::connect(qApp, &QObject::destroyed, [] { delete uploads; });
        return created;
    }();
    return uploads;
}

CFeedbackUploads::CFeedbackUploads()
{
    connect(&models::CLoginManager::getInstance(), &models::CLoginManager::loginStatusChanged, this,
            &CFeedbackUploads::onLoginStatusChanged);
    // Called once directly so the account is known before the first sign-in change.
    onLoginStatusChanged();
}

void CFeedbackUploads::onLoginStatusChanged()
{
    const models::CLoginManager &login = models::CLoginManager::getInstance();
    // With no account a default-constructed one is recorded.
    const models::CSignInAccount account = login.hasAccount() ? login.getAccount() : models::CSignInAccount();
    QMutexLocker pending(&m_pendingLock);
    m_signedIn = account;
}

quint64 CFeedbackUploads::addSend(FeedBackDlg *dialog)
{
    // The engine may not exist yet; each send tries the connections again, and UniqueConnection
    // keeps them single.
    connectEngine();
    const quint64 id = m_nextId++;
    m_dialogs[id] = dialog;
    {
        QMutexLocker pending(&m_pendingLock);
        // The send keeps the sign-in it began under; startUpload stops it if that has changed.
        m_accountOf[id] = m_signedIn;
    }
    KD_LOG << "send:" << id;
    return id;
}

void CFeedbackUploads::dropSendsOf(FeedBackDlg *dialog)
{
    QStringList archives;
    QString userFolder;
    for (auto found = m_dialogs.begin(); found != m_dialogs.end();) {
        if (found->second != dialog) {
            ++found;
            continue;
        }
        const quint64 id = found->first;
        KD_LOG << "dropped send:" << id;
        // The lock lives for one matching entry; the files are removed after the loop, outside it.
        QMutexLocker pending(&m_pendingLock);
        m_dropped.insert(id);
        const auto archive = m_archives.find(id);
        if (archive != m_archives.end()) {
            archives << archive->second;
        }
        // Without its dialog entry, a later result for this number only releases its records.
        found = m_dialogs.erase(found);
    }
    for (const QString &archive : archives) {
        QFile::remove(archive);
    }
    // After any worker of the dialog's sends: the copies in the temp folder
    // (its logs and pictures) go once the worker is done with them.
    const QString folder = helpers::CUserConfigUtils::getUserConfigPath();
    // Runs on a pool thread, since clearTempFolder first waits for workLock.
    QtConcurrent::run([folder] { clearTempFolder(folder); });
}

void CFeedbackUploads::clearTempFolder(const QString &userFolder)
{
    QMutexLocker work(instance()->workLock());
    QDir(userFolder + QStringLiteral("/temp")).removeRecursively();
}

void CFeedbackUploads::connectEngine()
{
    models::CKDSdkManager *engine = models::CKDSdkManager::getInstance();
    // Without an engine nothing is connected; the next addSend or startUpload tries again.
    if (engine) {
        connect(engine, &models::CKDSdkManager::eventUploadFeedback, this, &CFeedbackUploads::onUploadFeedback,
                Qt::UniqueConnection);
        connect(engine, &models::CKDSdkManager::eventError, this, &CFeedbackUploads::onEngineError,
                Qt::UniqueConnection);
    }
}

QStringList CFeedbackUploads::archivesInUse() const
{
    QMutexLocker pending(&m_pendingLock);
    QStringList archives;
    for (const auto &archive : m_archives) {
        archives << archive.second;
    }
    return archives;
}

void CFeedbackUploads::releaseArchive(quint64 id)
{
    QMutexLocker pending(&m_pendingLock);
    const auto archive = m_archives.find(id);
    // A dropped send's archive is no one's to save.
    if (archive != m_archives.end() && m_dropped.count(id) != 0) {
        QFile::remove(archive->second);
    }
    if (archive != m_archives.end()) {
        m_archives.erase(archive);
    }
    m_dropped.erase(id);
    // All records of the number go, so later lookups treat it as unknown.
    m_accountOf.erase(id);
}

void CFeedbackUploads::reportArchiveWritten(quint64 id, const QString &zipName, const QString &tempPath,
                                            const QString &archivePath)
{
    {
        QMutexLocker pending(&m_pendingLock);
        // Recorded at once under the lock, so archivesInUse sees it before the dialog hears of it.
        m_archives[id] = archivePath;
    }
    QMetaObject::invokeMethod(
        this,
        [this, id, zipName, tempPath] {
            // The dialog may have been dropped, or destroyed, before this queued call runs.
            const auto found = m_dialogs.find(id);
            if (found != m_dialogs.end() && found->second) {
                found->second->slotArchiveWritten(zipName, tempPath);
            }
        },
        Qt::QueuedConnection);
}

void CFeedbackUploads::reportStopped(quint64 id)
{
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // releaseArchive deletes the file only if the send was dropped.
            releaseArchive(id);
            const auto found = m_dialogs.find(id);
            if (found == m_dialogs.end()) {
                return;
            }
            const QPointer<FeedBackDlg> dialog = found->second;
            m_dialogs.erase(found);
            if (dialog) {
                dialog->hideWaitingDlg();
            }
        },
        Qt::QueuedConnection);
}

void CFeedbackUploads::startUpload(quint64 id, const std::function<bool()> &upload)
{
    // Before the upload: its result must find the queue listening.
    connectEngine();
    // Held until return, across the check, the queueing and upload(), so numbers enter m_pending
    // in the order the engine takes the uploads.
    QMutexLocker order(&m_uploadOrder);
    {
        QMutexLocker pending(&m_pendingLock);
        // Checked with the engine's uploads held back: the engine sends with
        // the sign-in it has when it takes the upload.
        const auto account = m_accountOf.find(id);
        // A dropped send, an unknown number or a sign-in changed since addSend stops here without
        // reaching the engine.
        if (m_dropped.count(id) != 0 || account == m_accountOf.end() || account->second != m_signedIn) {
            pending.unlock();
            KD_LOG << "stopped before its upload, its sign-in is over:" << id;
            reportStopped(id);
            return;
        }
        m_pending.push_back(id);
    }
    // true means the engine took the upload; its result comes through onUploadFeedback.
    if (upload()) {
        return;
    }
    {
        QMutexLocker pending(&m_pendingLock);
        // Still the last one queued: the order lock kept every other send out.
        if (!m_pending.empty() && m_pending.back() == id) {
            m_pending.pop_back();
        }
    }
    KD_WARN << "The engine refused the upload of send" << id;
    QMetaObject::invokeMethod(
        this, [this, id] { finish(id, kUploadFailed); }, Qt::QueuedConnection);
}

int CFeedbackUploads::pendingCount() const
{
    QMutexLocker pending(&m_pendingLock);
    return int(m_pending.size());
}

void CFeedbackUploads::onEngineError(const kd::engine::KDError &error)
{
    if (error.action != kUploadAction) {
        return;
    }
    // Kept for the next failing result, which takes and clears it.
    m_failureReason = models::CUCMApiManager::getInstance()->failureText(error);
    KD_LOG << "why:" << m_failureReason;
}

void CFeedbackUploads::onUploadFeedback(int value)
{
    if (!isFinal(value)) {
        return;
    }
    // Cleared on success too, so an old error never attaches to a later failure.
    const QString reason = value < 0 ? m_failureReason : QString();
    m_failureReason.clear();
    quint64 id = 0;
    {
        QMutexLocker pending(&m_pendingLock);
        if (m_pending.empty()) {
            KD_LOG << "no send waits for the result:" << value;
            return;
        }
        // Results come in the engine's order, so the oldest queued number is the one finished.
        id = m_pending.front();
        m_pending.pop_front();
    }
    finish(id, value, reason);
}

void CFeedbackUploads::finish(quint64 id, int value, const QString &reason)
{
    KD_LOG << "send:" << id << "result:" << value;
    const auto found = m_dialogs.find(id);
    // No dialog entry: the send was dropped or already stopped, so only its records go.
    if (found == m_dialogs.end()) {
        releaseArchive(id);
        return;
    }
    const QPointer<FeedBackDlg> dialog = found->second;
    m_dialogs.erase(found);
    if (dialog) {
        // Returns once the user has dealt with the result, save offer included.
        dialog->slotUploadFeedback(value, reason);
    }
    if (dialog && value < 0) {
        // The archive of a failed send stays its dialog's while that is
        // open: a send started meanwhile must not take it for a left-over
        // (and, in the same second, reuse its name).
        connect(dialog, &QObject::destroyed, this, [this, id] { releaseArchive(id); });
        return;
    }
    // Successful sends, and failures whose dialog is already gone, release at once.
    releaseArchive(id);
}

} // namespace views
} // namespace kd_app
