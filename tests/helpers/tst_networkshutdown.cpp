#include <memory>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "helpers/cnetworkshutdown.h"
#include "statewait.h"

using kd_app::helpers::CNetworkShutdown;

namespace {

// The threads of this process that network managers run.
int networkThreads()
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM")) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Network managers that live as long as the program give their threads up
// before the application object goes.
class TestNetworkShutdown : public QObject
{
    Q_OBJECT

private slots:
    void trackedManagersEndTheirThreads();
};

void TestNetworkShutdown::trackedManagersEndTheirThreads()
{
    // A server that answers every request with an empty page and keeps the
    // connection, as a real one does.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            });
        }
    });
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    const auto fetch = [&address](QNetworkAccessManager &manager) {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(address)));
        return kdtest::waitForState([&reply] { return reply->isFinished(); }, kdtest::kStateWaitMs) &&
               reply->error() == QNetworkReply::NoError;
    };
    const int before = networkThreads();

    QNetworkAccessManager kept;
    auto gone = std::make_unique<QNetworkAccessManager>();
    CNetworkShutdown::track(&kept);
    CNetworkShutdown::track(gone.get());
    QVERIFY(fetch(kept));
    QVERIFY(fetch(*gone));
    QCOMPARE(networkThreads(), before + 2);
    // A manager destroyed first ends its own thread and is forgotten.
    gone.reset();
    QTRY_COMPARE(networkThreads(), before + 1);

    CNetworkShutdown::releaseAll();
    // The thread has finished its work; the system takes a moment more to
    // take it off the process's list.
    QTRY_COMPARE(networkThreads(), before);
    // Still usable, should anything ask it for more.
    QVERIFY(fetch(kept));
}

QTEST_GUILESS_MAIN(TestNetworkShutdown)
#include "tst_networkshutdown.moc"
