#include "http/cfaultswitches.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <httplib.h>

#include "http/cconfreply.h"

namespace confserver {

namespace {

constexpr size_t kRequestsKept = 2000;
// A throttled answer goes out in a piece every this many milliseconds.
constexpr int kThrottleStepMs = 50;
// Marks an answer for throttling between the fault and the route's handler;
// never sent.
const char kThrottleHeader[] = "X-Confserver-Throttle";

} // namespace

CFaultSwitches::CFaultSwitches(std::function<bool(int)> sleepUnlessStopped)
    : m_sleepUnlessStopped(std::move(sleepUnlessStopped))
{
}

void CFaultSwitches::add(const CFault &fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void CFaultSwitches::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

std::vector<std::string> CFaultSwitches::requestsTo(const std::string &route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> targets;
    for (const auto &request : m_requests) {
        if (request.first.find(route) != std::string::npos) {
            targets.push_back(request.second);
        }
    }
    return targets;
}

void CFaultSwitches::throttleIfAsked(httplib::Response &response)
{
    if (response.has_header(kThrottleHeader)) {
        throttle(response);
    }
}

void CFaultSwitches::throttle(httplib::Response &response)
{
    const int rate = std::max(1, std::atoi(response.get_header_value(kThrottleHeader).c_str()));
    response.headers.erase(kThrottleHeader);
    if (!response.content_provider_) {
        // An answer made whole goes out through a provider as well, paced
        // as answers read from elsewhere (a package's file) are.
        const std::string type = response.get_header_value("Content-Type");
        response.headers.erase("Content-Type");
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        response.set_content_provider(
            body->size(), type.empty() ? "application/octet-stream" : type,
            [body](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(body->data() + offset, length);
            },
            nullptr);
    }
    // The route's provider is asked for one piece at a time.
    const size_t piece = std::max<size_t>(1, size_t(rate) * kThrottleStepMs / 1000);
    response.content_provider_ = [this, whole = std::move(response.content_provider_),
                                  piece](size_t offset, size_t length, httplib::DataSink &sink) {
        return whole(offset, std::min(piece, length), sink) && m_sleepUnlessStopped(kThrottleStepMs);
    };
}

bool CFaultSwitches::apply(const httplib::Request &request, httplib::Response &response)
{
    // A signed-in engine asks for incoming calls every 2 s by itself: the poll
    // is neither recorded nor hit by faults, which stay about what clients do.
    if (request.path == "/api/engine/v1/incoming") {
        return false;
    }
    CFault fault;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bounded, so a server that runs for days does not grow without end.
        if (m_requests.size() >= kRequestsKept) {
            m_requests.erase(m_requests.begin(), m_requests.begin() + kRequestsKept / 2);
        }
        m_requests.emplace_back(request.path, request.target);
        auto found = std::find_if(m_faults.begin(), m_faults.end(), [&request](const CFault &candidate) {
            return request.path.find(candidate.route) != std::string::npos;
        });
        if (found == m_faults.end()) {
            return false;
        }
        fault = *found;
        if (found->times > 0 && --found->times == 0) {
            m_faults.erase(found);
        }
    }
    switch (fault.kind) {
    case CFault::Kind::Delay:
        m_sleepUnlessStopped(fault.value);
        return false;
    case CFault::Kind::ErrorCode:
        sendError(response, fault.value, QStringLiteral("Injected error"));
        return true;
    case CFault::Kind::Http500:
        response.status = 500;
        response.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return true;
    case CFault::Kind::NotJson:
        response.status = 200;
        response.set_content("Service temporarily unavailable", "text/plain");
        return true;
    case CFault::Kind::Throttle:
        // The route answers; throttleIfAsked() then sends it slowly.
        response.set_header(kThrottleHeader, std::to_string(fault.value));
        return false;
    case CFault::Kind::Blank:
        response.status = 200;
        response.set_header("Cache-Control", "no-store");
        response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>",
                             "text/html; charset=utf-8");
        return true;
    case CFault::Kind::Status:
        response.status = fault.value;
        return true;
    case CFault::Kind::Drop:
        // The headers promise a body that never comes: the client sees the
        // connection closed in the middle of the reply.
        response.set_content_provider(
            64, "application/json", [](size_t, size_t, httplib::DataSink &) { return false; }, nullptr);
        return true;
    }
    return false;
}

} // namespace confserver
