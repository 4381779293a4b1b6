#pragma once

#include <functional>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

class CConfStore;
struct CResult;

// What the client's upgrade asks of a server: the conference server's
// "latestAppVersion" query, the app-info form of a separate update service
// ("/appinfo/{flag}/{bundleId}/{name}") and the package download with its
// published checksum ("/download/{name}", "/download/{name}.sha256").
// Through the front a download is the front's to send from the package's
// file: it neither copies the package per client nor holds a worker here
// for as long as a slow client reads.
class CUpgradeRoutes
{
public:
    CUpgradeRoutes() = delete;

    using Sender = std::function<void(httplib::Response &, const CResult &)>;
    using FrontCheck = std::function<bool(const httplib::Request &)>;

    // Where the front serves files at this server's word (its internal
    // redirect): the file's absolute path follows.
    static const char kFrontFilesPrefix[];

    // throughFront: the request came through the front, which then sends
    // the package from its file itself.
    static void install(httplib::Server &server, CConfStore &store, const Sender &send, const FrontCheck &throughFront);
};

} // namespace confserver
