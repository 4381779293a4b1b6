#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

// A server of raw TCP on 127.0.0.1, for the engine's tests of what a server
// does on the wire: each connection is served by serve() on a thread of its
// own, so that the engine's caller may wait in a blocking call meanwhile. A
// derived class calls stop() in its destructor: every connection still
// open is shut, and the threads are waited for.
class CRawTcpServer
{
public:
    virtual ~CRawTcpServer() = default;

    // receiveBuffer: the system's buffer for what the server has not read
    // yet (0: the system's own), small where the client is to feel the
    // server's pace. ipv6: on ::1 instead.
    bool start(int receiveBuffer = 0, bool ipv6 = false)
    {
        m_bIPv6 = ipv6;
        m_listener = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0) {
            return false;
        }
        if (receiveBuffer > 0) {
            ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in6 address6{};
        address6.sin6_family = AF_INET6;
        address6.sin6_addr = in6addr_loopback;
        sockaddr *bound = ipv6 ? reinterpret_cast<sockaddr *>(&address6) : reinterpret_cast<sockaddr *>(&address);
        socklen_t size = ipv6 ? sizeof address6 : sizeof address;
        if (::bind(m_listener, bound, size) != 0 || ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, bound, &size) != 0) {
            return false;
        }
        m_port = ntohs(ipv6 ? address6.sin6_port : address.sin_port);
        m_acceptor = std::thread([this] { acceptAll(); });
        return true;
    }
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("http://%1:%2").arg(m_bIPv6 ? "[::1]" : "127.0.0.1").arg(m_port); }

protected:
    // Serves the connection; closeConnection() ends it.
    virtual void serve(int fd) = 0;

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            for (int fd : m_open) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        m_stopped.notify_all();
        if (m_acceptor.joinable()) {
            m_acceptor.join();
        }
        for (std::thread &connection : m_connections) {
            connection.join();
        }
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }

    bool stopping()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

    // Waits until due; false when the server stops first.
    bool waitUntil(std::chrono::steady_clock::time_point due)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_stopped.wait_until(lock, due, [this] { return m_stopping; });
    }

    void closeConnection(int fd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.erase(fd);
        }
        ::close(fd);
    }

private:
    void acceptAll()
    {
        while (!stopping()) {
            pollfd listening{m_listener, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.insert(fd);
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    bool m_bIPv6 = false;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::set<int> m_open;
    std::vector<std::thread> m_connections;
};
