#include "routes/cupgraderoutes.h"

#include <algorithm>
#include <memory>

#include <httplib.h>

#include <QJsonObject>
#include <QUrl>

#include "http/cconfreply.h"
#include "store/cconfstore.h"
#include "upgrade/cupgradepackage.h"

namespace confserver {

namespace {

const char kPlatform[] = "linux";
const char kDownloadPath[] = "/download/";
const char kPackageType[] = "application/vnd.debian.binary-package";
// A download reads its package this much at a time, on its worker's stack.
constexpr size_t kPackagePiece = 32 * 1024;

// "/download/<name>", or the whole address through which the request came
// (through the front: the front's).
QString downloadAddress(const CUpgradeOffer &offer, const httplib::Request &request, bool absolute)
{
    if (offer.packageName.isEmpty()) {
        return QString();
    }
    const QString path = QLatin1String(kDownloadPath) + QString::fromUtf8(QUrl::toPercentEncoding(offer.packageName));
    if (!absolute) {
        return path;
    }
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    return QString::fromStdString(clientScheme(request)) + QStringLiteral("://") + host + path;
}

// The package a piece at a time from where it lies: the downloads under way
// share it, however many and however slow they are.
void sendPackage(httplib::Response &response, const std::shared_ptr<const CUpgradePackage> &package)
{
    if (package->size() == 0) {
        response.set_content(std::string(), kPackageType);
        return;
    }
    response.set_content_provider(
        size_t(package->size()), kPackageType,
        [package](size_t offset, size_t length, httplib::DataSink &sink) {
            char piece[kPackagePiece];
            const size_t taken = std::min(length, sizeof(piece));
            return package->read(qint64(offset), piece, qint64(taken)) && sink.write(piece, taken);
        },
        nullptr);
}

// The front's internal redirect to the package's file, while that file is
// still what the checksum was made of; false when this server must send it.
bool letFrontSend(httplib::Response &response, const CUpgradePackage &package)
{
    const QString file = package.unchangedFilePath();
    if (file.isEmpty()) {
        return false;
    }
    response.set_header("X-Accel-Redirect",
                        CUpgradeRoutes::kFrontFilesPrefix + QUrl::toPercentEncoding(file, "/").toStdString());
    response.set_header("Content-Type", kPackageType);
    return true;
}

} // namespace

const char CUpgradeRoutes::kFrontFilesPrefix[] = "/.front/file";

void CUpgradeRoutes::install(httplib::Server &server, CConfStore &store, const Sender &send,
                             const FrontCheck &throughFront)
{
    server.Get("/api/rest/v2.0/latestAppVersion", [&store, send](const httplib::Request &request,
                                                                 httplib::Response &response) {
        if (request.get_param_value("appType") != kPlatform) {
            send(response, CResult::error(codes::kInvalidParameter, QStringLiteral("Unknown appType")));
            return;
        }
        const CUpgradeOffer offer = store.upgradeOffer();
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
    server.Get(R"(/download/([^/]+))",
               [&store, throughFront](const httplib::Request &request, httplib::Response &response) {
                   const CUpgradeOffer offer = store.upgradeOffer();
                   const QString name = QString::fromStdString(request.matches[1].str());
                   if (!offer.packageName.isEmpty() && name == offer.packageName) {
                       if (!throughFront(request) || !letFrontSend(response, *offer.package)) {
                           sendPackage(response, offer.package);
                       }
                       return;
                   }
                   if (offer.checksumPublished && name == offer.packageName + QStringLiteral(".sha256")) {
                       response.set_content(offer.checksumLine.toStdString(), "text/plain");
                       return;
                   }
                   response.status = 404;
               });
}

} // namespace confserver
