#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "heldport.h"
#include "frontfixture.h"

namespace {

// A process of another user of the machine (nobody) that connects to the
// front from 127.0.0.1 and from other addresses of the loopback range, asks
// once on each connection, keeps those the front answers and, a few at a
// time, opens again those the front ends. Once each connection of its first
// round has been answered or ended unanswered, it tells how many of each.
class CLocalUser
{
public:
    static constexpr uid_t kNobody = 65534;

    CLocalUser(quint16 port, int connections) : m_port(port), m_count(std::min(connections, kMost)) {}
    ~CLocalUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0) {
            ::close(m_report);
        }
    }
    CLocalUser(const CLocalUser &) = delete;
    CLocalUser &operator=(const CLocalUser &) = delete;

    bool start()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipe[0]);
            run(pipe[1]);
        }
        ::close(pipe[1]);
        m_report = pipe[0];
        ::fcntl(m_report, F_SETFL, O_NONBLOCK);
        return m_pid > 0;
    }
    // Its connections the front answered and those it ended unanswered, once told.
    bool reported(int *kept, int *refused)
    {
        if (!m_bReported) {
            m_bReported = ::read(m_report, m_counts, sizeof(m_counts)) == sizeof(m_counts);
        }
        *kept = m_counts[0];
        *refused = m_counts[1];
        return m_bReported;
    }

private:
    static constexpr int kMost = 256;
    enum State { Asked, Answered, Ended };

    // In the child of a process with threads: system calls only.
    [[noreturn]] void run(int report)
    {
        const pid_t parent = ::getppid();
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(1);
        }
        for (int i = 0; i < m_count; ++i) {
            open(i);
        }
        bool told = false;
        for (int round = 1;; ++round) {
            pollfd polled[kMost];
            for (int i = 0; i < m_count; ++i) {
                polled[i] = {m_sockets[i], POLLIN, 0};
            }
            ::poll(polled, nfds_t(m_count), 100);
            for (int i = 0; i < m_count; ++i) {
                if (polled[i].revents != 0) {
                    take(i);
                }
            }
            int counts[3] = {0, 0, 0};
            for (int i = 0; i < m_count; ++i) {
                ++counts[m_firstRound[i]];
            }
            if (!told && counts[Asked] == 0) {
                const int counted[2] = {counts[Answered], counts[Ended]};
                told = ::write(report, counted, sizeof(counted)) == sizeof(counted);
            }
            // Once a second, a few of those the front ended.
            for (int i = 0, opened = 0; told && round % 10 == 0 && i < m_count && opened < 8; ++i) {
                if (m_sockets[i] < 0) {
                    open(i);
                    ++opened;
                }
            }
        }
    }
    void open(int i)
    {
        static const char ask[] = "GET /api/engine/v1/features HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // Half of them from 127.0.0.1, the others from addresses of their own.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(i < m_count / 2 ? INADDR_LOOPBACK : (0x7f000100u + 1 + i % 250));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_sockets[i] = ::socket(AF_INET, SOCK_STREAM, 0);
        m_states[i] = Asked;
        if (::bind(m_sockets[i], reinterpret_cast<sockaddr *>(&from), sizeof(from)) != 0 ||
            ::connect(m_sockets[i], reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0 ||
            ::send(m_sockets[i], ask, sizeof(ask) - 1, MSG_NOSIGNAL) != ssize_t(sizeof(ask) - 1)) {
            end(i);
        }
    }
    void take(int i)
    {
        char bytes[4096];
        const ssize_t read = ::recv(m_sockets[i], bytes, sizeof(bytes), 0);
        if (read <= 0) {
            end(i);
            return;
        }
        if (m_states[i] == Asked) {
            m_states[i] = Answered;
            if (m_firstRound[i] == Asked) {
                m_firstRound[i] = Answered;
            }
        }
    }
    void end(int i)
    {
        ::close(m_sockets[i]);
        m_sockets[i] = -1;
        if (m_firstRound[i] == Asked) {
            m_firstRound[i] = Ended;
        }
    }

    quint16 m_port;
    int m_count;
    pid_t m_pid = -1;
    int m_report = -1;
    bool m_bReported = false;
    int m_counts[2] = {-1, -1};
    int m_sockets[kMost] = {};
    State m_states[kMost] = {};
    State m_firstRound[kMost] = {};
};

