#pragma once

#include <memory>

#include <sys/types.h>
#include <time.h>

#include <QByteArray>
#include <QString>

namespace confserver {

// The bytes of an upgrade package, read a piece at a time for each
// download instead of copied whole into every answer. A package from a
// file keeps the file open: every download sends what the checksum was
// made of, even when the file is replaced meanwhile.
class CUpgradePackage
{
public:
    // Null, with the reason, when the file cannot be read.
    static std::shared_ptr<const CUpgradePackage> fromFile(const QString &path, QString *error);
    // A package held in memory (tests).
    static std::shared_ptr<const CUpgradePackage> fromBytes(const QByteArray &bytes);
    ~CUpgradePackage();
    CUpgradePackage(const CUpgradePackage &) = delete;
    CUpgradePackage &operator=(const CUpgradePackage &) = delete;

    qint64 size() const { return m_size; }
    QByteArray sha256() const { return m_sha256; }
    // The file's absolute path while that path still names the file this
    // package was read from, unchanged; empty otherwise (and for bytes held
    // in memory): what another process opening the path would send.
    QString unchangedFilePath() const;
    // Copies `length` bytes from `offset` on into `into`; false when the
    // package no longer holds them (its file was cut short).
    bool read(qint64 offset, char *into, qint64 length) const;

private:
    CUpgradePackage() = default;

    int m_file = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified = {};
    QByteArray m_bytes;
    qint64 m_size = 0;
    QByteArray m_sha256;
};

} // namespace confserver
