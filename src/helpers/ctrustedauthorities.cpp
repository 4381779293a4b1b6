#include "ctrustedauthorities.h"

#include <cstdlib>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kd_app {
namespace helpers {

namespace {

// What OpenSSL reads for one of its default locations: the variable when
// it is set (even empty, which names nothing), unless the program runs with
// privileges of another user, else the path it was built with.
QString openSslDefault(const char *variable, const char *builtIn)
{
    const char *set = secure_getenv(variable);
    return QFile::decodeName(set ? set : builtIn);
}

// Every certificate of a PEM file, as OpenSSL's lookups read it (trusted
// certificates with their extra fields too), appended in DER.
void readPemFile(const QString &path, QList<QByteArray> &into)
{
    if (path.isEmpty()) {
        return;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(QFile::encodeName(path).constData(), "r"), &BIO_free);
    if (file) {
        while (X509 *certificate = PEM_read_bio_X509_AUX(file.get(), nullptr, nullptr, nullptr)) {
            const int size = i2d_X509(certificate, nullptr);
            if (size > 0) {
                QByteArray der(size, Qt::Uninitialized);
                unsigned char *out = reinterpret_cast<unsigned char *>(der.data());
                i2d_X509(certificate, &out);
                into.append(der);
            }
            X509_free(certificate);
        }
    }
    // The end of a file reads as an error; it must not be taken for the
    // next TLS call's.
    ERR_clear_error();
}

// The certificates a folder lookup of OpenSSL can find: the files named
// by the hash of their subject ("1a2b3c4d.0"), in each folder of the list.
void readHashFolders(const QString &folders, QList<QByteArray> &into)
{
    static const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{8}\\.[0-9]+$"));
    for (const QString &folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            if (hashName.match(name).hasMatch()) {
                readPemFile(dir.filePath(name), into);
            }
        }
    }
}

} // namespace

QList<QByteArray> CTrustedAuthorities::certificates(const QString &rootCaPath)
{
    QList<QByteArray> read;
    readPemFile(openSslDefault(X509_get_default_cert_file_env(), X509_get_default_cert_file()), read);
    readHashFolders(openSslDefault(X509_get_default_cert_dir_env(), X509_get_default_cert_dir()), read);
    readPemFile(rootCaPath, read);

    // The system's bundle and its folder hold the same authorities.
    QList<QByteArray> unique;
    QSet<QByteArray> seen;
    for (const QByteArray &der : read) {
        if (!seen.contains(der)) {
            seen.insert(der);
            unique.append(der);
        }
    }
    return unique;
}

X509_STORE *CTrustedAuthorities::newStore(const QString &rootCaPath)
{
    X509_STORE *store = X509_STORE_new();
    if (!store) {
        return nullptr;
    }
    for (const QByteArray &der : certificates(rootCaPath)) {
        const unsigned char *data = reinterpret_cast<const unsigned char *>(der.constData());
        X509 *certificate = d2i_X509(nullptr, &data, der.size());
        if (certificate) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
    }
    ERR_clear_error();
    return store;
}

} // namespace helpers
} // namespace kd_app
