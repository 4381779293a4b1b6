#pragma once

#include <string>

#include <QString>

namespace httplib {
struct Request;
}

namespace confserver {

// The value of a query parameter that a request names once. The front
// (nginx) reads query names in any case and takes the first of several,
// this server reads them exactly: a name given twice, or in another case
// besides, could be one token to the front's shares and another here. Such
// a request is taken as naming none.
class CSoleQueryValue
{
public:
    CSoleQueryValue() = delete;

    static QString of(const httplib::Request &request, const char *name);
    // The query names it, in any case.
    static bool names(const httplib::Request &request, const char *name);
};

} // namespace confserver
