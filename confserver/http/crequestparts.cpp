/*
 * Converts a request's query parameter, pattern group and body from httplib's types into Qt's.
 */
#include "http/crequestparts.h"

#include <httplib.h>

namespace confserver {

QString CRequestParts::param(const httplib::Request &request, const char *name)
{
    // A parameter the query lacks gives an empty string.
    return QString::fromStdString(request.get_param_value(name));
}

QString CRequestParts::match(const httplib::Request &request, int index)
{
    return QString::fromStdString(request.matches[index].str());
}

QByteArray CRequestParts::body(const httplib::Request &request)
{
    return QByteArray::fromStdString(request.body);
}

} // namespace confserver
