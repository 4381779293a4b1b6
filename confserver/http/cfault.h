#pragma once

#include <string>

#include <QString>

namespace confserver {

// A switch that makes matching requests misbehave, so clients can be tried
// against slow, failing and broken servers.
struct CFault
{
    enum class Kind {
        Delay,     // wait `value` ms, then answer normally
        ErrorCode, // answer {"errorCode": value, "errorInfo": ...}
        Http500,   // answer status 500 with an HTML page
        NotJson,   // answer status 200 with a body that is not JSON
        Drop,      // close the connection in the middle of the answer
        Throttle,  // send the answer at `value` bytes a second, in small pieces
        Blank,     // answer an empty web page: it loads, but never tells its host it is ready
        Status,    // answer status `value` with an empty body
    };
    std::string route; // requests whose path contains this text; empty: every request
    Kind kind = Kind::Delay;
    int value = 0;
    int times = -1; // how many requests it hits; -1: all of them

    // "route:kind[:value[:times]]", kind one of delay, error, http500, notjson, drop, throttle, blank, status.
    static bool parse(const QString &text, CFault *fault);
};

} // namespace confserver
