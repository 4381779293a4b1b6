#pragma once

#include <QString>

typedef struct x509_store_st X509_STORE;

namespace kd_app {
namespace helpers {

// The authorities that every HTTPS connection of the program trusts, the
// engine's, the web pages' and our own requests' alike: the system's, and
// those of the program's own root certificate file.
//
// The system's are the ones the system's OpenSSL verifies with, found by
// its own lookups along its default verify paths: its bundle file and its
// folders of certificates named by hash, or the file and the folders that
// SSL_CERT_FILE and SSL_CERT_DIR name instead. OpenSSL reads the bundle
// when the store is made and a folder's certificate when a chain asks for
// its subject, and keeps the trust settings a bundle may give an authority.
//
// Compiled into the engine too: the engine's requests trust the same set.
class CTrustedAuthorities
{
public:
    CTrustedAuthorities() = delete;

    // The store of the system's authorities and those of the PEM file
    // rootCaPath (none when empty or missing), made at the first call for
    // that file and kept for the life of the process; safe from any thread.
    // A user that keeps it beyond the call (a TLS context) takes a reference
    // of its own (X509_STORE_up_ref). nullptr when none can be made.
    static X509_STORE *store(const QString &rootCaPath);
};

} // namespace helpers
} // namespace kd_app
