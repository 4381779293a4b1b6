/*
 * Installs three GET routes that serve the store's upgrade offer: the version query, the app-info
 * form and the download of the package or its checksum. Each route reads store.upgradeOffer()
 * again on every request, so a changed offer is served from the next request on. downloadAddress
 * builds the link that the first two routes hand out, and the download route resolves that link by
 * comparing the name in the path with offer.packageName.
 */
#include "cupgraderoutes.h"

#include <httplib.h>

#include <QJsonObject>
#include <QUrl>

#include "cconfreply.h"
#include "cconfstore.h"

namespace confserver {

namespace {

const char kPlatform[] = "linux";
const char kDownloadPath[] = "/download/";

// "/download/<name>", or the whole address through which the request came
// (through the front: the front's).
QString downloadAddress(const CUpgradeOffer &offer, const httplib::Request &request, bool absolute)
{
    // An offer with no package name gives an empty address, not "/download/".
    if (offer.packageName.isEmpty()) {
        return QString();
    }
    // The name is percent-encoded so that a space or slash in it stays inside the one path segment
    // the download route's pattern takes.
    const QString path = QLatin1String(kDownloadPath) + QString::fromUtf8(QUrl::toPercentEncoding(offer.packageName));
    if (!absolute) {
        return path;
    }
    // The address is built from the Host header and the scheme recorded for the client, so it
    // names whatever the client connected through.
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    return QString::fromStdString(clientScheme(request)) + QStringLiteral("://") + host + path;
}

} // namespace

void CUpgradeRoutes::install(httplib::Server &server, CConfStore &store, const Sender &send)
{
    server.Get("/api/rest/v2.0/latestAppVersion", [&store, send](const httplib::Request &request,
                                                                 httplib::Response &response) {
        // Any other appType, including a missing one (read as empty), is refused as an invalid
        // parameter.
        if (request.get_param_value("appType") != kPlatform) {
            send(response, CResult::error(codes::kInvalidParameter, QStringLiteral("Unknown appType")));
            return;
        }
        const CUpgradeOffer offer = store.upgradeOffer();
        // offer.absoluteUrl chooses between the bare path and the whole address.
        send(response, CResult::ok(QJsonObject{{"version", offer.version},
                                               {"downloadUrl", downloadAddress(offer, request, offer.absoluteUrl)}}));
    });
    // An update service of its own knows no sign-in server to complete a
    // path with: its addresses are always whole.
    server.Get(R"(/appinfo/([^/]+)/([^/]+)/([^/]+))",
               [&store, send](const httplib::Request &request, httplib::Response &response) {
                   const CUpgradeOffer offer = store.upgradeOffer();
                   send(response, CResult::ok(QJsonObject{{"PLATFORM", QLatin1String(kPlatform)},
                                                          {"VERSION", offer.version},
                                                          {"DOWNLOAD_URL", downloadAddress(offer, request, true)}}));
               });
    server.Get(R"(/download/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        const CUpgradeOffer offer = store.upgradeOffer();
        const QString name = QString::fromStdString(request.matches[1].str());
        // The checksum is only offered once it is published, under the package's name plus
        // ".sha256".
        if (!offer.packageName.isEmpty() && name == offer.packageName) {
            response.set_content(offer.package.toStdString(), "application/vnd.debian.binary-package");
            return;
        }
        if (offer.checksumPublished && name == offer.packageName + QStringLiteral(".sha256")) {
            response.set_content(offer.checksumLine.toStdString(), "text/plain");
            return;
        }
        // Any other name gets 404 with no body.
        response.status = 404;
    });
}

} // namespace confserver
