#include "canswerrelay.h"

#include <algorithm>
#include <atomic>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "helpers/clogformat.h"
#include "helpers/crelaytunnel.h"

namespace kd_app {
namespace helpers {

namespace {

std::atomic<qint64> s_mostAnswerBytes{CAnswerRelay::kMostAnswerBytes};
std::atomic<int> s_headTimeMs{CAnswerRelay::kHeadTimeMs};

// The relay's thread and what lives in it; made with the first manager
// served, never destroyed (its thread ends with the application).
struct CRelay
{
    // Connections that have not asked with the key yet, at most: another
    // local user may open many, and each is a file of the program's. The
    // program's own ask at once.
    static constexpr int kMostUnsettled = 32;

    QThread thread;
    QObject *pHome = nullptr;
    QByteArray key;
    // Qt connects to a server through a proxy only by the proxy's address
    // family: an IPv6 server's address goes through the relay's IPv6 end,
    // any other server through its IPv4 one.
    quint16 port = 0;
    quint16 port6 = 0;
    QList<QPointer<CRelayTunnel>> unsettled;
};

// Takes the client's connection in, ending the oldest one that has not
// asked yet when there are too many.
void admit(CRelay *running, QTcpSocket *client)
{
    QList<QPointer<CRelayTunnel>> &unsettled = running->unsettled;
    unsettled.erase(std::remove_if(unsettled.begin(), unsettled.end(),
                                   [](const QPointer<CRelayTunnel> &tunnel) { return !tunnel || tunnel->isSettled(); }),
                    unsettled.end());
    if (unsettled.size() >= CRelay::kMostUnsettled) {
        unsettled.takeFirst()->drop();
    }
    auto *tunnel =
        new CRelayTunnel(client, running->key, s_mostAnswerBytes.load(), s_headTimeMs.load(), running->pHome);
    if (!tunnel->isSettled()) {
        unsettled.append(tunnel);
    }
}

void stopRelay();

// A server of the relay's at the address, in its thread, and its port in
// *port; none when it cannot listen there.
void listening(CRelay *running, const QHostAddress &address, quint16 *port)
{
    auto *server = new QTcpServer(running->pHome);
    QObject::connect(server, &QTcpServer::newConnection, server, [running, server] {
        while (QTcpSocket *client = server->nextPendingConnection()) {
            admit(running, client);
        }
    });
    if (!server->listen(address)) {
        KD_WARN << "the answer relay cannot listen at" << address.toString() << server->errorString();
        delete server;
        return;
    }
    *port = server->serverPort();
}

CRelay &relay()
{
    static CRelay *const started = [] {
        auto *made = new CRelay;
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        made->key = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
        made->thread.setObjectName(QStringLiteral("answer relay"));
        made->pHome = new QObject;
        made->pHome->moveToThread(&made->thread);
        made->thread.start();
        QMetaObject::invokeMethod(
            made->pHome,
            [made] {
                listening(made, QHostAddress::LocalHost, &made->port);
                // None where the machine has no IPv6 loopback.
                listening(made, QHostAddress::LocalHostIPv6, &made->port6);
            },
            Qt::BlockingQueuedConnection);
        qAddPostRoutine(&stopRelay);
        return made;
    }();
    return *started;
}

// The tunnels end with the application's network managers, before the
// application object goes.
void stopRelay()
{
    CRelay &running = relay();
    QMetaObject::invokeMethod(
        running.pHome,
        [&running] {
            // The servers and the tunnels.
            const QObjectList living = running.pHome->children();
            qDeleteAll(living);
        },
        Qt::BlockingQueuedConnection);
    running.thread.quit();
    running.thread.wait();
}

// Plain HTTP through the relay, as a tunnel (Qt sends its requests through
// a proxy without the caching capability that way); everything else direct.
class CRelayProxies : public QNetworkProxyFactory
{
public:
    explicit CRelayProxies(const CRelay &running)
        : m_relay(relayAt(QStringLiteral("127.0.0.1"), running.port, running.key)),
          m_relay6(relayAt(QStringLiteral("::1"), running.port6, running.key))
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // A connection made ahead of its requests is asked for as
        // "preconnect-http", and must be the one they then find.
        const QString protocol = query.protocolTag().toLower();
        if (protocol != QLatin1String("http") && protocol != QLatin1String("preconnect-http")) {
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        }
        const bool ipv6 = QHostAddress(query.peerHostName()).protocol() == QAbstractSocket::IPv6Protocol;
        // Without an IPv6 end, an IPv6 server's address goes direct.
        const QNetworkProxy &relay = ipv6 ? m_relay6 : m_relay;
        return {relay.port() != 0 ? relay : QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    static QNetworkProxy relayAt(const QString &address, quint16 port, const QByteArray &key)
    {
        QNetworkProxy relay(QNetworkProxy::HttpProxy, address, port);
        relay.setCapabilities(QNetworkProxy::TunnelingCapability | QNetworkProxy::HostNameLookupCapability);
        relay.setRawHeader(CAnswerRelay::kKeyField, key);
        return relay;
    }

    QNetworkProxy m_relay;
    QNetworkProxy m_relay6;
};

} // namespace

void CAnswerRelay::serve(QNetworkAccessManager *manager)
{
    const CRelay &running = relay();
    if (running.port == 0) {
        // Without the relay, plain HTTP goes direct, as it would without it.
        return;
    }
    manager->setProxyFactory(new CRelayProxies(running));
}

void CAnswerRelay::setMostAnswerBytes(qint64 bytes)
{
    s_mostAnswerBytes = bytes;
}

void CAnswerRelay::setHeadTimeMs(int milliseconds)
{
    s_headTimeMs = milliseconds;
}

qint64 CAnswerRelay::mostAnswerBytes()
{
    return s_mostAnswerBytes.load();
}

quint16 CAnswerRelay::port()
{
    return relay().port;
}

QByteArray CAnswerRelay::key()
{
    return relay().key;
}

} // namespace helpers
} // namespace kd_app
