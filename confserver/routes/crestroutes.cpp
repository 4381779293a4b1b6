/*
 * Installs the conference-management REST routes under "/api/rest/v2.0" and the avatar picture
 * route. Each handler reads the sign-in token with CRequestToken::signIn, and the path segment,
 * body or query parameters with CRequestParts. It hands them to the matching CConfStore call and
 * sends that call's CResult with sendResult. The store is captured by reference, so it must
 * outlive the server. Only the whiteboard token route adds work of its own: it works out the host
 * the client used.
 */
#include "routes/crestroutes.h"

#include <httplib.h>

#include <QRegularExpression>

#include "http/cconfreply.h"
#include "http/crequestparts.h"
#include "http/crequesttoken.h"
#include "store/cconfstore.h"

namespace confserver {

namespace {

// The host the client named in its request, without the port (an IPv6
// address in its brackets); empty without one, or with one that is no name.
QString hostOf(const httplib::Request &request)
{
    // A name of letters, digits, dots and hyphens, or a bracketed IPv6 address, then an optional
    // port. "meet.local:8443" gives "meet.local" and "[::1]:443" gives "[::1]". "a b" and an empty
    // or missing Host header do not match, so captured(1) is empty.
    static const QRegularExpression host(QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$"));
    return host.match(QString::fromStdString(request.get_header_value("Host"))).captured(1);
}

} // namespace

void CRestRoutes::install(httplib::Server &server, CConfStore &store)
{
    const std::string rest = "/api/rest/v2.0";
    server.Get(rest + "/users", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.users(CRequestToken::signIn(request)));
    });
    // [^/]+ takes exactly one path segment, so this route never matches longer paths such as those
    // with a further "/...".
    server.Get(rest + R"(/users/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.user(CRequestToken::signIn(request), CRequestParts::match(request)));
    });
    server.Get(rest + "/contacts", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.contacts(CRequestToken::signIn(request)));
    });
    server.Post(rest + "/contacts", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.addContact(CRequestToken::signIn(request), CRequestParts::body(request)));
    });
    server.Delete(
        rest + R"(/contacts/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
            sendResult(response, store.deleteContact(CRequestToken::signIn(request), CRequestParts::match(request)));
        });
    server.Get(rest + "/meetings", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.meetings(CRequestToken::signIn(request)));
    });
    server.Post(rest + "/meetings", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.addMeeting(CRequestToken::signIn(request), CRequestParts::body(request)));
    });
    // Because the capture excludes '/', "/meetings/7" and "/meetings/7/control/terminate" reach
    // different handlers whatever the order of registration.
    server.Put(rest + R"(/meetings/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
        sendResult(response, store.editMeeting(CRequestToken::signIn(request), CRequestParts::match(request),
                                               CRequestParts::body(request)));
    });
    server.Delete(
        rest + R"(/meetings/([^/]+))", [&store](const httplib::Request &request, httplib::Response &response) {
            sendResult(response, store.deleteMeeting(CRequestToken::signIn(request), CRequestParts::match(request)));
        });
    server.Put(rest + R"(/meetings/([^/]+)/control/terminate)", [&store](const httplib::Request &request,
                                                                         httplib::Response &response) {
        sendResult(response, store.terminateMeeting(CRequestToken::signIn(request), CRequestParts::match(request)));
    });
    server.Get(rest + R"(/meetings/([^/]+)/simpleparticipants)", [&store](const httplib::Request &request,
                                                                          httplib::Response &response) {
        sendResult(response, store.participants(CRequestToken::signIn(request), CRequestParts::match(request)));
    });
    server.Get(rest + "/acsToken", [&store](const httplib::Request &request, httplib::Response &response) {
        // The whiteboard is served where the client reached this server,
        // through the front from other machines too.
        const QString host = hostOf(request);
        // Without a usable Host, the loopback address is passed, which only reaches a whiteboard
        // on this same machine.
        sendResult(response,
                   store.acsToken(CRequestToken::signIn(request), CRequestParts::param(request, "confNumericId"),
                                  CRequestParts::param(request, "deviceId"),
                                  host.isEmpty() ? QStringLiteral("127.0.0.1") : host));
    });

    // At most nine digits keep the id below 1,000,000,000, inside an int, so toInt cannot
    // overflow; ten or more digits, or other names, do not match this route.
    server.Get(R"(/userFiles/avatar/([0-9]{1,9})\.jpg)",
               [&store](const httplib::Request &request, httplib::Response &response) {
                   const QByteArray image = store.avatar(CRequestParts::match(request).toInt());
                   if (image.isEmpty()) {
                       // A missing picture gets a bare 404 with no JSON error body, unlike the
                       // engine's token-based avatar route.
                       response.status = 404;
                       return;
                   }
                   response.set_content(image.toStdString(), "image/jpeg");
               });
}

} // namespace confserver
