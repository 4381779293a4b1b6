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
    QTcpServer *pServer = nullptr;
    QByteArray key;
    quint16 port = 0;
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
        new CRelayTunnel(client, running->key, s_mostAnswerBytes.load(), s_headTimeMs.load(), running->pServer);
    if (!tunnel->isSettled()) {
        unsettled.append(tunnel);
    }
}

void stopRelay();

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
                made->pServer = new QTcpServer(made->pHome);
                QObject::connect(made->pServer, &QTcpServer::newConnection, made->pServer, [made] {
                    while (QTcpSocket *client = made->pServer->nextPendingConnection()) {
                        admit(made, client);
                    }
                });
                if (made->pServer->listen(QHostAddress::LocalHost)) {
                    made->port = made->pServer->serverPort();
                } else {
                    KD_WARN << "the answer relay cannot listen:" << made->pServer->errorString();
                }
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
        running.pHome, [&running] { delete running.pServer; running.pServer = nullptr; },
        Qt::BlockingQueuedConnection);
    running.thread.quit();
    running.thread.wait();
}

// Plain HTTP through the relay, as a tunnel (Qt sends its requests through
// a proxy without the caching capability that way); everything else direct.
class CRelayProxies : public QNetworkProxyFactory
{
public:
    CRelayProxies(quint16 port, const QByteArray &key)
        : m_relay(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)
    {
        m_relay.setCapabilities(QNetworkProxy::TunnelingCapability | QNetworkProxy::HostNameLookupCapability);
        m_relay.setRawHeader(CAnswerRelay::kKeyField, key);
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.protocolTag().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
            return {m_relay};
        }
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    QNetworkProxy m_relay;
};

} // namespace

void CAnswerRelay::serve(QNetworkAccessManager *manager)
{
    const CRelay &running = relay();
    if (running.port == 0) {
        // Without the relay, plain HTTP goes direct, as it would without it.
        return;
    }
    manager->setProxyFactory(new CRelayProxies(running.port, running.key));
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
