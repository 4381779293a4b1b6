/*
 * Reads the front's secret from a file, first making the file with a fresh random secret when it
 * is missing. readOrMake calls make only when the file is absent, then reopens the file and checks
 * its kind, owner and mode before it takes the text. CFile closes each descriptor on every return
 * path.
 */
#include "http/cfrontsecret.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace confserver {

namespace {

// A file descriptor closed with its scope.
class CFile
{
public:
    explicit CFile(int descriptor) : m_descriptor(descriptor) {}
    ~CFile()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    CFile(const CFile &) = delete;
    CFile &operator=(const CFile &) = delete;
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool CFrontSecret::make(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT with O_EXCL fails on any existing name, so a file made by another process between
    // access() and this open is never written over, and mode 0600 leaves it readable only by its
    // owner.
    CFile file(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.descriptor() < 0) {
        // Made meanwhile by another: it is read as it is.
        if (errno == EEXIST) {
            return true;
        }
        *error = systemError();
        return false;
    }
    // 256 bits, written as 64 hexadecimal digits.
    std::array<quint32, 8> words{};
    // Eight 32-bit words give 32 random bytes, which toHex turns into 64 hexadecimal digits. That
    // is within kShortest to kLongest and only letters and digits, so readOrMake accepts it, and
    // the trailing newline is trimmed there.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray secret =
        QByteArray(reinterpret_cast<const char *>(words.data()), int(sizeof(words))).toHex() + '\n';
    // A short write counts as a failure too: the partly written file is removed, so the next start
    // makes a new one.
    if (::write(file.descriptor(), secret.constData(), size_t(secret.size())) != secret.size()) {
        *error = systemError();
        ::unlink(name.constData());
        return false;
    }
    return true;
}

std::string CFrontSecret::readOrMake(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // When the file exists, make is skipped; when make fails, it has already set the error.
    if (::access(name.constData(), F_OK) != 0 && !make(path, error)) {
        return std::string();
    }
    CFile file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {
    };
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &status) != 0) {
        *error = systemError();
        return std::string();
    }
    // The checks use fstat on the open descriptor, so the file that was checked is the same file
    // that is read; 077 catches any permission for group or others.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        *error = QStringLiteral("it must be a file of this user's that nobody else may read or write (mode 600)");
        return std::string();
    }
    // Two bytes more than the longest secret: room for its newline plus one extra byte. A read of
    // 258 bytes therefore shows an over-long file, while 256 digits and a newline (257 bytes)
    // pass.
    char bytes[kLongest + 2];
    const ssize_t read = ::read(file.descriptor(), bytes, sizeof(bytes));
    // A failed read returns -1, which becomes an empty text here and is then refused below.
    const QByteArray text = QByteArray(bytes, int(std::max<ssize_t>(read, 0))).trimmed();
    // Built once for all calls; with the constants it matches 32 to 256 letters and digits and
    // nothing else.
    static const QRegularExpression secret(QStringLiteral("^[A-Za-z0-9]{%1,%2}$").arg(kShortest).arg(kLongest));
    if (read < 0 || read > kLongest + 1 || !secret.match(QString::fromLatin1(text)).hasMatch()) {
        *error = QStringLiteral("it must hold %1 to %2 letters and digits").arg(kShortest).arg(kLongest);
        return std::string();
    }
    return text.toStdString();
}

} // namespace confserver
