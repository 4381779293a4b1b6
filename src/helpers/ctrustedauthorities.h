#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

typedef struct x509_store_st X509_STORE;

namespace kd_app {
namespace helpers {

// The authorities that every HTTPS connection of the program trusts, the
// engine's and the web pages' included: the system's, and those of the
// program's own root certificate file.
//
// The system's are the ones the system's OpenSSL verifies with: its bundle
// file and its folder of certificates named by hash, or the file and the
// folders that SSL_CERT_FILE and SSL_CERT_DIR name instead, read as OpenSSL
// reads them. The network layer of Qt would look elsewhere (folders of its
// own, and only while no authority is set), so the set is read here once
// and handed to every user whole.
//
// Compiled into the engine too: the engine's requests trust the same set.
class CTrustedAuthorities
{
public:
    CTrustedAuthorities() = delete;

    // Each certificate once, in DER: the system's, then those of the PEM
    // file rootCaPath (none when empty or missing). Reads the files each
    // time: callers keep what they made of it.
    static QList<QByteArray> certificates(const QString &rootCaPath);
    // A new store of certificates(rootCaPath), which the caller frees
    // (X509_STORE_free); nullptr when none can be made.
    static X509_STORE *newStore(const QString &rootCaPath);
};

} // namespace helpers
} // namespace kd_app
