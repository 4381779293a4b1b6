/*
 * Installs the engine's unauthenticated probe routes and its SIP registration routes under
 * "/api/engine/v1". GET "/ping" answers with a small JSON pong, or with a body of the asked size
 * for measuring downloads. POST "/ping" reports how many bytes arrived, for measuring uploads. SIP
 * registration runs the store's check through the shared account guess limits; unregistration goes
 * straight to the store. The lambdas hold the store and the guess limits by reference, so both
 * must outlive the server.
 */
#include "routes/cprobeandsiproutes.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "http/cconfreply.h"
#include "store/cconfstore.h"
#include "http/cguesslimits.h"
#include "bodies/cjsonbody.h"

namespace confserver {

void installProbeAndSipRoutes(httplib::Server &server, CConfStore &store, CGuessLimits &accountGuesses)
{
    const std::string engine = "/api/engine/v1";
    server.Get(engine + "/ping", [](const httplib::Request &request, httplib::Response &response) {
        // With no size asked, the answer carries the server's current time in milliseconds since
        // the epoch.
        if (!request.has_param("size")) {
            const QJsonObject pong{{"pong", true}, {"time", QDateTime::currentMSecsSinceEpoch()}};
            response.set_content(QJsonDocument(pong).toJson(QJsonDocument::Compact).toStdString(),
                                 "application/json;charset=UTF-8");
            return;
        }
        bool number = false;
        // toLongLong sets number to false for empty or non-numeric text, so "abc" and "" are
        // refused along with "-1" and "131073"; "131072" is the largest size allowed.
        const long long size = QString::fromStdString(request.get_param_value("size")).toLongLong(&number);
        if (!number || size < 0 || size > kMaxProbeBytes) {
            sendError(response, codes::kInvalidParameter, QStringLiteral("size must be 0 to %1").arg(kMaxProbeBytes));
            return;
        }
        // A size of 0 gives an empty body; every other byte is the same filler character, since
        // only the length matters to the probe.
        response.set_content(std::string(size_t(size), 'p'), "application/octet-stream");
    });
    // A larger body is refused from its head (413), as every route's is.
    server.Post(engine + "/ping", [](const httplib::Request &request, httplib::Response &response) {
        // Only the length is reported; the body itself is neither read nor kept.
        const QJsonObject received{{"received", qint64(request.body.size())}};
        response.set_content(QJsonDocument(received).toJson(QJsonDocument::Compact).toStdString(),
                             "application/json;charset=UTF-8");
    });
    server.Post(engine + "/sip/register",
                [&store, &accountGuesses](const httplib::Request &request, httplib::Response &response) {
                    const QByteArray body = QByteArray::fromStdString(request.body);
                    QJsonObject fields;
                    CJsonBody::parseObject(body, &fields);
                    // A SIP password is guessed as an account's is: per SIP name, known
                    // or not, and per client, whose sign-in guesses count as well.
                    const std::string account = "sip|" + fields.value("username").toString().toStdString();
                    // The store's registration runs only inside accountGuesses.check, which gets
                    // the SIP key, the client's address and the code to count as a wrong password.
                    sendResult(response, accountGuesses.check(account, clientAddress(request), codes::kWrongCredentials,
                                                              [&] { return store.registerSip(body); }));
                });
    server.Post(engine + "/sip/unregister", [&store](const httplib::Request &request, httplib::Response &response) {
        // Unregistration passes through no guess limit.
        sendResult(response, store.unregisterSip(QByteArray::fromStdString(request.body)));
    });
}

} // namespace confserver
