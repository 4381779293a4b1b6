#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace kd_app {
namespace helpers {

// One tunnel of CAnswerRelay, in the relay's thread: it reads the client's
// CONNECT request (host:port and the relay's key), connects to the server
// and passes bytes both ways, holding at most kMostPendingBytes of each way
// at once. Bytes that come from the server after the client last sent some
// are one answer: the tunnel ends once an answer has brought more than its
// bound. It deletes itself when the client's side ends.
class CRelayTunnel : public QObject
{
public:
    static constexpr int kMostHeadBytes = 8192;
    static constexpr qint64 kMostPendingBytes = 512 * 1024;

    // headTimeMs: how long the client may take to ask.
    CRelayTunnel(QTcpSocket *client, const QByteArray &key, qint64 mostAnswerBytes, int headTimeMs, QObject *parent);

    // Whether the client has asked with the key, or the tunnel has ended.
    bool isSettled() const;
    // Ends the tunnel now.
    void drop();

private:
    void readHead();
    void open(const QString &host, quint16 port);
    // Answers the CONNECT request with the status line's code and text, and ends.
    void refuse(const char *status);
    // Passes what the server sent on to the client, as far as the client takes it.
    void passDown();
    // Passes what the client sent on to the server, as far as the server takes it.
    void passUp();
    void end();

    QTcpSocket *m_pClient = nullptr;
    QTcpSocket *m_pServer = nullptr;
    QByteArray m_key;
    QByteArray m_head;
    QTimer m_headTime;
    qint64 m_mostAnswerBytes = 0;
    qint64 m_answerBytes = 0;
    bool m_bAnswering = false;
    bool m_bOpen = false;
    bool m_bServerEnded = false;
    bool m_bRefused = false;
    bool m_bEnded = false;
};

} // namespace helpers
} // namespace kd_app
