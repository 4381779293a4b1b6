#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace confserver {

// One feedback upload as the server received it.
struct CFeedbackRecord
{
    int id = 0;
    QByteArray archive;
    qint64 size = 0; // of the archive
    QString contact;
    QString description;
    QString user;          // the uploader's account name; empty: sent without sign-in
    QString address;       // the uploader's, as the server saw it
    qint64 receivedAt = 0; // ms since the epoch; 0: unknown
};

// The feedback uploads kept on disk. Its own lock, held only for its lists:
// an archive of many megabytes is written while others go on.
class CFeedbackShelf
{
public:
    // Writes the upload (its contact, description, user and address; the
    // size, time and id are the shelf's) and keeps it among the newest;
    // its id, 0 when it could not be stored.
    int keep(CFeedbackRecord record, const QByteArray &archive);
    int count() const;
    std::vector<CFeedbackRecord> records() const;
    std::vector<CFeedbackRecord> anonymous() const;
    void setFolder(const QString &folder);
    void setLimits(int count, qint64 bytes);
    void removeOwnFiles();

private:
    // An upload kept: its record without the archive, and where its files are.
    struct CKept
    {
        CFeedbackRecord record;
        QString base;
    };
    // The uploads a folder holds, the oldest first.
    static std::deque<CKept> held(const QString &folder);
    // Where uploads are written; empty when no folder can be had.
    QString folder();
    // Writes an upload's archive and details under the next number no file
    // of the folder has: *id, and *base the files' path without ending.
    bool writeFiles(const QString &folder, const QByteArray &archive, const QByteArray &details, int *id,
                    QString *base);
    void forgetOld();

    mutable std::mutex m_mutex;
    int m_count = 0;
    int m_lastId = 0;
    std::deque<CKept> m_kept;
    qint64 m_bytes = 0;
    int m_countKept = 20;
    qint64 m_bytesKept = 256 * 1024 * 1024;
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_scratch;
    bool m_bOwnFilesRemoved = false;
};

} // namespace confserver
