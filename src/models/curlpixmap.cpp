/*
 * Downloads avatar pictures and keeps them in g_urlPixmapCache under the exact address string they
 * were asked for. appendUrl marks an address as waiting and hands a start function to
 * helpers::CNetworkLine. When its turn comes, that function sends a GET with the
 * trusted-certificate setup and a size bound, and tags the reply with the address.
 * slot_ReplyFinished reads the bytes and queues storeDownload, which decodes, caches, and emits
 * signal_downloadFinished whether the download worked or not. cachedPixmap falls back to the
 * default avatar, which is loaded from resources on first use.
 */
#include "curlpixmap.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "helpers/clogformat.h"
#include "helpers/cnetworkline.h"
#include "helpers/creplylimit.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace models {

QMap<QString, QPixmap> g_urlPixmapCache;

const QString CUrlPixmap::kDefaultKey = QStringLiteral("default");

namespace {

const char *const kQueuedUrlProperty = "kdQueuedUrl";

} // namespace

CUrlPixmap *CUrlPixmap::getInstance()
{
    static CUrlPixmap *instance = [] {
        auto *made = new CUrlPixmap();
        // Pictures must be gone before the application object that they
        // depend on.
        qAddPostRoutine([] { g_urlPixmapCache.clear(); });
        return made;
    }();
    return instance;
}

CUrlPixmap::CUrlPixmap() = default;

CUrlPixmap::~CUrlPixmap() = default;

void CUrlPixmap::appendUrl(const QString &url)
{
    // A second request for an address that is still waiting for its turn is dropped.
    if (m_waiting.contains(url)) {
        return;
    }
    m_waiting.insert(url);
    const QUrl address(url, QUrl::TolerantMode);
    const auto start = [this, url, address](QNetworkAccessManager &manager) {
        // The address is removed when the download starts, not when it ends, so a request made
        // during the download fetches it again.
        m_waiting.remove(url);
        QNetworkRequest request(address);
        request.setSslConfiguration(CTrustedCertificates::sslConfiguration());
        QNetworkReply *reply = manager.get(request);
        CTrustedCertificates::checkServer(reply);
        // The server keeps pictures of a few hundred pixels; the bound leaves
        // room for other servers' larger ones, never for an answer without end.
        helpers::CReplyLimit::bound(reply, 16 * 1024 * 1024);
        // The address is kept as given, because the reply's own URL, once parsed tolerantly, may
        // not print back to the same string that is used as the cache key.
        reply->setProperty(kQueuedUrlProperty, url);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { slot_ReplyFinished(reply); });
        return reply;
    };
    helpers::CNetworkLine::instance().take(address, this, kDownloadWaitMs, start,
                                           helpers::CNetworkLine::Priority::Background);
}

QPixmap CUrlPixmap::defaultPixmap()
{
    if (!g_urlPixmapCache.contains(kDefaultKey)) {
        g_urlPixmapCache.insert(kDefaultKey, QPixmap(QStringLiteral(":/resources/images/default_user_header.jpg")));
    }
    return g_urlPixmapCache.value(kDefaultKey);
}

QPixmap CUrlPixmap::cachedPixmap(const QString &url)
{
    const auto found = g_urlPixmapCache.constFind(url);
    return found != g_urlPixmapCache.constEnd() ? found.value() : defaultPixmap();
}

void CUrlPixmap::slot_ReplyFinished(QNetworkReply *reply)
{
    const QVariant queuedUrl = reply->property(kQueuedUrlProperty);
    // A reply without the property (not started here) is keyed by its own URL.
    const QString url = queuedUrl.isValid() ? queuedUrl.toString() : reply->url().toString();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok) {
        // Not the error text: it quotes the whole address, and participant
        // addresses carry the sign-in token.
        KD_WARN << "avatar download failed:" << reply->error() << reply->url().adjusted(QUrl::RemoveQuery).toString();
    }
    const QByteArray data = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    // Queued, so that the cache is written on this object's thread, even when the reply finished
    // elsewhere.
    QMetaObject::invokeMethod(
        this, [this, url, ok, data] { storeDownload(url, ok, data); }, Qt::QueuedConnection);
}

void CUrlPixmap::replacePixmap(const QString &url, const QPixmap &pixmap)
{
    // An empty address or a null picture changes nothing and is not signalled.
    if (url.isEmpty() || pixmap.isNull()) {
        return;
    }
    g_urlPixmapCache.insert(url, pixmap);
    emit signal_downloadFinished(url);
}

void CUrlPixmap::storeDownload(const QString &url, bool ok, const QByteArray &data)
{
    if (ok) {
        // Reset first, so that data that fails to decode does not leave the previous picture
        // behind.
        m_lastPixmap = QPixmap();
        m_lastPixmap.loadFromData(data);
        g_urlPixmapCache.insert(url, m_lastPixmap);
    } else {
        // A failure caches nothing, so cachedPixmap keeps returning the default avatar for this
        // address.
        m_lastPixmap = defaultPixmap();
    }
    emit signal_downloadFinished(url);
}

} // namespace models
} // namespace kd_app
