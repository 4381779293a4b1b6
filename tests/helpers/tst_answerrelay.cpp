#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <netinet/tcp.h>
#include <sys/stat.h>

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include "heldport.h"
#include "helpers/canswerrelay.h"
#include "rawtcpserver.h"
#include "statewait.h"

using kd_app::helpers::CAnswerRelay;

namespace {

// Answers each request of a connection with an answer of its size of
// spaces, or with chunks without end, written as fast as they are taken;
// counts the connections and the bytes sent.
class CAnsweringServer : public CRawTcpServer
{
public:
    CAnsweringServer(qint64 answerBytes, bool endless) : m_answerBytes(answerBytes), m_bEndless(endless) {}
    ~CAnsweringServer() override { stop(); }

    int connections() const { return m_connections; }
    qint64 sent() const { return m_sent; }

protected:
    void serve(int fd) override
    {
        ++m_connections;
        QByteArray unread;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            unread.append(buffer, int(got));
            while (unread.contains("\r\n\r\n")) {
                unread.remove(0, unread.indexOf("\r\n\r\n") + 4);
                if (!(m_bEndless ? sendEndless(fd) : sendAnswer(fd))) {
                    return;
                }
            }
        }
    }

private:
    bool sendAll(int fd, const QByteArray &bytes)
    {
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            done += sent;
            m_sent += sent;
        }
        return true;
    }
    bool sendAnswer(int fd)
    {
        return sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                               QByteArray::number(m_answerBytes) + "\r\n\r\n" + QByteArray(int(m_answerBytes), ' '));
    }
    bool sendEndless(int fd)
    {
        static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")) {
            return false;
        }
        while (sendAll(fd, chunk)) {
        }
        return false;
    }

    const qint64 m_answerBytes;
    const bool m_bEndless;
    std::atomic<int> m_connections{0};
    std::atomic<qint64> m_sent{0};
};

// The reply of a GET of the url on the manager, once it has ended; its body in *body.
QNetworkReply::NetworkError fetch(QNetworkAccessManager &manager, const QString &url, QByteArray *body = nullptr)
{
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
    QByteArray read;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { read += reply->readAll(); });
    if (!kdtest::waitForState([&] { return reply->isFinished(); }, kdtest::kStateWaitMs)) {
        return QNetworkReply::TimeoutError;
    }
    read += reply->readAll();
    if (body) {
        *body = read;
    }
    return reply->error();
}

// What the relay answers to a request on a connection of its own, once it
// has ended the connection; "(not ended)" after it when it did not.
QByteArray relayAnswer(const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, CAnswerRelay::port());
    if (!socket.waitForConnected(kdtest::kStateWaitMs)) {
        return "(not connected)";
    }
    socket.write(request);
    QByteArray answer;
    const bool ended = kdtest::waitForState(
        [&] {
            socket.waitForReadyRead(50);
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kdtest::kStateWaitMs);
    return ended ? answer : answer + "(not ended)";
}

// The port of a TCP socket's own end, or of its peer's; 0 when it has none.
quint16 portOf(int fd, bool peer)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    auto *named = reinterpret_cast<sockaddr *>(&address);
    if ((peer ? ::getpeername(fd, named, &size) : ::getsockname(fd, named, &size)) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    }
    return 0;
}

// Whether each of this process's connected sockets of which one end is at
// the port sends what it is given at once; the sockets found in *found.
bool sendAtOnce(quint16 port, bool peer, int *found)
{
    *found = 0;
    bool all = true;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        struct stat status
        {
        };
        if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) || portOf(fd, peer) != port ||
            portOf(fd, !peer) == 0) {
            continue;
        }
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
        all = all && noDelay != 0;
        ++*found;
    }
    return all;
}

} // namespace

// The graphical side's plain HTTP connections go through the relay, which
// ends an answer past its bound however fast it comes, and is the
// program's own.
class TestAnswerRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void answersWithinTheBoundPass_data();
    void answersWithinTheBoundPass();
    void answersPastTheBoundAreCut_data();
    void answersPastTheBoundAreCut();
    void tunnelPassesEachPieceAtOnce();
    void failuresReadAsWithoutTheRelay();
    void othersAreRefused_data();
    void othersAreRefused();
    void silentConnectionsAreFew();

private:
    QNetworkAccessManager m_manager;
};

void TestAnswerRelay::initTestCase()
{
    CAnswerRelay::setMostAnswerBytes(1024 * 1024);
    CAnswerRelay::serve(&m_manager);
    QVERIFY(CAnswerRelay::port() != 0);
}

// Each case on connections of its own.
void TestAnswerRelay::init()
{
    m_manager.clearConnectionCache();
}

void TestAnswerRelay::answersWithinTheBoundPass_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("an IPv4 server") << false;
    QTest::newRow("an IPv6 server, by its address") << true;
}

// Each answer of a kept connection is counted from nothing: two answers
// of most of the bound come whole, one after the other, on one connection.
void TestAnswerRelay::answersWithinTheBoundPass()
{
    QFETCH(bool, ipv6);
    CAnsweringServer server(900 * 1024, false);
    QVERIFY(server.start(0, ipv6));
    for (int i = 0; i < 2; ++i) {
        QByteArray body;
        QCOMPARE(fetch(m_manager, server.address() + "/list", &body), QNetworkReply::NoError);
        QCOMPARE(body, QByteArray(900 * 1024, ' '));
    }
    QCOMPARE(server.connections(), 1);
}

