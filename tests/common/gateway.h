#pragma once

// A reverse proxy in front of a server, as a site puts one before its
// conference server: it passes every request on and the answer back, and
// when the server behind it does not answer (stopped, or taken out with
// setDown) it answers itself with a gateway's status and its own web page.
// It can also hold requests of one route back, and fail them before or after
// the server had them. Its own threads serve it, so a test may wait in a
// blocking call meanwhile.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

class CGateway
{
public:
    explicit CGateway(int upstreamPort) : m_upstreamPort(upstreamPort)
    {
        const auto pass = [this](const httplib::Request &request, httplib::Response &response) {
            forward(request, response);
        };
        m_server.Get(".*", pass);
        m_server.Post(".*", pass);
        m_server.Put(".*", pass);
        m_server.Delete(".*", pass);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~CGateway()
    {
        release();
        // Stopped only once listening: a stop before that leaves the listen waiting for ever.
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
        m_server.stop();
        m_thread.join();
    }

    CGateway(const CGateway &) = delete;
    CGateway &operator=(const CGateway &) = delete;

    int port() const { return m_port; }
    // The status it answers with for a server that does not answer: 502 (bad
    // gateway), 503 (unavailable) or 504 (time-out).
    void setStatus(int status) { m_status = status; }
    // Answers for the server as if it did not answer, whether it does or not.
    void setDown(bool down) { m_down = down; }
    // What becomes of a request that a gateway fails: it never reaches the
    // server (Refused), or it does, and the server's answer is lost (Lost),
    // as when the gateway stopped waiting for a server that was too slow;
    // or the server's answer starts and the connection is cut in the middle
    // of it (Cut).
    enum class Fate {
        Refused,
        Lost,
        Cut,
    };
    // The next `times` requests whose path contains route (of that method,
    // when one is given) meet that fate; each is answered with the gateway's
    // status, but the cut ones.
    void fail(const std::string &route, Fate fate, int times = 1, const std::string &method = std::string())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failRoute = route;
        m_failMethod = method;
        m_fate = fate;
        m_failTimes = times;
    }
    // The next request whose path contains route, of that method, is refused
    // as the server refuses (its error code and words, status 400), and
    // never reaches it.
    void refuse(const std::string &route, const std::string &method, int code, const std::string &words)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refuseRoute = route;
        m_refuseMethod = method;
        m_refusal = "{\"errorCode\": " + std::to_string(code) + ", \"errorInfo\": \"" + words + "\"}";
    }
    // Requests whose path contains route (of that method, when one is given)
    // wait at the gateway until release.
    void hold(const std::string &route, const std::string &method = std::string())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdRoute = route;
        m_holdMethod = method;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_holdRoute.clear();
            m_holdMethod.clear();
        }
        m_released.notify_all();
    }
    // Requests waiting at the gateway now.
    int heldCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    // How many requests whose path contains route (of that method, when one
    // is given) came, answered or not.
    size_t requestsTo(const std::string &route, const std::string &method = std::string()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const auto &request : m_requests) {
            count +=
                request.second.find(route) != std::string::npos && (method.empty() || request.first == method) ? 1 : 0;
        }
        return count;
    }

private:
    static bool matches(const httplib::Request &request, const std::string &route, const std::string &method)
    {
        return !route.empty() && request.path.find(route) != std::string::npos &&
               (method.empty() || request.method == method);
    }

    void forward(const httplib::Request &request, httplib::Response &response)
    {
        bool refused = false;
        bool lost = false;
        bool cut = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_requests.emplace_back(request.method, request.path);
            if (matches(request, m_refuseRoute, m_refuseMethod)) {
                m_refuseRoute.clear();
                response.status = 400;
                response.set_content(m_refusal, "application/json");
                return;
            }
            if (matches(request, m_holdRoute, m_holdMethod)) {
                ++m_held;
                m_released.wait(lock, [this, &request] { return !matches(request, m_holdRoute, m_holdMethod); });
                --m_held;
            }
            if (m_failTimes > 0 && matches(request, m_failRoute, m_failMethod)) {
                --m_failTimes;
                refused = m_fate == Fate::Refused;
                lost = m_fate == Fate::Lost;
                cut = m_fate == Fate::Cut;
            }
        }
        if (!m_down && !refused) {
            httplib::Client upstream("127.0.0.1", m_upstreamPort);
            upstream.set_connection_timeout(std::chrono::seconds(2));
            upstream.set_read_timeout(std::chrono::seconds(60));
            upstream.set_keep_alive(false);
            httplib::Request passed;
            passed.method = request.method;
            passed.path = request.target;
            passed.body = request.body;
            if (request.has_header("Content-Type")) {
                passed.headers.emplace("Content-Type", request.get_header_value("Content-Type"));
            }
            const httplib::Result answer = upstream.send(passed);
            if (answer && cut) {
                // The headers promise more than comes: half the body, then
                // the connection ends (an answer without content gets one
                // to be cut).
                const auto body = std::make_shared<std::string>(answer->body);
                response.status = answer->status == 204 ? 200 : answer->status;
                response.set_content_provider(
                    body->size() + 64, answer->get_header_value("Content-Type").c_str(),
                    [body](size_t offset, size_t, httplib::DataSink &sink) {
                        if (offset == 0 && body->size() > 1) {
                            sink.write(body->data(), body->size() / 2);
                        }
                        return false;
                    },
                    nullptr);
                return;
            }
            if (answer && !lost) {
                response.status = answer->status;
                response.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
                return;
            }
        }
        const int status = m_status;
        response.status = status;
        response.set_content("<html><body><h1>" + std::to_string(status) + " from the gateway</h1></body></html>",
                             "text/html");
    }

    httplib::Server m_server;
    std::thread m_thread;
    const int m_upstreamPort;
    int m_port = 0;
    std::atomic<int> m_status{502};
    std::atomic<bool> m_down{false};
    mutable std::mutex m_mutex;
    // Method and path of each request.
    std::vector<std::pair<std::string, std::string>> m_requests;
    std::condition_variable m_released;
    std::string m_holdRoute;
    std::string m_holdMethod;
    int m_held = 0;
    std::string m_failRoute;
    std::string m_failMethod;
    std::string m_refuseRoute;
    std::string m_refuseMethod;
    std::string m_refusal;
    Fate m_fate = Fate::Refused;
    int m_failTimes = 0;
};