// Connections that send the head of the largest probe's body and then its
// bytes at some 1.3 KB/s, or ask for an answer and read it as slowly
// through a small window, each from an address of its own, until the test
// is done: each holds a worker of a server that waits on its clients with
// threads.
class CAttack
{
public:
    enum class Way { SendBody, ReadAnswer };

    void add(quint16 port, const QByteArray &source, Way way)
    {
        static const QByteArray body =
            "POST /api/engine/v1/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 131072\r\n\r\n";
        static const QByteArray read = "GET /api/engine/v1/ping?size=131072 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        m_connections.push_back(
            {std::make_unique<CRawConnection>(port, source.constData(), way == Way::ReadAnswer ? 4096 : 0), way});
        m_bSent = m_connections.back().raw->send(way == Way::SendBody ? body : read) && m_bSent;
    }
    void start()
    {
        m_thread = std::thread([this] {
            const QByteArray piece(130, 'x');
            while (!m_bDone) {
                int answered[2] = {0, 0};
                for (CConnection &connection : m_connections) {
                    if (connection.way == Way::SendBody) {
                        connection.raw->send(piece);
                    }
                    connection.raw->take(130, false);
                    answered[int(connection.way)] += connection.raw->received() > 0 ? 1 : 0;
                }
                m_refused = answered[int(Way::SendBody)];
                m_answered = answered[int(Way::ReadAnswer)];
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~CAttack()
    {
        m_bDone = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool wereSent() const { return m_bSent; }
    // Slow readers whose answer has begun to come.
    int answered() const { return m_answered; }
    // Bodies refused (answered) before they were whole.
    int refused() const { return m_refused; }

private:
    struct CConnection
    {
        std::unique_ptr<CRawConnection> raw;
        Way way;
    };
    std::vector<CConnection> m_connections;
    bool m_bSent = true;
    std::atomic<bool> m_bDone{false};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_refused{0};
    std::thread m_thread;
};

// The answer to a request sent whole, after which the client ends its side
// (shutdown; over TLS its close_notify first) or, without halfClose, asks
// the server to close, and reads: empty when none came within the time.
QByteArray exchange(quint16 port, bool tls, QByteArray asked, bool halfClose)
{
    if (!halfClose) {
        asked.insert(asked.indexOf("\r\n") + 2, "Connection: close\r\n");
    }
    CRawConnection connection(port);
    const timeval wait{kdtest::kStateWaitMs / 1000, 0};
    ::setsockopt(connection.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    if (!tls) {
        if (!connection.send(asked)) {
            return QByteArray();
        }
        if (halfClose) {
            connection.endSending();
        }
        connection.ends(kdtest::kStateWaitMs);
        return connection.read(1 << 20, 0);
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_load_verify_locations(context.get(), confserver::CConfServer::rootCaPath().c_str(), nullptr);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    std::unique_ptr<SSL, decltype(&SSL_free)> tlsConnection(SSL_new(context.get()), SSL_free);
    SSL_set_fd(tlsConnection.get(), connection.descriptor());
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tlsConnection.get()), "127.0.0.1");
    if (SSL_connect(tlsConnection.get()) != 1 ||
        SSL_write(tlsConnection.get(), asked.constData(), int(asked.size())) != int(asked.size())) {
        return QByteArray();
    }
    if (halfClose) {
        SSL_shutdown(tlsConnection.get());
        connection.endSending();
    }
    QByteArray answer;
    char bytes[4096];
    for (int read = 0; (read = SSL_read(tlsConnection.get(), bytes, sizeof(bytes))) > 0;) {
        answer.append(bytes, read);
    }
    return answer;
}

} // namespace

// The front's listening end: the connections it holds for each address,
// and how long, so that slow clients, endless heads and full addresses
// leave it to serve others.
class TestFrontConnections : public CFrontFixture
{
    Q_OBJECT

private slots:
    void slowClientsDoNotDelayOthers();
    void connectionsAreBoundedPerAddress();
    void headsAreCountedBeforeTheyEnd();
    void fillingTheFrontTakesManyAddresses();
    void keptAliveConnectionsEnd();
    void otherLocalUsersHoldTheirOwnShare();
    void halfClosedRequestsAreAnswered_data();
    void halfClosedRequestsAreAnswered();
    void startsAgainAfterAFailedStart();
};

// Slow clients from 600 addresses, half of them trickling a body and half
// reading an answer slowly, besides a few on addresses that clients share:
// each held a confserver worker until all 512 were taken, and a sign-in
// from anywhere got no answer. In front, nginx holds them, and a reader at
// 10 KB/s gets its whole answer.
void TestFrontConnections::slowClientsDoNotDelayOthers()
{
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    CAttack attack;
    for (int i = 0; i < 300; ++i) {
        attack.add(port, loopbackAddress(1, i), CAttack::Way::SendBody);
        attack.add(port, loopbackAddress(3, i), CAttack::Way::ReadAnswer);
    }
    // Clients on these addresses share them with a few attackers, and with many.
    for (int i = 0; i < 3; ++i) {
        attack.add(port, "127.0.0.2", CAttack::Way::SendBody);
    }
    for (int i = 0; i < kAddressShare - 8; ++i) {
        attack.add(port, "127.0.0.3", CAttack::Way::SendBody);
    }
    QVERIFY(attack.wereSent());
    attack.start();
    QTRY_COMPARE_WITH_TIMEOUT(attack.answered(), 300, kdtest::kStateWaitMs);

    // 10 KB a second, through a small window, so the kernel's buffers do not read ahead for it.
    std::atomic<qint64> readerMs{-1};
    std::atomic<qint64> readerBytes{0};
    std::thread reader([port, &readerMs, &readerBytes] {
        CRawConnection slow(port, "127.0.0.4", 4096);
        QElapsedTimer clock;
        clock.start();
        if (!slow.send(request("GET", "/api/engine/v1/ping?size=131072"))) {
            return;
        }
        constexpr qint64 kWhole = 131072;
        while (clock.elapsed() < 200000) {
            const qint64 allowed = clock.elapsed() * 10 - slow.received();
            if (allowed > 0 && !slow.take(int(std::min<qint64>(allowed, 4096)))) {
                break;
            }
            readerBytes = slow.received();
            if (slow.received() > kWhole) {
                QByteArray body;
                if (answerOf(slow, 0, &body) == 200 && body == QByteArray(kWhole, 'p')) {
                    readerMs = clock.elapsed();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    QStringList figures;
    qint64 slowest = 0;
    const QByteArray sources[] = {"127.0.0.5", "127.0.0.2", "127.0.0.3"};
    for (int round = 0; round < 10; ++round) {
        for (const QByteArray &source : sources) {
            const qint64 ms = signInAndList(port, source);
            figures << QStringLiteral("%1: %2 ms").arg(QString::fromLatin1(source)).arg(ms);
            slowest = ms < 0 ? ms : std::max(slowest, ms);
            if (ms < 0) {
                break;
            }
        }
        QTest::qWait(200);
    }
    qInfo("sign-in and meetings under the attack: %s", qPrintable(figures.join(QStringLiteral(", "))));
    reader.join();
    qInfo("a 10 KB/s reader: %lld bytes, whole after %lld ms", static_cast<long long>(readerBytes),
          static_cast<long long>(readerMs));
    QVERIFY2(slowest >= 0, qPrintable(figures.join(QStringLiteral(", "))));
    // A client held behind the slow ones waits for them, tens of seconds;
    // a loaded machine's scheduling adds far less than this.
    QVERIFY2(slowest < kServedPromptlyMs, qPrintable(figures.join(QStringLiteral(", "))));
    QVERIFY2(readerMs > 0, qPrintable(QStringLiteral("%1 bytes").arg(readerBytes)));
}

// One address holds so many connections at once; more are closed at once,
// unread, and another address is served meanwhile. Each holds a sign-in
// whose body never comes (in memory, no place of the front's but its
// connection).
void TestFrontConnections::connectionsAreBoundedPerAddress()
{
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    std::vector<std::unique_ptr<CRawConnection>> bodies;
    for (int i = 0; i < 300; ++i) {
        bodies.push_back(std::make_unique<CRawConnection>(port, "127.0.0.6"));
        bodies.back()->send("POST /api/engine/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\n");
    }
    const auto closed = [&bodies] {
        return int(std::count_if(bodies.begin(), bodies.end(), [](const std::unique_ptr<CRawConnection> &body) {
            body->take(4096, false);
            return body->hasEnded() && body->received() == 0;
        }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(closed(), 300 - kAddressShare, kdtest::kStateWaitMs);
    CRawConnection beyond(port, "127.0.0.6");
    beyond.send(request("GET", "/api/engine/v1/features"));
    QCOMPARE(beyond.status(kdtest::kStateWaitMs), -1);
    const qint64 ms = signInAndList(port, "127.0.0.7");
    QVERIFY2(ms >= 0 && ms < kServedPromptlyMs, qPrintable(QString::number(ms)));
}

// Heads that never end, from two addresses, twelve thousand of them reopened
// as the front closed them: nginx counted an address's requests only once
// their heads were read, ran out of connections and dropped others'. Each
// address now holds its share from the moment it connects, and the rest of
// the front serves another address.
void TestFrontConnections::headsAreCountedBeforeTheyEnd()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    constexpr int kEach = 600;
    constexpr int kShare = kAddressShare;
    std::vector<std::unique_ptr<CRawConnection>> heads;
    for (const char *source : {"127.0.0.30", "127.0.0.31"}) {
        for (int i = 0; i < kEach; ++i) {
            heads.push_back(std::make_unique<CRawConnection>(server.port(), source));
            heads.back()->send("GET /api/engine/v1/features HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        }
    }
    const auto closed = [&heads] {
        return int(std::count_if(heads.begin(), heads.end(), [](const std::unique_ptr<CRawConnection> &head) {
            head->take(4096, false);
            return head->hasEnded();
        }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(closed(), 2 * (kEach - kShare), kdtest::kStateWaitMs);
    const qint64 ms = signInAndList(server.port(), "127.0.0.32");
    QVERIFY2(ms >= 0 && ms < kServedPromptlyMs, qPrintable(QString::number(ms)));
}

// Eight addresses, each with 512 connections that asked now and then, held
// every connection of the front, and every other client's was reset. Each
// address now holds a small share: 64 addresses with all they may hold
// leave the front to others, and an office of several clients behind one
// address is served meanwhile.
void TestFrontConnections::fillingTheFrontTakesManyAddresses()
{
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    constexpr int kAddresses = 64;
    constexpr int kEach = 64;
    std::vector<std::unique_ptr<CRawConnection>> held;
    for (int address = 0; address < kAddresses; ++address) {
        const QByteArray source = loopbackAddress(50, address);
        for (int i = 0; i < kEach; ++i) {
            held.push_back(std::make_unique<CRawConnection>(port, source.constData()));
            held.back()->send(request("GET", "/api/engine/v1/features"));
        }
    }
    // Each connection kept is answered and then stays, idle; the others end unanswered.
    std::vector<int> statuses(held.size(), 0);
    const auto settled = [&held, &statuses] {
        int done = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            if (statuses[i] == 0) {
                held[i]->take(4096);
                const QByteArray head = held[i]->head(0);
                statuses[i] = !head.isEmpty() ? head.split(' ').value(1).toInt() : held[i]->hasEnded() ? -1 : 0;
            }
            done += statuses[i] != 0 ? 1 : 0;
        }
        return done;
    };
    QTRY_COMPARE_WITH_TIMEOUT(settled(), kAddresses * kEach, kdtest::kStateWaitMs);

    const qint64 ms = signInAndList(port, "127.0.0.60");
    qInfo("a sign-in and its meetings while %d addresses hold their share: %lld ms", kAddresses,
          static_cast<long long>(ms));
    QVERIFY2(ms >= 0 && ms < kServedPromptlyMs, qPrintable(QString::number(ms)));
    // An office: clients behind one address, each signing in and listing its meetings at once.
    constexpr int kOffice = 8;
    std::atomic<int> served{0};
    std::vector<std::thread> office;
    for (int i = 0; i < kOffice; ++i) {
        office.emplace_back([port, &served] { served += signInAndList(port, "127.0.0.61") >= 0 ? 1 : 0; });
    }
    for (std::thread &client : office) {
        client.join();
    }
    QCOMPARE(served.load(), kOffice);
    for (int address = 0; address < kAddresses; ++address) {
        const auto first = statuses.begin() + address * kEach;
        QCOMPARE(int(std::count(first, first + kEach, 200)), kAddressShare);
    }
}

// A connection that asks every few seconds was never closed: what an
// address held it held for ever. Kept alive a while, it is closed between
// two requests however often it asks.
void TestFrontConnections::keptAliveConnectionsEnd()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    CRawConnection connection(server.port(), "127.0.0.62");
    int answered = 0;
    const auto asks = [&connection, &answered] {
        if (!connection.send(request("GET", "/api/engine/v1/features")) ||
            answerOf(connection, kdtest::kStateWaitMs) != 200) {
            return false;
        }
        ++answered;
        QTest::qWait(2000);
        return true;
    };
    // The front's minute, well within this.
    QTRY_VERIFY_WITH_TIMEOUT(!asks(), 180000);
    QVERIFY2(answered > 1, qPrintable(QString::number(answered)));
}

// Every user of the machine was one client, 127.0.0.1: another user who held
// 64 connections from it, or from any address of the loopback range, left
// the run's own client no connection, so no sign-in and no meetings list. A
// loopback client is now the user who owns its socket: another user holds
// his own share, whatever addresses he takes, and no more.
void TestFrontConnections::otherLocalUsersHoldTheirOwnShare()
{
    if (!canActAsOtherUsers()) {
        QSKIP(kNoOtherUsers);
    }
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    constexpr int kConnections = 2 * kAddressShare + 40;
    CLocalUser nobody(server.port(), kConnections);
    QVERIFY(nobody.start());
    int kept = -1;
    int refused = -1;
    QTRY_VERIFY_WITH_TIMEOUT(nobody.reported(&kept, &refused), kdtest::kStateWaitMs);
    const qint64 ms = signInAndList(server.port(), "127.0.0.1");
    QVERIFY2(ms >= 0 && ms < kServedPromptlyMs, qPrintable(QString::number(ms)));
    QCOMPARE(kept, kAddressShare);
    QCOMPARE(refused, kConnections - kAddressShare);
}

void TestFrontConnections::halfClosedRequestsAreAnswered_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("change");
    QTest::newRow("http, a list") << false << false;
    QTest::newRow("http, a new meeting") << false << true;
    QTest::newRow("https, a list") << true << false;
    QTest::newRow("https, a new meeting") << true << true;
}

// A request sent whole and followed by the end of the client's side, as
// some tools and scripts send theirs, got no answer: the front's gate ended
// the connection at the client's end. Over TLS a new meeting was made all
// the same, unseen. Each is answered as any other.
void TestFrontConnections::halfClosedRequestsAreAnswered()
{
    QFETCH(bool, tls);
    QFETCH(bool, change);
    CFrontedServer server({}, tls);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const auto bodyOf = [](const QByteArray &answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); };
    const QByteArray signIn = exchange(port, tls, request("POST", "/api/engine/v1/login", kSignIn), false);
    const QByteArray token = QJsonDocument::fromJson(bodyOf(signIn)).object().value("token").toString().toLatin1();
    QVERIFY2(!token.isEmpty(), signIn.left(200).constData());
    const QByteArray list = request("GET", "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token);
    const int before = QJsonDocument::fromJson(bodyOf(exchange(port, tls, list, false))).array().size();
    QVERIFY(before > 0);
    if (!change) {
        const QByteArray listed = exchange(port, tls, list, true);
        QVERIFY2(listed.startsWith("HTTP/1.1 200 "), listed.left(200).constData());
        QCOMPARE(QJsonDocument::fromJson(bodyOf(listed)).array().size(), before);
        return;
    }
    const QByteArray meeting =
        QJsonDocument(QJsonObject{{"name", "Half-closed"},
                                  {"startTime", double(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)},
                                  {"duration", 1800000},
                                  {"userIds", QJsonArray{1}}})
            .toJson(QJsonDocument::Compact);
    const QByteArray made =
        exchange(port, tls, request("POST", "/api/rest/v2.0/meetings?token=" + token, meeting), true);
    const int after = QJsonDocument::fromJson(bodyOf(exchange(port, tls, list, false))).array().size();
    QVERIFY2(made.startsWith("HTTP/1.1 200 "), qPrintable(QStringLiteral("meetings %1, then %2; answer: %3")
                                                              .arg(before)
                                                              .arg(after)
                                                              .arg(QString::fromLatin1(made.left(200)))));
    QCOMPARE(after, before + 1);
}

// A start on an address that was taken meanwhile fails, and nginx leaves
// the files of the sockets it had made: the next start in that folder
// listens all the same. A start beside a front that listens in the folder
// is refused, and that one keeps listening.
void TestFrontConnections::startsAgainAfterAFailedStart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile secret(folder.filePath("front.secret"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray(32, 'a') + '\n');
    secret.close();
    const QString script = QStringLiteral(CONFSERVER_SOURCE_DIR "/front/front.sh");
    const QString upstream = "unix:" + folder.filePath("confserver.sock");
    const auto start = [&](QProcess &front, quint16 port) {
        front.setProcessChannelMode(QProcess::ForwardedChannels);
        front.start("bash", {script, folder.path(), QStringLiteral("127.0.0.1:%1").arg(port), upstream});
        return front.waitForStarted(kdtest::kStateWaitMs);
    };

    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    QProcess failed;
    QVERIFY(start(failed, taken.serverPort()));
    QVERIFY(failed.waitForFinished(60000));
    QVERIFY(failed.exitCode() != 0);

    QProcess front;
    const quint16 port = quint16(kdtest::heldPort());
    QVERIFY(start(front, port));
    QVERIFY(kdtest::waitForState(
        [&] { return front.state() != QProcess::Running || QFileInfo(folder.filePath("nginx.pid")).size() > 0; },
        kdtest::kStateWaitMs));
    QCOMPARE(front.state(), QProcess::Running);

    QProcess second;
    QVERIFY(start(second, quint16(kdtest::heldPort())));
    QVERIFY(second.waitForFinished(kdtest::kStateWaitMs));
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(front.state(), QProcess::Running);
    CRawConnection connection(port, "127.0.0.1");
    QVERIFY(connection.send("GET /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    // Nobody behind it: the answer is the front's own.
    QVERIFY(connection.status(kdtest::kStateWaitMs) > 0);

    front.terminate();
    QVERIFY(front.waitForFinished(kdtest::kStateWaitMs));
}

KD_FRONT_TEST_MAIN(TestFrontConnections)
#include "tst_frontconnections.moc"
