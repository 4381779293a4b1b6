#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "helpers/cnetworkline.h"
#include "statewait.h"

using kd_app::helpers::CNetworkLine;

namespace {

// A plain HTTP server in this thread that keeps its connections: it counts
// them, records the paths asked in their order and the most answers owed
// at once, and holds the answer of one path until it is released.
class CCountingServer : public QObject
{
public:
    CCountingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int connections() const { return m_connections; }
    // Connections the client closed.
    int closed() const { return m_closed; }
    const QStringList &asked() const { return m_asked; }
    int mostOwed() const { return m_mostOwed; }
    void hold(const QString &path) { m_held = path; }
    void release()
    {
        m_held.clear();
        if (m_heldSocket) {
            answer(m_heldSocket);
        }
        m_heldSocket = nullptr;
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        int end = -1;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QString path = QString::fromLatin1(pending.left(end).split(' ').value(1));
            pending.remove(0, end + 4);
            m_asked << path;
            ++m_owed;
            m_mostOwed = std::max(m_mostOwed, m_owed);
            if (path == m_held) {
                m_heldSocket = socket;
                continue;
            }
            answer(socket);
        }
    }
    void answer(QTcpSocket *socket)
    {
        --m_owed;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_asked;
    QString m_held;
    QPointer<QTcpSocket> m_heldSocket;
    int m_connections = 0;
    int m_closed = 0;
    int m_owed = 0;
    int m_mostOwed = 0;
};

// Queues a GET of the address on the line; the reply, once made, in made.
void get(const QString &address, QObject *context, int patienceMs, QList<QPointer<QNetworkReply>> *made,
         CNetworkLine::Priority priority = CNetworkLine::Priority::Awaited)
{
    CNetworkLine::instance().take(
        QUrl(address), context, patienceMs,
        [address, made](QNetworkAccessManager &manager) {
            QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
            made->append(reply);
            return reply;
        },
        priority);
}

bool finished(const QList<QPointer<QNetworkReply>> &replies, int count)
{
    return replies.size() >= count &&
           std::all_of(replies.begin(), replies.begin() + count,
                       [](const QPointer<QNetworkReply> &reply) { return reply && reply->isFinished(); });
}

constexpr int kPatient = 60000;
// Far shorter than the line's own: the cases wait for connections to close.
constexpr int kIdleMs = 100;

} // namespace

// The graphical side's requests to a server take their turns on one
// connection: a network manager would open one for each request that finds
// the others busy, up to six a server, each kept open until the server
// closes it.
class TestNetworkLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestsToAServerShareOneConnection();
    void awaitedRequestsGoBeforePictures();
    void idleConnectionIsClosed();
    void slowRequestLetsTheNextGoBeside();
    void requestWhoseContextIsGoneIsDropped();
    void serversDoNotWaitForEachOther();
    void openedConnectionServesTheFirstRequest();
};

void TestNetworkLine::initTestCase()
{
    CNetworkLine::instance().setIdleMs(kIdleMs);
}

void TestNetworkLine::cleanupTestCase()
{
    CNetworkLine::instance().setIdleMs(CNetworkLine::kIdleMs);
}

void TestNetworkLine::requestsToAServerShareOneConnection()
{
    CCountingServer server;
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    for (int i = 0; i < 5; ++i) {
        get(server.url(QStringLiteral("/list/%1").arg(i)), &context, kPatient, &replies);
    }
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 5); }, kdtest::kStateWaitMs));
    QCOMPARE(server.asked(), QStringList({"/list/0", "/list/1", "/list/2", "/list/3", "/list/4"}));
    QCOMPARE(server.mostOwed(), 1);
    QCOMPARE(server.connections(), 1);
    for (const QPointer<QNetworkReply> &reply : replies) {
        QCOMPARE(reply->readAll(), QByteArray("ok"));
    }
}

// At sign-in the users' pictures are asked for while the contacts are read,
// and the meetings list only after that: the lists and changes that
// someone waits for go before the pictures waiting ahead of them, each kind
// in the order it was asked for, on the one connection.
void TestNetworkLine::awaitedRequestsGoBeforePictures()
{
    constexpr auto kPicture = CNetworkLine::Priority::Background;
    CCountingServer server;
    server.hold("/contacts");
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    get(server.url("/contacts"), &context, kPatient, &replies);
    get(server.url("/picture/1"), &context, kPatient, &replies, kPicture);
    get(server.url("/picture/2"), &context, kPatient, &replies, kPicture);
    get(server.url("/meetings"), &context, kPatient, &replies);
    get(server.url("/picture/3"), &context, kPatient, &replies, kPicture);
    get(server.url("/meetings/1"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&server] { return server.asked().size() == 1; }, kdtest::kStateWaitMs));
    server.release();
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 6); }, kdtest::kStateWaitMs));
    QCOMPARE(server.asked(),
             QStringList({"/contacts", "/meetings", "/meetings/1", "/picture/1", "/picture/2", "/picture/3"}));
    QCOMPARE(server.connections(), 1);
}

