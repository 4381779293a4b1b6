#pragma once

// A reverse proxy in front of a server, as a site puts one before its
// conference server: it passes every request on and the answer back, and
// when the server behind it does not answer (stopped, or taken out with
// setDown) it answers itself with a gateway's status and its own web page.
// Its own threads serve it, so a test may wait in a blocking call meanwhile.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // How many requests whose path contains route came, answered or not.
    size_t requestsTo(const std::string &route) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const std::string &path : m_paths) {
            count += path.find(route) != std::string::npos ? 1 : 0;
        }
        return count;
    }

private:
    void forward(const httplib::Request &request, httplib::Response &response)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paths.push_back(request.path);
        }
        if (!m_down) {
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
            if (const httplib::Result answer = upstream.send(passed)) {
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
    std::vector<std::string> m_paths;
};
