/*
 * Serves an upgrade package's bytes from an open file descriptor or from memory, with a SHA-256
 * computed once when the package is made. fromFile opens the file, records its identity (device,
 * inode, size, modification time) and hashes it through the same read path that downloads use.
 * unchangedFilePath compares that identity with what the path names now, read copies byte ranges
 * for callers, and the destructor closes the descriptor.
 */
#include "upgrade/cupgradepackage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace confserver {

namespace {

// Hashing reads 1 MiB at a time, so a large file never needs a buffer of its own size.
constexpr qint64 kHashPiece = 1024 * 1024;

} // namespace

std::shared_ptr<const CUpgradePackage> CUpgradePackage::fromFile(const QString &path, QString *error)
{
    std::shared_ptr<CUpgradePackage> package(new CUpgradePackage);
    package->m_file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status = {};
    // Fails on an open error, an fstat error or a file that is not regular (a directory, device or
    // pipe); errno supplies the text only when open itself failed. Returning null drops the
    // shared_ptr, whose destructor closes any descriptor already opened.
    if (package->m_file < 0 || ::fstat(package->m_file, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error =
            package->m_file < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("not a regular file");
        return nullptr;
    }
    package->m_size = status.st_size;
    package->m_path = QFileInfo(path).absoluteFilePath();
    package->m_device = status.st_dev;
    package->m_inode = status.st_ino;
    package->m_modified = status.st_mtim;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(int(kHashPiece), Qt::Uninitialized);
    // e.g. a 2.5 MiB file is hashed in pieces of 1 MiB, 1 MiB and 0.5 MiB; an empty file reads no
    // piece and gets the SHA-256 of no bytes.
    for (qint64 offset = 0; offset < package->m_size; offset += kHashPiece) {
        const qint64 length = std::min(kHashPiece, package->m_size - offset);
        // read fails when the file has shrunk below the size fstat reported, because pread then
        // reaches end of file.
        if (!package->read(offset, piece.data(), length)) {
            *error = QStringLiteral("the file changed while it was read");
            return nullptr;
        }
        hash.addData(piece.constData(), int(length));
    }
    package->m_sha256 = hash.result();
    return package;
}

std::shared_ptr<const CUpgradePackage> CUpgradePackage::fromBytes(const QByteArray &bytes)
{
    std::shared_ptr<CUpgradePackage> package(new CUpgradePackage);
    package->m_bytes = bytes;
    package->m_size = bytes.size();
    package->m_sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return package;
}

CUpgradePackage::~CUpgradePackage()
{
    if (m_file >= 0) {
        ::close(m_file);
    }
}

QString CUpgradePackage::unchangedFilePath() const
{
    if (m_file < 0) {
        return QString();
    }
    // Replaced, or written over since it was read.
    struct stat named = {};
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0) {
        return QString();
    }
    // Device, inode, size and modification time to the nanosecond must all match: renaming another
    // file over the path changes the inode, and writing in place changes the size or the time.
    const bool same = named.st_dev == m_device && named.st_ino == m_inode && named.st_size == m_size &&
                      named.st_mtim.tv_sec == m_modified.tv_sec && named.st_mtim.tv_nsec == m_modified.tv_nsec;
    return same ? m_path : QString();
}

bool CUpgradePackage::read(qint64 offset, char *into, qint64 length) const
{
    // Ranges are checked against the size recorded when the package was made, not the file's
    // current length.
    if (offset < 0 || length < 0 || offset + length > m_size) {
        return false;
    }
    if (m_file < 0) {
        std::memcpy(into, m_bytes.constData() + offset, size_t(length));
        return true;
    }
    // Positioned reads: downloads on many threads share the one descriptor.
    while (length > 0) {
        // pread leaves the descriptor's shared offset alone, so concurrent reads need no lock.
        // Short reads are continued, EINTR is retried, and 0 (end of file) or an error fails the
        // read.
        const ssize_t read = ::pread(m_file, into, size_t(length), off_t(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return false;
        }
        into += read;
        offset += read;
        length -= read;
    }
    return true;
}

} // namespace confserver
