#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

typedef struct x509_store_st X509_STORE;

namespace kd_app {
namespace models {

// Whether a server's certificate chain, as a browser received it, is one
// to trust for a host: it must lead to one of the trusted authorities and
// name the host, as a TLS client would check it.
class CCertificateChain
{
public:
    CCertificateChain() = delete;

    // Trusted: the system's authorities and "rootca.pem" of the application
    // folder, the set every connection of the program trusts
    // (helpers::CTrustedAuthorities).
    static bool verifies(const QList<QSslCertificate> &chain, const QString &host);
    // Trusted: the given authorities alone.
    static bool verifies(const QList<QSslCertificate> &chain, const QString &host,
                         const QList<QSslCertificate> &authorities);

private:
    static bool verifiesAgainst(const QList<QSslCertificate> &chain, const QString &host, X509_STORE *store);
};

} // namespace models
} // namespace kd_app
