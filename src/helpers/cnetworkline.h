#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;
class QUrl;

namespace kd_app {
namespace helpers {

// The graphical side's short requests to its servers (the REST lists,
// avatars, the whiteboard's address) take turns on one network manager, one
// at a time to each server, so that they share one kept connection to it: a
// manager opens a connection for every request that finds the others busy,
// up to six to a server, and keeps each open until the server closes it.
// Long transfers (packages, uploads) keep managers of their own. Once no
// request is under way or waiting, the connections are closed after a short
// while (kIdleMs): the lists come every 10 to 15 s, and a connection kept
// idle in between would count against the client's share at its server's
// front all the time.
class CNetworkLine : public QObject
{
    Q_OBJECT

public:
    // Makes the request on the manager; nullptr when it made none.
    using Start = std::function<QNetworkReply *(QNetworkAccessManager &manager)>;
    // What a waiting request goes before: the lists, changes and tokens that
    // someone waits for go before the pictures that fill in what they show.
    enum class Priority { Awaited, Background };

    // Below the time servers keep an idle connection (confserver 5 s, its
    // front 30 s), so that the line closes it first.
    static constexpr int kIdleMs = 4000;

    // The line of the graphical thread, which alone may use it.
    static CNetworkLine &instance();

    // Queues a request to the server of address: start makes it when its
    // turn comes (at once when no other request to that server is under
    // way), after the requests waiting before it of its priority or a
    // higher one. Its turn ends when its reply ends, or once it has taken
    // patienceMs: the next request then goes beside it rather than wait for
    // a reply that its caller no longer waits for. A request whose context
    // is gone before its turn is dropped.
    void take(const QUrl &address, QObject *context, int patienceMs, Start start,
              Priority priority = Priority::Awaited);
    // Makes the plain HTTP connection to the server of address, through
    // the answer relay's tunnel, before its first request (the sign-in's
    // lists, while the engine signs in), which then finds it there: the
    // one connection that request would make, made sooner. Closed as any
    // other once the line has been idle a while. An HTTPS server is left to
    // its first request: its certificate is checked by each reply.
    void open(const QUrl &address);
    // Tests shorten the idle time.
    void setIdleMs(int milliseconds);

private:
    struct CRequest
    {
        QPointer<QObject> context;
        int patienceMs = 0;
        Start start;
        Priority priority = Priority::Awaited;
    };
    struct CServer
    {
        QList<CRequest> waiting;
        bool busy = false;
        quint64 turn = 0; // of the request under way
    };

    CNetworkLine();
    ~CNetworkLine() override;
    void startNext(const QString &server);
    void endTurn(const QString &server, quint64 turn);
    // No reply under way, no request waiting.
    bool idle() const;
    void closeWhenIdle();

    bool m_closing = false;
    QHash<QString, CServer> m_servers;
    int m_underWay = 0; // replies made and not ended, in their turn or beside it
    int m_idleMs = kIdleMs;
    QTimer m_idle;
    QNetworkAccessManager m_manager;
};

} // namespace helpers
} // namespace kd_app
