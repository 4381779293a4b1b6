#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QUrl;

namespace kd_app {
namespace helpers {

// The graphical side's short requests to its servers (the REST lists,
// avatars, the whiteboard's address) take turns on one network manager, one
// at a time to each server, so that they share one kept connection to it: a
// manager opens a connection for every request that finds the others busy,
// up to six to a server, and keeps each open until the server closes it.
// Long transfers (packages, uploads) keep managers of their own.
class CNetworkLine : public QObject
{
    Q_OBJECT

public:
    // Makes the request on the manager; nullptr when it made none.
    using Start = std::function<QNetworkReply *(QNetworkAccessManager &manager)>;

    // The line of the graphical thread, which alone may use it.
    static CNetworkLine &instance();

    // Queues a request to the server of address: start makes it when its
    // turn comes (at once when no other request to that server is under
    // way). Its turn ends when its reply ends, or once it has taken
    // patienceMs: the next request then goes beside it rather than wait for
    // a reply that its caller no longer waits for. A request whose context
    // is gone before its turn is dropped.
    void take(const QUrl &address, QObject *context, int patienceMs, Start start);

private:
    struct CRequest
    {
        QPointer<QObject> context;
        int patienceMs = 0;
        Start start;
    };
    struct CServer
    {
        QList<CRequest> waiting;
        bool busy = false;
        quint64 turn = 0; // of the request under way
    };

    CNetworkLine();
    void startNext(const QString &server);
    void endTurn(const QString &server, quint64 turn);

    QHash<QString, CServer> m_servers;
    // After the lines: its replies, which end their turns as they go, go
    // with it.
    QNetworkAccessManager m_manager;
};

} // namespace helpers
} // namespace kd_app
