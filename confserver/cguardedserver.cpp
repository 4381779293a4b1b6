#include "cguardedserver.h"

#include <fcntl.h>

#include "cconnectionstream.h"

namespace confserver {

bool serveConnection(socket_t socket, SSL_CTX *tls, const CConnectionTimes &times,
                     const std::atomic<socket_t> &listening, const RequestServer &serve)
{
    // Every wait of the stream is a poll with its time-out.
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    bool served = false;
    {
        CConnectionStream stream(socket, tls, times.read, times.write);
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
                if (!served || closed) {
                    break;
                }
            }
        }
        stream.setGraceful(served);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

} // namespace confserver
