/*
 * Turns store results into HTTP answers: JSON bodies whose error code picks the status, 204 for no
 * content, and 429 with Retry-After. It also serves resource files. It keeps marks for each
 * request in the request's own header map: a Connection close, an end-connection marker, and the
 * client's address and scheme. endsConnection, clientAddress and clientScheme read these back
 * later.
 */
#include "http/cconfreply.h"

#include <algorithm>

#include <httplib.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "store/cresult.h"
#include "bodies/cwholetext.h"

namespace confserver {

namespace {

constexpr const char *kJson = "application/json;charset=UTF-8";
// Marks a request whose connection the server ends after the answer; never sent.
const char kEndConnectionHeader[] = "X-Confserver-End-Connection";
// The request's client, between the server's first look at the head and the
// routes; whatever a client sends under these names is replaced.
const char kClientAddressHeader[] = "X-Confserver-Client-Address";
const char kClientSchemeHeader[] = "X-Confserver-Client-Scheme";

// Codes not listed map to 400; kTooManyAttempts and kDrawnEnough both map to 429, for example.
int httpStatusOf(int errorCode)
{
    switch (errorCode) {
    case codes::kInvalidToken:
    case codes::kWrongCredentials:
    case codes::kInvalidLogin:
        return 401;
    case codes::kNoPermission:
    case codes::kMeetingFull:
    case codes::kAccountLocked:
    case codes::kAccountUnused:
        return 403;
    case codes::kMeetingMissing:
    case codes::kMeetingUnavailable:
        return 404;
    case codes::kBoardFull:
        return 413;
    case codes::kTooManyAttempts:
    case codes::kDrawnEnough:
        return 429;
    default:
        return 400;
    }
}

} // namespace

void sendError(httplib::Response &response, int code, const QString &info)
{
    const QJsonObject body{{"errorCode", code}, {"errorInfo", info}};
    response.status = httpStatusOf(code);
    response.set_content(CWholeText::mendJson(QJsonDocument(body).toJson(QJsonDocument::Compact)).toStdString(), kJson);
}

void sendTooMany(httplib::Response &response, const QString &info, std::chrono::milliseconds wait)
{
    // Rounds the wait up to whole seconds, at least 1: 1500 ms gives (1500+999)/1000 = 2, 0 ms
    // gives 0 and is raised to 1. The header and the body carry the same number.
    const qint64 seconds = std::max<qint64>(1, (wait.count() + 999) / 1000);
    const QJsonObject body{{"errorCode", codes::kTooManyAttempts}, {"errorInfo", info}, {"retryAfter", seconds}};
    response.status = httpStatusOf(codes::kTooManyAttempts);
    response.set_header("Retry-After", std::to_string(seconds));
    response.set_content(CWholeText::mendJson(QJsonDocument(body).toJson(QJsonDocument::Compact)).toStdString(), kJson);
}

void sendResult(httplib::Response &response, const CResult &result)
{
    // A too-many result with no positive wait falls through to sendError: still 429, but without
    // Retry-After.
    if (result.errorCode == codes::kTooManyAttempts && result.retryAfter.count() > 0) {
        sendTooMany(response, result.errorInfo, result.retryAfter);
        return;
    }
    if (result.isError()) {
        sendError(response, result.errorCode, result.errorInfo);
        return;
    }
    // Checked only after errors, so an error result is never turned into an empty 204.
    if (result.noContent) {
        response.status = 204;
        return;
    }
    // An array stays an array; any other value goes through toObject, which gives an empty object
    // for a non-object.
    const QJsonDocument document =
        result.value.isArray() ? QJsonDocument(result.value.toArray()) : QJsonDocument(result.value.toObject());
    response.status = 200;
    response.set_content(CWholeText::mendJson(document.toJson(QJsonDocument::Compact)).toStdString(), kJson);
}

void sendResource(httplib::Response &response, const QString &resource, const char *contentType)
{
    QFile file(resource);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A missing file and an empty file both end as 404.
    if (bytes.isEmpty()) {
        sendNotFound(response);
        return;
    }
    response.status = 200;
    // An answer kept by the browser would outlive a fixed server.
    response.set_header("Cache-Control", "no-store");
    response.set_content(bytes.toStdString(), contentType);
}

void sendNotFound(httplib::Response &response)
{
    response.status = 404;
}

void closeAfterAnswer(const httplib::Request &request)
{
    // The request object itself is not const; the library hands it to the
    // routes read-only because they seldom change it.
    auto &headers = const_cast<httplib::Request &>(request).headers;
    // The headers are a multimap: without the erase, a client's own Connection value would stay
    // beside "close".
    headers.erase("Connection");
    headers.emplace("Connection", "close");
}

void endConnectionAfterAnswer(const httplib::Request &request)
{
    closeAfterAnswer(request);
    // endsConnection only tests that this header is present, so its value does not matter.
    const_cast<httplib::Request &>(request).headers.emplace(kEndConnectionHeader, "1");
}

bool endsConnection(const httplib::Request &request)
{
    return request.has_header(kEndConnectionHeader);
}

void setClientOrigin(const httplib::Request &request, const std::string &address, const std::string &scheme)
{
    auto &headers = const_cast<httplib::Request &>(request).headers;
    // Every value a client sent under these names is erased first, so exactly one of each remains.
    headers.erase(kClientAddressHeader);
    headers.erase(kClientSchemeHeader);
    headers.emplace(kClientAddressHeader, address);
    headers.emplace(kClientSchemeHeader, scheme);
}

std::string clientAddress(const httplib::Request &request)
{
    // With no recorded origin, the socket's remote address is used.
    return request.has_header(kClientAddressHeader) ? request.get_header_value(kClientAddressHeader)
                                                    : request.remote_addr;
}

std::string clientScheme(const httplib::Request &request)
{
    // Empty when setClientOrigin was never called for the request.
    return request.get_header_value(kClientSchemeHeader);
}

} // namespace confserver