// Idle, the connection is closed, so that it holds no place at the
// server's front until the next request, which makes a new one.
void TestNetworkLine::idleConnectionIsClosed()
{
    CCountingServer server;
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    get(server.url("/list"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&server] { return server.closed() == 1; }, kdtest::kStateWaitMs));
    QVERIFY(finished(replies, 1));
    get(server.url("/list"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 2); }, kdtest::kStateWaitMs));
    QCOMPARE(replies.at(1)->readAll(), QByteArray("ok"));
    QCOMPARE(server.connections(), 2);
}

// A request that waits longer than its patience (a picture of a slow
// server) lets the next one go beside it, on a connection of its own.
void TestNetworkLine::slowRequestLetsTheNextGoBeside()
{
    CCountingServer server;
    server.hold("/slow");
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    get(server.url("/slow"), &context, 100, &replies);
    get(server.url("/quick"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&replies] { return replies.size() == 2 && finished(replies.mid(1), 1); },
                                 kdtest::kStateWaitMs));
    QVERIFY(!replies.first()->isFinished());
    // Not idle while the slow one is under way: its connection stays.
    QTest::qWait(5 * kIdleMs);
    QCOMPARE(server.closed(), 0);
    server.release();
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 2); }, kdtest::kStateWaitMs));
    QCOMPARE(replies.first()->readAll(), QByteArray("ok"));
    QCOMPARE(server.connections(), 2);
}

void TestNetworkLine::requestWhoseContextIsGoneIsDropped()
{
    CCountingServer server;
    server.hold("/first");
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    get(server.url("/first"), &context, kPatient, &replies);
    auto gone = std::make_unique<QObject>();
    get(server.url("/dropped"), gone.get(), kPatient, &replies);
    get(server.url("/last"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&server] { return server.asked().size() == 1; }, kdtest::kStateWaitMs));
    gone.reset();
    server.release();
    // In their order: the last comes after the one dropped would have.
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 2); }, kdtest::kStateWaitMs));
    QCOMPARE(server.asked(), QStringList({"/first", "/last"}));
    QCOMPARE(replies.size(), 2);
}

void TestNetworkLine::serversDoNotWaitForEachOther()
{
    CCountingServer busy;
    CCountingServer other;
    busy.hold("/held");
    QObject context;
    QList<QPointer<QNetworkReply>> held;
    QList<QPointer<QNetworkReply>> answered;
    get(busy.url("/held"), &context, kPatient, &held);
    get(other.url("/list"), &context, kPatient, &answered);
    QVERIFY(kdtest::waitForState([&answered] { return finished(answered, 1); }, kdtest::kStateWaitMs));
    QVERIFY(!held.first()->isFinished());
    busy.release();
    QVERIFY(kdtest::waitForState([&held] { return finished(held, 1); }, kdtest::kStateWaitMs));
}

// At sign-in the connection for the lists is made while the engine signs
// in: the first request finds it there and makes no other; one nobody
// asks through is closed as any idle one.
void TestNetworkLine::openedConnectionServesTheFirstRequest()
{
    CNetworkLine &line = CNetworkLine::instance();
    line.setIdleMs(kPatient);
    CCountingServer server;
    line.open(QUrl(server.url("/")));
    QVERIFY(kdtest::waitForState([&server] { return server.connections() == 1; }, kdtest::kStateWaitMs));
    QVERIFY(server.asked().isEmpty());
    QObject context;
    QList<QPointer<QNetworkReply>> replies;
    get(server.url("/meetings"), &context, kPatient, &replies);
    QVERIFY(kdtest::waitForState([&replies] { return finished(replies, 1); }, kdtest::kStateWaitMs));
    QCOMPARE(replies.at(0)->readAll(), QByteArray("ok"));
    QCOMPARE(server.asked(), QStringList({"/meetings"}));
    QCOMPARE(server.connections(), 1);

    line.setIdleMs(kIdleMs);
    CCountingServer unused;
    line.open(QUrl(unused.url("/")));
    QVERIFY(kdtest::waitForState([&unused] { return unused.closed() == 1; }, kdtest::kStateWaitMs));
    QVERIFY(unused.asked().isEmpty());
}

QTEST_GUILESS_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