void TestAnswerRelay::answersPastTheBoundAreCut_data()
{
    QTest::addColumn<bool>("endless");
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("announced, four times the bound") << false << false;
    QTest::newRow("chunks without end, as fast as they are taken") << true << false;
    QTest::newRow("chunks without end, from an IPv6 server") << true << true;
}

// The reply has no bound of its own here: the relay's alone ends it, and
// what it let in stays near the bound.
void TestAnswerRelay::answersPastTheBoundAreCut()
{
    QFETCH(bool, endless);
    QFETCH(bool, ipv6);
    CAnsweringServer server(4 * 1024 * 1024, endless);
    QVERIFY(server.start(0, ipv6));
    QByteArray body;
    QVERIFY(fetch(m_manager, server.address() + "/list", &body) != QNetworkReply::NoError);
    QVERIFY2(body.size() <= CAnswerRelay::mostAnswerBytes(), qPrintable(QString::number(body.size())));
    // The bound and what the sockets' buffers hold.
    QVERIFY2(server.sent() < 16 * 1024 * 1024, qPrintable(QString::number(server.sent())));
}

// A server writes an answer's head and body apart, as confserver does: a
// tunnel's end that held the body back until the head was acknowledged,
// which a client does late when it has nothing to send, made every answer
// of a kept connection but the first some 40 ms late (the lists at sign-in,
// each picture). Both ends of a tunnel, towards the client and towards the
// server, send each piece as it comes.
void TestAnswerRelay::tunnelPassesEachPieceAtOnce()
{
    CAnsweringServer server(10, false);
    QVERIFY(server.start());
    QCOMPARE(fetch(m_manager, server.address() + "/list"), QNetworkReply::NoError);
    // The kept connection's tunnel is open still.
    int towardsClient = 0;
    int towardsServer = 0;
    QVERIFY(sendAtOnce(CAnswerRelay::port(), false, &towardsClient));
    QVERIFY(sendAtOnce(server.port(), true, &towardsServer));
    QVERIFY(towardsClient > 0);
    QCOMPARE(towardsServer, 1);
}

// A refused connection and an unknown host read as they do without the
// relay, so that the user is told the same.
void TestAnswerRelay::failuresReadAsWithoutTheRelay()
{
    const int closed = kdtest::heldPort();
    QVERIFY(closed != 0);
    QCOMPARE(fetch(m_manager, QStringLiteral("http://127.0.0.1:%1/list").arg(closed)),
             QNetworkReply::ConnectionRefusedError);
    QCOMPARE(fetch(m_manager, QStringLiteral("http://no-such-host.invalid/list")), QNetworkReply::HostNotFoundError);
}

void TestAnswerRelay::othersAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray target = "CONNECT 127.0.0.1:1 HTTP/1.1\r\n";
    const QByteArray key = QByteArray(CAnswerRelay::kKeyField) + ": " + CAnswerRelay::key() + "\r\n";
    QTest::newRow("without the key") << target + "\r\n" << QByteArray("HTTP/1.1 403 ");
    QTest::newRow("with another key") << target + CAnswerRelay::kKeyField + ": " +
                                             QByteArray(CAnswerRelay::key().size(), '0') + "\r\n\r\n"
                                      << QByteArray("HTTP/1.1 403 ");
    QTest::newRow("a request of another kind") << "GET http://127.0.0.1:1/ HTTP/1.1\r\n" + key + "\r\n"
                                               << QByteArray("HTTP/1.1 400 ");
    QTest::newRow("a target without a port") << "CONNECT 127.0.0.1 HTTP/1.1\r\n" + key + "\r\n"
                                             << QByteArray("HTTP/1.1 400 ");
    // Ended with or without a word: what it did not read may reset the connection.
    QTest::newRow("a head without end") << target + QByteArray(64 * 1024, 'x') << QByteArray();
}

// Another program (another user's) that finds the relay's port is not let
// through, and is not kept waiting either.
void TestAnswerRelay::othersAreRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    const QByteArray got = relayAnswer(request);
    QVERIFY2(got.startsWith(answer) && !got.endsWith("(not ended)") && !got.contains(" 200 "),
             got.left(200).constData());
}

// Connections that never ask hold a few of the program's files at most,
// and the program's own requests pass meanwhile.
void TestAnswerRelay::silentConnectionsAreFew()
{
    constexpr int kSilent = 100;
    // Only their number ends them here.
    CAnswerRelay::setHeadTimeMs(24 * 3600 * 1000);
    const auto usualTime = qScopeGuard([] { CAnswerRelay::setHeadTimeMs(CAnswerRelay::kHeadTimeMs); });
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < kSilent; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, CAnswerRelay::port());
    }
    const auto ended = [&silent] {
        return int(std::count_if(silent.begin(), silent.end(), [](const std::unique_ptr<QTcpSocket> &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        }));
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended() >= kSilent - 32, kdtest::kStateWaitMs);
    CAnsweringServer server(10, false);
    QVERIFY(server.start());
    QCOMPARE(fetch(m_manager, server.address() + "/list"), QNetworkReply::NoError);
}

QTEST_MAIN(TestAnswerRelay)
#include "tst_answerrelay.moc"
