#include "http/cadmittingserver.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "http/cconnectionstream.h"

namespace confserver {

socket_t listenOnLocalSocket(const std::string &path, int backlog, std::string *error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "a local socket's path has 1 to " + std::to_string(sizeof(address.sun_path) - 1) + " bytes";
        return INVALID_SOCKET;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto *named = reinterpret_cast<const sockaddr *>(&address);
    const socket_t listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening == INVALID_SOCKET) {
        *error = std::strerror(errno);
        return INVALID_SOCKET;
    }
    const auto fail = [&](int code) {
        *error = std::strerror(code);
        ::close(listening);
        return INVALID_SOCKET;
    };
    struct stat status = {};
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            return fail(EEXIST);
        }
        // A server that listens there keeps it; a run that ended left it behind.
        const socket_t probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answered = probe != INVALID_SOCKET && ::connect(probe, named, sizeof(address)) == 0;
        if (probe != INVALID_SOCKET) {
            ::close(probe);
        }
        if (answered) {
            return fail(EADDRINUSE);
        }
        ::unlink(path.c_str());
    }
    // Nobody connects before listen(): the mode is the user's alone by then,
    // whatever the process's umask made of it.
    if (::bind(listening, named, sizeof(address)) != 0) {
        return fail(errno);
    }
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listening, backlog) != 0) {
        const int code = errno;
        ::unlink(path.c_str());
        return fail(code);
    }
    return listening;
}

bool serveConnection(socket_t socket, SSL_CTX *tls, const CConnectionTimes &times,
                     const std::atomic<socket_t> &listening, const RequestServer &serve)
{
    // Every wait of the stream is a poll with its time-out.
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    // The library writes an answer's head and its body apart. Held back
    // until the head is acknowledged, which a client does late when it has
    // nothing to send, the body would leave some 40 ms after it on every
    // request but a connection's first.
    const int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    bool served = false;
    bool outOfTime = false;
    {
        CConnectionStream stream(socket, tls, times.read, times.write, times.pace);
        if (stream.open()) {
            for (size_t left = times.requests;
                 left > 0 && listening != INVALID_SOCKET && stream.waitForRequest(times.keepAlive); --left) {
                stream.beginHead();
                bool closed = false;
                served = serve(stream, left == 1, closed);
                if (stream.refusal() != 0) {
                    stream.sendRefusal();
                    served = false;
                }
                // A client too slow for the pace is not served another request.
                if (!served || closed || stream.isOutOfTime()) {
                    break;
                }
            }
        }
        outOfTime = stream.isOutOfTime();
        stream.setGraceful(served && !outOfTime);
    }
    if (outOfTime) {
        // What a client was too slow to take is dropped with the
        // connection: closed in good order, the system would go on sending
        // megabytes of it, at the client's pace, after the worker let go.
        const linger drop{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &drop, sizeof(drop));
    } else {
        ::shutdown(socket, SHUT_RDWR);
    }
    ::close(socket);
    return served && !outOfTime;
}

} // namespace confserver
