/*
 * Checks a server's certificate chain with OpenSSL. Each Qt certificate is parsed again from its
 * DER form into an X509. The first becomes the leaf and the rest go into an untrusted
 * intermediates stack, and X509_verify_cert builds a path to an authority in an X509_STORE while
 * also matching the host name or IP address. The two public verifies overloads differ only in
 * where the store comes from: the shared one from CTrustedAuthorities, or a fresh one filled with
 * the given authorities. Both end in verifiesAgainst, which answers false on an empty chain or
 * host, an unparsable leaf, or any failed set-up step.
 */
#include "ccertificatechain.h"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QHostAddress>

#include "helpers/ctrustedauthorities.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace models {

namespace {

// Deleter for X509Ptr, so a parsed certificate is freed with X509_free on every return path.
struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Returns null when the bytes do not parse. d2i_X509 advances the pointer it is given, which is
// why a separate data pointer is passed rather than the array's own.
X509Ptr toX509(const QSslCertificate &certificate)
{
    // Held in a local so the bytes stay alive while d2i_X509 reads them; a temporary would be gone
    // by the next statement.
    const QByteArray der = certificate.toDer();
    const unsigned char *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

} // namespace

bool CCertificateChain::verifies(const QList<QSslCertificate> &chain, const QString &host)
{
    // This store is not freed here, unlike the one the other overload builds. A null store refuses
    // every chain.
    X509_STORE *trusted = helpers::CTrustedAuthorities::store(CTrustedCertificates::rootCaPath());
    return trusted && verifiesAgainst(chain, host, trusted);
}

bool CCertificateChain::verifies(const QList<QSslCertificate> &chain, const QString &host,
                                 const QList<QSslCertificate> &authorities)
{
    // A new store for each call, freed on every return. It holds only the given authorities, so an
    // empty list leaves nothing any chain could lead to.
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    if (!store) {
        return false;
    }
    // An authority that fails to parse is skipped rather than failing the whole check.
    for (const QSslCertificate &authority : authorities) {
        const X509Ptr certificate = toX509(authority);
        if (certificate) {
            // X509_STORE_add_cert takes its own reference, so certificate can be freed at the end
            // of each iteration without emptying the store.
            X509_STORE_add_cert(store.get(), certificate.get());
        }
    }
    return verifiesAgainst(chain, host, store.get());
}

bool CCertificateChain::verifiesAgainst(const QList<QSslCertificate> &chain, const QString &host, X509_STORE *store)
{
    if (chain.isEmpty() || host.isEmpty()) {
        return false;
    }
    // The first certificate is taken as the server's own. An unparsable leaf fails the check,
    // while unparsable intermediates are simply left out below.
    const X509Ptr leaf = toX509(chain.first());
    if (!leaf) {
        return false;
    }
    // The stack owns what is pushed onto it: its deleter frees each certificate with X509_free,
    // then the stack itself.
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)> intermediates(
        sk_X509_new_null(), [](STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); });
    for (int i = 1; i < chain.size(); ++i) {
        X509Ptr certificate = toX509(chain.at(i));
        // sk_X509_push returns the new count, so a result above 0 means the stack now owns the
        // certificate and the local pointer lets go. Otherwise the local pointer frees it.
        if (certificate && sk_X509_push(intermediates.get(), certificate.get()) > 0) {
            certificate.release();
        }
    }
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store, leaf.get(), intermediates.get()) != 1) {
        return false;
    }
    // What a TLS client asks of a server's chain: the server's purpose, and
    // the trust for it that the store's authorities were given (a bundle may
    // refuse one for servers).
    X509_STORE_CTX_set_default(context.get(), "ssl_server");
    X509_VERIFY_PARAM *parameters = X509_STORE_CTX_get0_param(context.get());
    const QByteArray name = host.toUtf8();
    // A host that parses as an IPv4 or IPv6 literal is matched against the certificate's IP
    // entries; any other text is matched as a DNS name.
    const bool named = QHostAddress(host).isNull()
                           ? X509_VERIFY_PARAM_set1_host(parameters, name.constData(), size_t(name.size())) == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData()) == 1;
    // A failed host set-up refuses the chain before verifying, so a chain is never accepted
    // without its name being checked.
    return named && X509_verify_cert(context.get()) == 1;
}

} // namespace models
} // namespace kd_app
