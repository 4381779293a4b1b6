#include "crelaytunnel.h"

#include <QTcpSocket>

#include "helpers/canswerrelay.h"
#include "helpers/clogformat.h"

namespace kd_app {
namespace helpers {

namespace {

// The value of the head's field (its name in any case), trimmed; empty when none.
QByteArray fieldOf(const QList<QByteArray> &lines, const QByteArray &name)
{
    const QByteArray wanted = name.toLower() + ':';
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith(wanted)) {
            return line.mid(wanted.size()).trimmed();
        }
    }
    return QByteArray();
}

// The same bytes, compared in a time that does not tell how many agree.
bool sameKey(const QByteArray &given, const QByteArray &key)
{
    if (given.size() != key.size()) {
        return false;
    }
    char differs = 0;
    for (int i = 0; i < key.size(); ++i) {
        differs |= char(given.at(i) ^ key.at(i));
    }
    return differs == 0;
}

// A server writes an answer's head and its body apart, and a client its
// request's head and body: each piece is passed on as it comes. Held back
// until the piece before it is acknowledged, which the other side does late
// when it has nothing to send, every answer of a kept connection but the
// first would reach the client some 40 ms late.
void sendAtOnce(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

} // namespace

CRelayTunnel::CRelayTunnel(QTcpSocket *client, const QByteArray &key, qint64 mostAnswerBytes, int headTimeMs,
                           QObject *parent)
    : QObject(parent), m_pClient(client), m_key(key), m_mostAnswerBytes(mostAnswerBytes)
{
    m_pClient->setParent(this);
    // Unread bytes stay in the kernel, which holds the sender back.
    m_pClient->setReadBufferSize(kMostPendingBytes);
    sendAtOnce(m_pClient);
    connect(m_pClient, &QTcpSocket::readyRead, this, [this] { m_bOpen ? passUp() : readHead(); });
    connect(m_pClient, &QTcpSocket::bytesWritten, this, &CRelayTunnel::passDown);
    connect(m_pClient, &QTcpSocket::disconnected, this, &CRelayTunnel::end);
    m_headTime.setSingleShot(true);
    connect(&m_headTime, &QTimer::timeout, this, &CRelayTunnel::end);
    m_headTime.start(headTimeMs);
    readHead();
}

bool CRelayTunnel::isSettled() const
{
    return m_pServer || m_bEnded;
}

void CRelayTunnel::drop()
{
    end();
}

void CRelayTunnel::readHead()
{
    if (m_pServer || m_bRefused) {
        // Connecting: the client waits for the answer before it sends more.
        return;
    }
    m_head += m_pClient->read(kMostHeadBytes + 1 - m_head.size());
    const int end = m_head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_head.size() > kMostHeadBytes) {
            refuse("400 Bad Request");
        }
        return;
    }
    const QList<QByteArray> lines = m_head.left(end).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (!sameKey(fieldOf(lines, CAnswerRelay::kKeyField), m_key)) {
        refuse("403 Forbidden");
        return;
    }
    const QByteArray target = request.value(1);
    const int colon = target.lastIndexOf(':');
    bool portRead = false;
    const quint16 port = target.mid(colon + 1).toUShort(&portRead);
    QByteArray host = target.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) {
        host = host.mid(1, host.size() - 2);
    }
    if (request.size() != 3 || request.at(0) != "CONNECT" || colon <= 0 || !portRead || port == 0 || host.isEmpty()) {
        refuse("400 Bad Request");
        return;
    }
    // What the client sent after its head goes to the server once it is there.
    m_head = m_head.mid(end + 4);
    open(QString::fromLatin1(host), port);
}

void CRelayTunnel::open(const QString &host, quint16 port)
{
    m_pServer = new QTcpSocket(this);
    m_pServer->setReadBufferSize(kMostPendingBytes);
    connect(m_pServer, &QTcpSocket::connected, this, [this] {
        // Only a socket that is there takes the option.
        sendAtOnce(m_pServer);
        m_headTime.stop();
        m_bOpen = true;
        m_pClient->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!m_head.isEmpty()) {
            m_pServer->write(m_head);
            m_head.clear();
        }
        passUp();
    });
    connect(m_pServer, &QTcpSocket::readyRead, this, &CRelayTunnel::passDown);
    connect(m_pServer, &QTcpSocket::bytesWritten, this, &CRelayTunnel::passUp);
    connect(m_pServer, &QTcpSocket::disconnected, this, [this] {
        m_bServerEnded = true;
        passDown();
    });
    connect(m_pServer, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_bOpen) {
            // The connection's end comes as disconnected(), when there was one.
            if (m_pServer->state() == QAbstractSocket::UnconnectedState && !m_bServerEnded) {
                m_bServerEnded = true;
                passDown();
            }
            return;
        }
        // The codes by which the client's side tells these failures apart.
        switch (error) {
        case QAbstractSocket::HostNotFoundError:
            refuse("404 Not Found");
            break;
        case QAbstractSocket::ConnectionRefusedError:
            refuse("503 Service Unavailable");
            break;
        default:
            refuse("502 Bad Gateway");
            break;
        }
    });
    m_pServer->connectToHost(host, port);
}

void CRelayTunnel::refuse(const char *status)
{
    // What more the client sends before its connection ends is not read.
    m_bRefused = true;
    m_headTime.stop();
    if (m_pServer) {
        m_pServer->abort();
    }
    m_pClient->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    m_pClient->disconnectFromHost();
}

void CRelayTunnel::passDown()
{
    if (!m_bOpen || !m_pServer) {
        return;
    }
    while (m_pServer->bytesAvailable() > 0 && m_pClient->bytesToWrite() < kMostPendingBytes) {
        const QByteArray bytes = m_pServer->read(kMostPendingBytes - m_pClient->bytesToWrite());
        m_bAnswering = true;
        m_answerBytes += bytes.size();
        if (m_answerBytes > m_mostAnswerBytes) {
            KD_WARN << "an answer over plain HTTP brought more than" << m_mostAnswerBytes << "bytes: connection ended";
            m_pServer->abort();
            m_pClient->abort();
            end();
            return;
        }
        m_pClient->write(bytes);
    }
    if (m_bServerEnded && m_pServer->bytesAvailable() == 0 && m_pClient->state() == QAbstractSocket::ConnectedState) {
        // Once what is written has gone.
        m_pClient->disconnectFromHost();
    }
}

void CRelayTunnel::passUp()
{
    if (!m_bOpen || m_bServerEnded) {
        return;
    }
    while (m_pClient->bytesAvailable() > 0 && m_pServer->bytesToWrite() < kMostPendingBytes) {
        // A request after an answer: the next answer is counted from nothing.
        if (m_bAnswering) {
            m_bAnswering = false;
            m_answerBytes = 0;
        }
        m_pServer->write(m_pClient->read(kMostPendingBytes - m_pServer->bytesToWrite()));
    }
}

void CRelayTunnel::end()
{
    if (m_bEnded) {
        return;
    }
    m_bEnded = true;
    if (m_pServer) {
        m_pServer->abort();
    }
    if (m_pClient->state() != QAbstractSocket::UnconnectedState) {
        m_pClient->abort();
    }
    deleteLater();
}

} // namespace helpers
} // namespace kd_app
