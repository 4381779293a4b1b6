/*
 * Reads the sign-in and whiteboard tokens from a request's query, Authorization header and Cookie
 * headers, and forget strips all of them out. A query value is taken only through soleQueryValue,
 * which refuses a name that appears twice or in another case.
 */
#include "http/crequesttoken.h"

#include <iterator>

#include <strings.h>

#include <httplib.h>

#include <QByteArray>
#include <QList>

namespace confserver {

namespace {

QByteArray cookieValue(const httplib::Request &request, const QByteArray &name)
{
    // Each Cookie header is split at ';' and each pair at its first '='. The first pair, across
    // headers in order, whose trimmed name equals `name` exactly wins: "a=1; jwt=xyz" gives "xyz".
    // equals > 0 skips parts that have no name.
    for (size_t i = 0, count = request.get_header_value_count("Cookie"); i < count; ++i) {
        const QByteArray header = QByteArray::fromStdString(request.get_header_value("Cookie", i));
        for (const QByteArray &pair : header.split(';')) {
            const int equals = pair.indexOf('=');
            if (equals > 0 && pair.left(equals).trimmed() == name) {
                return pair.mid(equals + 1).trimmed();
            }
        }
    }
    return QByteArray();
}

} // namespace

QString CRequestToken::signIn(const httplib::Request &request)
{
    return soleQueryValue(request, "token");
}

QString CRequestToken::whiteboard(const httplib::Request &request)
{
    const std::string authorization = request.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    // The prefix must be exactly "Bearer ", in that case; the rest is trimmed.
    if (authorization.compare(0, bearer.size(), bearer) == 0) {
        return QString::fromStdString(authorization.substr(bearer.size())).trimmed();
    }
    // Once jwt appears in any case, the answer comes from the query alone: "?JWT=a" yields empty,
    // not the cookie.
    if (queryNames(request, "jwt")) {
        return soleQueryValue(request, "jwt");
    }
    return whiteboardCookie(request);
}

QString CRequestToken::whiteboardCookie(const httplib::Request &request)
{
    return QString::fromLatin1(cookieValue(request, "jwt"));
}

void CRequestToken::forget(const httplib::Request &request)
{
    // The request object itself is not const; the library hands it to the
    // hooks read-only because they seldom change it.
    auto &changed = const_cast<httplib::Request &>(request);
    // erase returns the next iterator, so the loop advances by hand only when nothing was erased;
    // names match in any case.
    for (auto param = changed.params.begin(); param != changed.params.end();) {
        const bool token =
            strcasecmp(param->first.c_str(), "token") == 0 || strcasecmp(param->first.c_str(), "jwt") == 0;
        param = token ? changed.params.erase(param) : std::next(param);
    }
    // Erasing by key removes every header of that name.
    changed.headers.erase("Authorization");
    changed.headers.erase("Cookie");
}

QString CRequestToken::soleQueryValue(const httplib::Request &request, const char *name)
{
    const std::string *value = nullptr;
    for (const auto &param : request.params) {
        if (strcasecmp(param.first.c_str(), name) != 0) {
            continue;
        }
        // A second match, or a name equal only when case is ignored, refuses at once:
        // "?token=a&token=b" and "?Token=a" both give empty.
        if (value || param.first != name) {
            return QString();
        }
        value = &param.second;
    }
    return value ? QString::fromStdString(*value) : QString();
}

bool CRequestToken::queryNames(const httplib::Request &request, const char *name)
{
    for (const auto &param : request.params) {
        if (strcasecmp(param.first.c_str(), name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace confserver
