#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "statewait.h"
#include "whiteboard/cwhiteboards.h"
#include "residentmemory.h"
#include "serverfixture.h"
#include "slowclients.h"

using confserver::CServerLimits;
using kdtest::residentKb;

namespace {

// A whiteboard poll of the meeting's board that waits for a change up to 20 s.
QByteArray boardPoll(CLimitedServer &server, const QString &jwt)
{
    const QJsonObject board = server.server.whiteboards().board(70002, 0, QString());
    return QStringLiteral("GET /acs/board?since=%1&epoch=%2&wait=20000 HTTP/1.1\r\nHost: x\r\n"
                          "Authorization: Bearer %3\r\n\r\n")
        .arg(qint64(board.value("revision").toDouble()))
        .arg(board.value("epoch").toString(), jwt)
        .toLatin1();
}

} // namespace

// Clients that would hold the server up: slow ones, idle ones, floods and
// attacks from other addresses. Another client is served meanwhile.
class TestSlowClients : public CServerFixture
{
    Q_OBJECT

private slots:
    void slowClientsDoNotHoldTheServer();
    void idleConnectionsDoNotDelayOthers();
    void slowTransfersLetGoOfWorkers_data();
    void slowTransfersLetGoOfWorkers();
    void anotherAddressIsServedUnderAttack();
    void floodsLeaveMemoryAndOthersAlone();
};

