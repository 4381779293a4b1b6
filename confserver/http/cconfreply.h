#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <QString>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

struct CResult;

// Answers in the API's form: the value as JSON, nothing (204), or the
// error body {"errorCode", "errorInfo"} with the status its code has.
void sendResult(httplib::Response &response, const CResult &result);
void sendError(httplib::Response &response, int code, const QString &info);
// A refusal for too many attempts (429, 6609) that says when the next one
// is let in: in whole seconds, as "retryAfter" and in Retry-After.
void sendTooMany(httplib::Response &response, const QString &info, std::chrono::milliseconds wait);
// Answers a file compiled into the server (pages, scripts, sheets), never
// kept by the browser; 404 when there is no such resource.
void sendResource(httplib::Response &response, const QString &resource, const char *contentType);
void sendNotFound(httplib::Response &response);
// The answer tells the client that the connection ends with it.
void closeAfterAnswer(const httplib::Request &request);
// Besides, the server shuts the connection once the answer is out instead
// of waiting on it for the client's next request, so that it holds no
// worker meanwhile.
void endConnectionAfterAnswer(const httplib::Request &request);
bool endsConnection(const httplib::Request &request);

// Who sent the request, as the server found out when its head came: the
// connection's far end, or, behind a front that the server trusts, the
// client the front names. Set once for each request, before its routes.
void setClientOrigin(const httplib::Request &request, const std::string &address, const std::string &scheme);
// The address of the client that sent the request: the key of every limit
// that is kept per address.
std::string clientAddress(const httplib::Request &request);
// "http" or "https": how the client reached the server, for the whole
// addresses the server hands out.
std::string clientScheme(const httplib::Request &request);

// A file the server answers from its resources under a name of its own.
struct CServedFile
{
    const char *name;
    const char *resource;
    const char *contentType;
};

// Answers the file of that name among `files`; 404 when there is none.
template <std::size_t N>
void sendServedFile(httplib::Response &response, const CServedFile (&files)[N], const std::string &name)
{
    for (const CServedFile &file : files) {
        if (name == file.name) {
            sendResource(response, QString::fromLatin1(file.resource), file.contentType);
            return;
        }
    }
    sendNotFound(response);
}

} // namespace confserver
