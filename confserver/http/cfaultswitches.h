#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "http/cfault.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace confserver {

// The fault switches of a server (see CFault), and the record of what
// clients asked, which tests read.
class CFaultSwitches
{
public:
    // sleepUnlessStopped waits the given milliseconds, and is false when the
    // server stops meanwhile: a delayed or throttled answer then ends.
    explicit CFaultSwitches(std::function<bool(int)> sleepUnlessStopped);
    CFaultSwitches(const CFaultSwitches &) = delete;
    CFaultSwitches &operator=(const CFaultSwitches &) = delete;

    void add(const CFault &fault);
    void clear();
    // The target (path and query, as sent) of every request so far whose
    // path contains route, oldest first.
    std::vector<std::string> requestsTo(const std::string &route) const;

    // Records the request and applies the first switch that matches it:
    // true when that answered it (the route is not to run).
    bool apply(const httplib::Request &request, httplib::Response &response);
    // After the route answered: a throttled answer is made to go out slowly.
    void throttleIfAsked(httplib::Response &response);

private:
    void throttle(httplib::Response &response);

    const std::function<bool(int)> m_sleepUnlessStopped;
    mutable std::mutex m_mutex;
    std::vector<CFault> m_faults;
    std::vector<std::pair<std::string, std::string>> m_requests; // path, target
};

} // namespace confserver
