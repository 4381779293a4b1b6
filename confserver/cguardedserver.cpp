#include "cguardedserver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "cconnectionstream.h"

namespace confserver {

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
