#include "ctrustedauthorities.h"

#include <map>
#include <mutex>

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <QFile>

namespace kd_app {
namespace helpers {

namespace {

X509_STORE *newStore(const QString &rootCaPath)
{
    X509_STORE *store = X509_STORE_new();
    if (!store) {
        return nullptr;
    }
    X509_STORE_set_default_paths(store);
    if (!rootCaPath.isEmpty()) {
        X509_STORE_load_file(store, QFile::encodeName(rootCaPath).constData());
    }
    // A missing bundle or root file leaves its error behind: it must not be
    // taken for the next TLS call's.
    ERR_clear_error();
    return store;
}

} // namespace

X509_STORE *CTrustedAuthorities::store(const QString &rootCaPath)
{
    // Never freed: TLS contexts of other threads may hold the stores until
    // the process ends.
    static std::mutex mutex;
    static auto *stores = new std::map<QString, X509_STORE *>();
    const std::lock_guard<std::mutex> lock(mutex);
    X509_STORE *&made = (*stores)[rootCaPath];
    if (!made) {
        made = newStore(rootCaPath);
    }
    return made;
}

} // namespace helpers
} // namespace kd_app
