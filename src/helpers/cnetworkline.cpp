#include "cnetworkline.h"

#include <algorithm>
#include <memory>

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "helpers/canswerrelay.h"
#include "helpers/cnetworkshutdown.h"

namespace kd_app {
namespace helpers {

namespace {

// The server as a connection is made to it.
QString serverOf(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + address.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

CNetworkLine &CNetworkLine::instance()
{
    static CNetworkLine line;
    return line;
}

CNetworkLine::CNetworkLine()
{
    CNetworkShutdown::track(&m_manager);
    CAnswerRelay::serve(&m_manager);
    // The manager's own replies to open() are nobody else's to delete.
    connect(&m_manager, &QNetworkAccessManager::finished, this, [](QNetworkReply *reply) {
        if (reply->url().scheme().startsWith(QLatin1String("preconnect"))) {
            reply->deleteLater();
        }
    });
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (idle()) {
            m_manager.clearConnectionCache();
        }
    });
}

CNetworkLine::~CNetworkLine()
{
    // The manager's replies end as it goes: their turns with them.
    m_closing = true;
}

void CNetworkLine::setIdleMs(int milliseconds)
{
    m_idleMs = milliseconds;
}

void CNetworkLine::open(const QUrl &address)
{
    // Where a request is under way or waiting, it makes or has the connection.
    if (address.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || !idle()) {
        return;
    }
    m_manager.connectToHost(address.host(), quint16(address.port(80)));
    closeWhenIdle();
}

void CNetworkLine::take(const QUrl &address, QObject *context, int patienceMs, Start start, Priority priority)
{
    const QString server = serverOf(address);
    CRequest request;
    request.context = context;
    request.patienceMs = patienceMs;
    request.start = std::move(start);
    request.priority = priority;
    QList<CRequest> &waiting = m_servers[server].waiting;
    const auto lower = std::find_if(waiting.begin(), waiting.end(),
                                    [priority](const CRequest &queued) { return queued.priority > priority; });
    waiting.insert(lower, request);
    m_idle.stop();
    if (!m_servers[server].busy) {
        startNext(server);
    }
}

void CNetworkLine::startNext(const QString &server)
{
    for (;;) {
        CServer &line = m_servers[server];
        if (line.busy || line.waiting.isEmpty()) {
            return;
        }
        const CRequest request = line.waiting.takeFirst();
        if (!request.context) {
            continue;
        }
        // Busy before the request is made: whatever its making queues waits for it.
        line.busy = true;
        const quint64 turn = ++line.turn;
        QNetworkReply *reply = request.start(m_manager);
        if (!reply) {
            m_servers[server].busy = false;
            continue;
        }
        ++m_underWay;
        const auto ended = std::make_shared<bool>(false);
        const auto end = [this, server, turn, ended] {
            if (m_closing) {
                return;
            }
            if (!*ended) {
                *ended = true;
                --m_underWay;
                closeWhenIdle();
            }
            endTurn(server, turn);
        };
        connect(reply, &QNetworkReply::finished, this, end);
        connect(reply, &QObject::destroyed, this, end);
        QTimer::singleShot(request.patienceMs, this, [this, server, turn] { endTurn(server, turn); });
        return;
    }
}

bool CNetworkLine::idle() const
{
    if (m_underWay > 0) {
        return false;
    }
    for (const CServer &line : m_servers) {
        if (!line.waiting.isEmpty()) {
            return false;
        }
    }
    return true;
}

void CNetworkLine::closeWhenIdle()
{
    if (idle()) {
        m_idle.start(m_idleMs);
    }
}

void CNetworkLine::endTurn(const QString &server, quint64 turn)
{
    CServer &line = m_servers[server];
    if (!line.busy || line.turn != turn) {
        return;
    }
    line.busy = false;
    // Once the reply's own handlers have run: the manager then has the
    // connection free for the next request.
    QMetaObject::invokeMethod(
        this, [this, server] { startNext(server); }, Qt::QueuedConnection);
}

} // namespace helpers
} // namespace kd_app
