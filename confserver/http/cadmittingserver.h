#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "http/cserverlimits.h"
#include "http/cconnectionadmission.h"
#include "http/cconnectionstream.h"
#include "http/cgrowingtaskqueue.h"

namespace confserver {

// How long a connection's reads and writes may wait, each and in all, how
// long it may stay idle between requests, and how many requests it serves.
struct CConnectionTimes
{
    std::chrono::microseconds read;
    std::chrono::microseconds write;
    CConnectionStream::Pace pace;
    std::chrono::milliseconds keepAlive;
    size_t requests = 1;
};

// Serves one request of the connection from the stream; last: the answer
// ends the connection. False, or closed set, when the connection is done.
using RequestServer = std::function<bool(httplib::Stream &stream, bool last, bool &closed)>;

// A socket listening on a new local (unix) socket file at path, which only
// this process's user may connect to (mode 0600); a file left there by a
// run that ended is replaced, one another server listens on is not.
// INVALID_SOCKET, with the reason, when it cannot be made.
socket_t listenOnLocalSocket(const std::string &path, int backlog, std::string *error);

// Serves a connection's requests one after another while the server
// listens, over TLS when tls is given (the server's context), and closes it.
bool serveConnection(socket_t socket, SSL_CTX *tls, const CConnectionTimes &times,
                     const std::atomic<socket_t> &listening, const RequestServer &serve);

inline SSL_CTX *tlsContextOf(const httplib::Server &)
{
    return nullptr;
}

inline SSL_CTX *tlsContextOf(const httplib::SSLServer &server)
{
    return server.ssl_context();
}

// An HTTP or HTTPS server whose connections pass its admission first: one that
// the admission refuses (the server stops), or that came while the workers'
// queue was full, is closed unread. The library's own connection handling would read a
// request's head without bounds; the server reads its connections itself
// (see CConnectionStream) and leaves each request to the library.
template <class Base> class CAdmittingServer : public Base
{
public:
    // limits: the server's, read as each connection comes.
    template <class... Args>
    explicit CAdmittingServer(const std::unique_ptr<CConnectionAdmission> &admission, const CServerLimits &limits,
                              Args &&...args)
        : Base(std::forward<Args>(args)...), m_admission(admission), m_limits(limits)
    {
    }

    // Connections the system keeps waiting to be accepted: the library's
    // five made a burst of connects wait a second for the client's retry.
    // Its listen is compiled into the system's library, so no definition
    // of ours reaches it: the socket is told again once bound.
    void widenBacklog(int connections) { ::listen(this->svr_sock_, connections); }
    // Listens on this socket instead of one bound by the library, whose
    // binding knows network addresses only.
    void adopt(socket_t listening) { this->svr_sock_ = listening; }

private:
    bool process_and_close_socket(socket_t socket) override
    {
        CConnectionAdmission::Peer peer;
        if (CGrowingTaskQueue::isShedding() || !m_admission->admit(socket, &peer)) {
            ::shutdown(socket, SHUT_RDWR);
            ::close(socket);
            return false;
        }
        using std::chrono::microseconds;
        using std::chrono::seconds;
        const CConnectionTimes times{seconds(this->read_timeout_sec_) + microseconds(this->read_timeout_usec_),
                                     seconds(this->write_timeout_sec_) + microseconds(this->write_timeout_usec_),
                                     {m_limits.transferSlack, m_limits.minTransferRate},
                                     seconds(this->keep_alive_timeout_sec_),
                                     this->keep_alive_max_count_};
        const bool served = serveConnection(socket, tlsContextOf(*this), times, this->svr_sock_,
                                            [this](httplib::Stream &stream, bool last, bool &closed) {
                                                return this->process_request(stream, last, closed, wholeAnswers);
                                            });
        m_admission->leave(peer);
        return served;
    }

    // The library would answer a Range of many parts with all of them built
    // in memory at once, the whole answer again for each part: every
    // request gets its whole answer instead, as a server that does not
    // serve parts may answer.
    static void wholeAnswers(httplib::Request &request) { request.ranges.clear(); }

    const std::unique_ptr<CConnectionAdmission> &m_admission;
    const CServerLimits &m_limits;
};

} // namespace confserver