// Clients that send their request a line at a time, each line well within
// the read time-out, hold a connection for as long as they like.
void TestSlowClients::slowClientsDoNotHoldTheServer()
{
    // The server program, as the demo runs it: its workers are not shared
    // with this test's own threads.
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/confserver",
                  {"--seed", QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"), "--port", "0"});
    QVERIFY(program.waitForReadyRead(kdtest::kStateWaitMs));
    const QString base = QRegularExpression(QStringLiteral("listening on (http://127.0.0.1:\\d+)"))
                             .match(QString::fromUtf8(program.readLine()))
                             .captured(1);
    QVERIFY(!base.isEmpty());
    const quint16 port = quint16(QUrl(base).port());
    std::vector<int> slow;
    for (int i = 0; i < 70; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY2(socket >= 0, std::strerror(errno));
        QVERIFY2(
            ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0,
            qPrintable(QStringLiteral("connection %1: %2").arg(i).arg(QString::fromLocal8Bit(std::strerror(errno)))));
        slow.push_back(socket);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&slow, &done] {
        for (const int socket : slow) {
            const char head[] = "GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n";
            ::send(socket, head, sizeof(head) - 1, MSG_NOSIGNAL);
        }
        while (!done) {
            for (const int socket : slow) {
                ::send(socket, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    QTest::qWait(1000);
    QElapsedTimer clock;
    clock.start();
    // A client of its own: one that came before may still hold a connection.
    CServerClient fresh;
    const int status = fresh.call(base, "GET", "/api/engine/v1/features").status;
    const qint64 elapsed = clock.elapsed();
    done = true;
    trickle.join();
    for (const int socket : slow) {
        ::close(socket);
    }
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(status, 200);
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

// Every client keeps its connections open between requests, and a worker
// waits on each until its keep-alive time runs out. With a fixed pool, a
// request beyond the pool's size waited those seconds for a worker.
void TestSlowClients::idleConnectionsDoNotDelayOthers()
{
    const quint16 port = quint16(QUrl(m_server->baseUrl()).port());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 80; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket->waitForConnected(kdtest::kStateWaitMs));
        socket->write("GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(socket->waitForReadyRead(kdtest::kStateWaitMs));
        idle.push_back(std::move(socket));
    }
    QElapsedTimer clock;
    clock.start();
    CServerClient fresh;
    QCOMPARE(fresh.call(m_server->baseUrl(), "GET", "/api/engine/v1/features").status, 200);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestSlowClients::slowTransfersLetGoOfWorkers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("readSlowly");
    QTest::newRow("body sent a byte at a time")
        << QByteArray("POST /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n") << false;
    // More than the server's buffers for the connection hold, so that it waits for the client to read.
    QTest::newRow("answers read a kilobyte at a time")
        << QByteArray("GET /api/engine/v1/ping?size=131072 HTTP/1.1\r\nHost: x\r\n\r\n").repeated(64) << true;
}

// Clients that send their request, or read their answer, a little now and
// then, each wait well within the time-outs, hold every worker. A request
// and its answer go at a fair pace or end, and another address is served.
void TestSlowClients::slowTransfersLetGoOfWorkers()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, readSlowly);
    CServerLimits limits;
    limits.maxWorkers = 4;
    limits.transferSlack = std::chrono::milliseconds(200);
    limits.minTransferRate = 64 * 1024;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    CTrickles slow(server.port(), {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"}, request,
                   readSlowly ? CTrickles::Way::ReadAnswer : CTrickles::Way::SendBody);
    QVERIFY(slow.wereSent());

    CRawConnection other(server.port(), "127.0.0.2");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(other.send(kFeaturesRequest));
    QCOMPARE(other.status(kdtest::kStateWaitMs), 200);
    QVERIFY2(clock.elapsed() < kServedPromptlyMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(slow.ended(), 4, kdtest::kStateWaitMs);
}

// Everything a client on the same network might send at once, each from an
// address of its own: bodies without a length, anonymous archives, heads
// that never end, whiteboard polls that wait and strokes without end. A
// request from yet another address is answered throughout: within a second
// on an ordinary machine. The bound is what tells served from starved on a
// machine many times slower, where the attack's own threads take the CPU as
// well: a request that had to wait for an attacker's connection would wait
// for a head's 10 s or a poll's 20 s.
void TestSlowClients::anotherAddressIsServedUnderAttack()
{
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QString signIn = server.store.issueToken(1);
    const QString jwt =
        server.store.acsToken(signIn, "70002", "1").value.toObject().value("acsJsonWebToken").toString();
    QVERIFY(!jwt.isEmpty());

    std::atomic<bool> done{false};
    std::vector<std::thread> attackers;
    // Sends the request head, then body bytes until the server stops taking them; again and again.
    const auto flood = [&done, port](const char *source, const QByteArray &head, int bodyBytes) {
        const QByteArray chunk(64 * 1024, 'x');
        while (!done) {
            CRawConnection connection(port, source);
            bool open = connection.send(head);
            for (int sent = 0; open && sent < bodyBytes && !done; sent += chunk.size()) {
                open = connection.send(chunk);
            }
            connection.status(200);
        }
    };
    attackers.emplace_back(flood, "127.0.0.4", "POST /api/engine/v1/feedback HTTP/1.1\r\nHost: x\r\n\r\n", 64 << 20);
    attackers.emplace_back(flood, "127.0.0.5",
                           "POST /api/engine/v1/feedback HTTP/1.1\r\nHost: x\r\nContent-Length: 8388608\r\n\r\n",
                           8 << 20);
    QJsonArray points;
    for (int i = 0; i < 20000; ++i) {
        points << (i % 1900) << (i % 1000);
    }
    const QByteArray stroke =
        QJsonDocument(QJsonObject{{"tool", "pencil"},
                                  {"width", 1},
                                  {"color", QJsonObject{{"r", 255}, {"g", 64}, {"b", 255}, {"a", 1}}},
                                  {"points", points}})
            .toJson(QJsonDocument::Compact);
    const QByteArray strokeRequest =
        "POST /acs/strokes HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + jwt.toLatin1() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(stroke.size()) + "\r\n\r\n" +
        stroke;
    attackers.emplace_back([&done, port, strokeRequest] {
        while (!done) {
            CRawConnection connection(port, "127.0.0.7");
            if (connection.send(strokeRequest)) {
                connection.status(2000);
            }
        }
    });
    // Guests joining without end, and guesses at an account's password.
    attackers.emplace_back([&done, port] {
        const QByteArray join = "POST /api/engine/v1/meetings/70002/join HTTP/1.1\r\nHost: x\r\n"
                                "Content-Length: 2\r\n\r\n{}";
        const QByteArray guess = R"({"account": "alice", "password": "guess"})";
        const QByteArray login =
            "POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(guess.size()) +
            "\r\n\r\n" + guess;
        for (int i = 0; !done; ++i) {
            CRawConnection connection(port, "127.0.0.8");
            if (connection.send(i % 2 ? join : login)) {
                connection.status(2000);
            }
        }
    });
    CSlowHeads slow(port, 128, "127.0.0.3");
    const QByteArray poll = boardPoll(server, jwt);
    std::vector<std::unique_ptr<CRawConnection>> polls;
    for (int i = 0; i < 100; ++i) {
        polls.push_back(std::make_unique<CRawConnection>(port, "127.0.0.6"));
        polls.back()->send(poll);
    }

    constexpr qint64 kServedWithinMs = 5000;
    QString slowest;
    for (int i = 0; i < 20; ++i) {
        CRawConnection plain(port, "127.0.0.2");
        QElapsedTimer clock;
        clock.start();
        const bool answered = plain.isConnected() && plain.send(kFeaturesRequest) && plain.status(10000) == 200;
        if (!answered || clock.elapsed() >= kServedWithinMs) {
            slowest = QStringLiteral("request %1: %2 after %3 ms")
                          .arg(i)
                          .arg(answered ? "answered" : "not answered")
                          .arg(clock.elapsed());
            break;
        }
        QTest::qWait(100);
    }
    done = true;
    for (std::thread &attacker : attackers) {
        attacker.join();
    }
    QVERIFY2(slowest.isEmpty(), qPrintable(slowest));
    QVERIFY(slow.wereAnswered());
}

// Heads without end and archives with a token of nobody's, many at once
// from a few addresses: the server reads a few kilobytes of each before it
// refuses them, and answers another address within a second meanwhile.
void TestSlowClients::floodsLeaveMemoryAndOthersAlone()
{
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QByteArray filler(64 * 1024, 'z');
    constexpr qint64 kBytesEach = 16 * 1024 * 1024;
    const QByteArray heads[] = {
        "GET /",
        "POST /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\n\r\n",
        "POST /api/engine/v1/feedback?token=x HTTP/1.1\r\nHost: x\r\nContent-Length: " +
            QByteArray::number(kBytesEach) + "\r\n\r\n",
    };
    const char *const sources[] = {"127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    std::atomic<int> running{0};
    std::vector<std::thread> attackers;
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < 4; ++i) {
            ++running;
            attackers.emplace_back([&, kind] {
                CRawConnection connection(port, sources[kind]);
                if (connection.send(heads[kind])) {
                    sendOnAndOn(connection, filler, kBytesEach);
                }
                --running;
            });
        }
    }
    qint64 peak = before;
    QString slow;
    do {
        CRawConnection other(port, "127.0.0.2");
        QElapsedTimer clock;
        clock.start();
        const bool answered = other.send(kFeaturesRequest) && other.status(10000) == 200;
        if (!answered || clock.elapsed() >= 1000) {
            slow = QStringLiteral("%1 after %2 ms").arg(answered ? "answered" : "not answered").arg(clock.elapsed());
        }
        peak = std::max(peak, residentKb());
    } while (running > 0 && slow.isEmpty());
    for (std::thread &attacker : attackers) {
        attacker.join();
    }
    peak = std::max(peak, residentKb());
    QVERIFY2(slow.isEmpty(), qPrintable(slow));
    // Read whole, the floods took hundreds of megabytes.
    QVERIFY2(peak - before < 32 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(peak - before)));
}

QTEST_GUILESS_MAIN(TestSlowClients)
#include "tst_slowclients.moc"
