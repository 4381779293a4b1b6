#pragma once

#include <QByteArray>
#include <QtGlobal>

class QNetworkAccessManager;

namespace kd_app {
namespace helpers {

// Qt reads a plain HTTP answer in one loop for as long as its socket has
// bytes, and tells the reply nothing meanwhile: a server (or anyone on a
// plain HTTP path) that sends faster than the network thread reads fills
// the client's memory at the network's pace, and no bound set on the reply
// is heard until the loop ends. A manager handed to serve() makes its plain
// HTTP connections through this relay, a tunnel of the program's own on
// the loopback (HTTPS keeps its own connection): the relay passes each
// answer on as it comes and ends the connection once an answer has brought
// more than kMostAnswerBytes, so that the loop ends there and the reply's
// own bound is heard. Only this program may use the relay: each tunnel asks
// with a key that the program draws at random.
class CAnswerRelay
{
public:
    // Above every bound the graphical side sets on a reply (32 MiB).
    static constexpr qint64 kMostAnswerBytes = 40 * 1024 * 1024;

    CAnswerRelay() = delete;

    // Sends the manager's plain HTTP requests through the relay, which is
    // started with the first manager.
    static void serve(QNetworkAccessManager *manager);
    // How long a connection to the relay may take to ask for its tunnel.
    static constexpr int kHeadTimeMs = 10000;

    // Tests set a smaller bound, or another time; each holds for
    // connections opened after.
    static void setMostAnswerBytes(qint64 bytes);
    static void setHeadTimeMs(int milliseconds);
    static qint64 mostAnswerBytes();
    // Where the relay listens (0 when it could not), and the key a tunnel
    // asks with, for tests that ask it themselves.
    static quint16 port();
    static QByteArray key();

    // The field of a tunnel's request that carries the key.
    static constexpr const char *kKeyField = "X-Relay-Key";
};

} // namespace helpers
} // namespace kd_app
