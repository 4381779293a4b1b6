#pragma once

#include <QByteArray>
#include <QString>

namespace httplib {
struct Request;
}

namespace confserver {

// What the routes read of a request, as Qt's types.
class CRequestParts
{
public:
    CRequestParts() = delete;

    // A query parameter (the first of its name).
    static QString param(const httplib::Request &request, const char *name);
    // What the route's pattern caught in its group `index`.
    static QString match(const httplib::Request &request, int index = 1);
    static QByteArray body(const httplib::Request &request);
};

} // namespace confserver
