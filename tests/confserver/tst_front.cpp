#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cconfserver.h"
#include "rawconnection.h"
#include "statewait.h"

namespace {

const char kSignIn[] = R"({"account": "demo", "password": "Demo2026!"})";
// Another member, of meeting 80001 as well.
const char kOtherSignIn[] = R"({"account": "mkowalski", "password": "Harbour#2026"})";

// The connections the front's gate keeps for one address.
constexpr int kAddressShare = 32;

// The server program behind nginx, started as tools/run.sh starts them:
// confserver on a socket in the front's folder that only the user may open,
// trusting the word of the front that proves itself with the secret
// confserver makes in that folder, and nginx with the repository's
// configuration in that folder.
class CFrontedServer
{
public:
    // tls: the front serves HTTPS with the test authority's certificate.
    CFrontedServer(const QStringList &serverArguments, bool tls)
    {
        m_server.start(QCoreApplication::applicationDirPath() + "/confserver",
                       QStringList{"--seed", QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"), "--unix",
                                   m_folder.filePath("confserver.sock"), "--front", "unix", "--front-secret",
                                   m_folder.filePath("front.secret")} +
                           serverArguments);
        if (!m_server.waitForReadyRead(kdtest::kStateWaitMs)) {
            return;
        }
        const QString upstream = QRegularExpression(QStringLiteral("listening on (unix:\\S+)"))
                                     .match(QString::fromUtf8(m_server.readLine()))
                                     .captured(1);
        if (upstream.isEmpty()) {
            return;
        }
        // A port that was free a moment ago may have been taken since: another one then.
        for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
            startFront(upstream, tls);
        }
        m_bTls = tls;
    }
    ~CFrontedServer()
    {
        for (QProcess *process : {&m_front, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_bTls ? "https" : "http").arg(m_port); }

    // The files nginx's processes hold open: their paths (a temporary
    // file's unlinked one, " (deleted)" after it) with their sizes.
    QList<QPair<QString, qint64>> openFiles() const
    {
        QList<QPair<QString, qint64>> files;
        QFile pidFile(m_folder.filePath("nginx.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) {
            return files;
        }
        const QByteArray master = pidFile.readAll().trimmed();
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // pid (name) state ppid ...
            const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
            if (pid.toLatin1() != master && fields.value(2) != master) {
                continue;
            }
            const QString descriptors = "/proc/" + pid + "/fd";
            for (const QString &descriptor : QDir(descriptors).entryList(QDir::Files | QDir::System)) {
                const QString path = descriptors + '/' + descriptor;
                struct stat status = {};
                char target[4096];
                const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof(target));
                if (length > 0 && ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
                    S_ISREG(status.st_mode)) {
                    files.append({QFile::decodeName(QByteArray(target, int(length))), qint64(status.st_size)});
                }
            }
        }
        return files;
    }
    // The sizes of the temporary files in which nginx keeps answers.
    QList<qint64> answerFiles() const
    {
        QList<qint64> sizes;
        for (const auto &file : openFiles()) {
            if (file.first.startsWith(m_folder.filePath("proxy/"))) {
                sizes.append(file.second);
            }
        }
        return sizes;
    }

private:
    void startFront(const QString &upstream, bool tls)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            return;
        }
        const quint16 port = probe.serverPort();
        probe.close();
        QStringList arguments{QStringLiteral(CONFSERVER_SOURCE_DIR "/front/front.sh"), m_folder.path(),
                              QStringLiteral("127.0.0.1:%1").arg(port), upstream};
        if (tls) {
            arguments << QString::fromStdString(confserver::CConfServer::defaultCertPath())
                      << QString::fromStdString(confserver::CConfServer::defaultKeyPath());
        }
        m_front.setProcessChannelMode(QProcess::ForwardedChannels);
        m_front.start(QStringLiteral("bash"), arguments);
        if (!m_front.waitForStarted(kdtest::kStateWaitMs)) {
            return;
        }
        // nginx writes its pid file once it listens.
        const auto listening = [this] {
            return m_front.state() != QProcess::Running || QFileInfo(m_folder.filePath("nginx.pid")).size() > 0;
        };
        if (kdtest::waitForState(listening, kdtest::kStateWaitMs) && m_front.state() == QProcess::Running) {
            m_port = port;
            return;
        }
        m_front.terminate();
        m_front.waitForFinished(kdtest::kStateWaitMs);
    }

    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_front;
    quint16 m_port = 0;
    bool m_bTls = false;
};

// The status of the whole answer that arrives within the time, and its body
// by its length; 0 when none came whole.
int answerOf(CRawConnection &connection, int timeoutMs, QByteArray *body = nullptr)
{
    const QByteArray head = connection.head(timeoutMs);
    const int length = fieldOf(head, "Content-Length").toInt();
    const QByteArray content = connection.read(length, timeoutMs);
    if (head.isEmpty() || content.size() != length) {
        return 0;
    }
    if (body) {
        *body = content;
    }
    return head.split(' ').value(1).toInt();
}

// The n-th address of the loopback range from 127.0.first.1 on.
QByteArray loopbackAddress(int first, int n)
{
    return QStringLiteral("127.0.%1.%2").arg(first + n / 250).arg(1 + n % 250).toLatin1();
}

QByteArray request(const QByteArray &verb, const QByteArray &target, const QByteArray &body = QByteArray())
{
    return verb + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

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

// Served without waiting behind others, with room for a loaded machine.
constexpr qint64 kServedPromptlyMs = 3000;

// A sign-in and the user's meetings, as the client asks for them first,
// from the address; the milliseconds they took, or -1 when either failed.

qint64 signInAndList(quint16 port, const QByteArray &source)
{
    QElapsedTimer clock;
    clock.start();
    CRawConnection connection(port, source.constData());
    QByteArray body;
    if (!connection.send(request("POST", "/api/engine/v1/login", kSignIn)) ||
        answerOf(connection, kdtest::kStateWaitMs, &body) != 200) {
        return -1;
    }
    const QByteArray token = QJsonDocument::fromJson(body).object().value("token").toString().toLatin1();
    if (token.isEmpty() || !connection.send(request("GET", "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token)) ||
        answerOf(connection, kdtest::kStateWaitMs, &body) != 200 || !body.startsWith('[')) {
        return -1;
    }
    return clock.elapsed();
}

// The token of a sign-in from the address; empty when it failed.
QByteArray signedIn(quint16 port, const char *source, const char *account = kSignIn)
{
    CRawConnection connection(port, source);
    QByteArray body;
    if (!connection.send(request("POST", "/api/engine/v1/login", account)) ||
        answerOf(connection, kdtest::kStateWaitMs, &body) != 200) {
        return QByteArray();
    }
    return QJsonDocument::fromJson(body).object().value("token").toString().toLatin1();
}

// Connections from the address that each ask for the target and take
// nothing of the answer, through a small window.
std::vector<std::unique_ptr<CRawConnection>> slowReaders(quint16 port, const char *source, int count,
                                                         const QByteArray &target)
{
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<CRawConnection>(port, source, 4096));
        readers.back()->send(request("GET", target));
    }
    return readers;
}

// The status of the answer to a GET of the target from the address; 0 when none came.
int statusOf(quint16 port, const char *source, const QByteArray &target)
{
    CRawConnection connection(port, source);
    return connection.send(request("GET", target)) ? connection.status(kdtest::kStateWaitMs) : 0;
}

// The statuses of the answers the connections have begun to get so far
// (0: none yet), each connection's taken as it comes, its body left unread
// beyond the first few KiB.
class CStatuses
{
public:
    explicit CStatuses(std::vector<std::unique_ptr<CRawConnection>> &connections)
        : m_connections(connections), m_statuses(connections.size(), 0)
    {
    }
    int count(int status)
    {
        for (size_t i = 0; i < m_connections.size(); ++i) {
            if (m_statuses[i] == 0) {
                m_connections[i]->take(4096);
                m_statuses[i] = m_connections[i]->head(0).split(' ').value(1).toInt();
            }
        }
        return int(std::count(m_statuses.begin(), m_statuses.end(), status));
    }

private:
    std::vector<std::unique_ptr<CRawConnection>> &m_connections;
    std::vector<int> m_statuses;
};

// How many of the readers the front serves (200) once it has answered
// each of them, served or refused (429); -1 when some got neither within the time.
int servedOnceAnswered(std::vector<std::unique_ptr<CRawConnection>> &readers)
{
    CStatuses statuses(readers);
    const auto answered = [&statuses, &readers] {
        return statuses.count(200) + statuses.count(429) == int(readers.size());
    };
    return kdtest::waitForState(answered, kdtest::kStateWaitMs) ? statuses.count(200) : -1;
}

// Slow readers of the target (as slowReaders()), `each` of them from each
// of `addresses` addresses from 127.0.first.1 on, kept in readers: how many
// the front serves (as servedOnceAnswered()).
int servedSlowReaders(quint16 port, int first, int addresses, int each, const QByteArray &target,
                      std::vector<std::unique_ptr<CRawConnection>> &readers)
{
    for (int address = 0; address < addresses; ++address) {
        for (auto &reader : slowReaders(port, loopbackAddress(first, address).constData(), each, target)) {
            readers.push_back(std::move(reader));
        }
    }
    return servedOnceAnswered(readers);
}

// The whiteboard token of the sign-in for meeting 80001; empty when none came.
QByteArray boardToken(quint16 port, const char *source, const QByteArray &token, int device)
{
    CRawConnection grant(port, source);
    QByteArray body;
    if (!grant.send(request("GET", "/api/rest/v2.0/acsToken?token=" + token +
                                       "&confNumericId=80001&deviceId=" + QByteArray::number(device))) ||
        answerOf(grant, kdtest::kStateWaitMs, &body) != 200) {
        return QByteArray();
    }
    return QJsonDocument::fromJson(body).object().value("acsJsonWebToken").toString().toLatin1();
}

// Draws three strokes of 20000 points each, written at length, on the
// board: an answer of the board holds two of them, some 900 KB. False when
// one was not taken.
bool drawLargeBoard(quint16 port, const char *source, const QByteArray &jwt)
{
    QByteArray points;
    for (int i = 0; i < 20000; ++i) {
        points += (i ? "," : "") + QByteArray::number(1000.0 + i / 100000.0 + 0.0000011, 'f', 7) + "," +
                  QByteArray::number(500.9876543, 'f', 7);
    }
    const QByteArray stroke =
        R"({"tool": "pencil", "width": 2, "color": {"r": 255, "g": 0, "b": 0, "a": 1}, "points": [)" + points + "]}";
    for (int i = 0; i < 3; ++i) {
        CRawConnection drawing(port, source);
        if (!drawing.send(request("POST", "/acs/strokes?jwt=" + jwt, stroke)) ||
            answerOf(drawing, kdtest::kStateWaitMs) != 200) {
            return false;
        }
    }
    return true;
}

// A whiteboard token of a sign-in from the address (device 1) whose board
// drawLargeBoard() filled; empty when a step failed.
QByteArray largeBoardToken(quint16 port, const char *source)
{
    const QByteArray token = signedIn(port, source);
    const QByteArray jwt = token.isEmpty() ? token : boardToken(port, source, token, 1);
    return !jwt.isEmpty() && drawLargeBoard(port, source, jwt) ? jwt : QByteArray();
}

// Enough files for the attack's connections.
bool raiseFileLimit(rlim_t files)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = std::max(limit.rlim_cur, std::min(files, limit.rlim_max));
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= files;
}

} // namespace

// The local server's network edge: nginx in front of confserver, real
// processes both, with clients from many loopback addresses.
class TestFront : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void slowClientsDoNotDelayOthers();
    void connectionsAreBoundedPerAddress();
    void headsAreCountedBeforeTheyEnd();
    void bodiesAreBoundedPerRoute_data();
    void bodiesAreBoundedPerRoute();
    void upgradeComesThroughTheFront_data();
    void upgradeComesThroughTheFront();
    void packagesAreSentFromTheirFile();
    void slowReadersHoldBoundedFiles();
    void slowBoardReadersHoldNoWorker();
    void largeAnswersAreFewAtOnce();
    void guestsLeaveMembersTheirJoins();
    void fillingTheFrontTakesManyAddresses();
    void keptAliveConnectionsEnd();
    void feedbackBodiesHaveATotal();
    void oneMemberLeavesOthersLargeAnswers();
    void oneMemberLeavesOthersTheBoard();
    void decoyTokensMakeNoNewMember();
    void anAccountsSignInsShareItsPlaces_data();
    void anAccountsSignInsShareItsPlaces();
    void aTricklingReaderGivesItsPlaceBack();

private:
    // A front with the demo data for the tests that need no other: each
    // of them comes from addresses of its own.
    CFrontedServer &sharedFront();

    std::unique_ptr<CFrontedServer> m_front;
};

void TestFront::initTestCase()
{
    QVERIFY2(raiseFileLimit(8192), "the test needs 8192 open files");
}

void TestFront::cleanupTestCase()
{
    m_front.reset();
}

CFrontedServer &TestFront::sharedFront()
{
    if (!m_front) {
        m_front = std::make_unique<CFrontedServer>(QStringList(), false);
    }
    return *m_front;
}

// Slow clients from 600 addresses, half of them trickling a body and half
// reading an answer slowly, besides a few on addresses that clients share:
// each held a confserver worker until all 512 were taken, and a sign-in
// from anywhere got no answer. In front, nginx holds them, and a reader at
// 10 KB/s gets its whole answer.
void TestFront::slowClientsDoNotDelayOthers()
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
// unread, and another address is served meanwhile.
void TestFront::connectionsAreBoundedPerAddress()
{
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    std::vector<std::unique_ptr<CRawConnection>> bodies;
    for (int i = 0; i < 300; ++i) {
        bodies.push_back(std::make_unique<CRawConnection>(port, "127.0.0.6"));
        bodies.back()->send("POST /api/engine/v1/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 131072\r\n\r\n");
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
void TestFront::headsAreCountedBeforeTheyEnd()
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

void TestFront::bodiesAreBoundedPerRoute_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("refused");
    // Sign-in bodies of a mebibyte were read whole, 160 of them at once,
    // and parsed at 35 times their size.
    QTest::newRow("sign-in beyond a few fields") << QByteArray("/api/engine/v1/login") << 4097 << true;
    QTest::newRow("join beyond a few fields") << QByteArray("/api/engine/v1/meetings/80001/join") << 4097 << true;
    QTest::newRow("largest meeting") << QByteArray("/api/rest/v2.0/meetings?token=x") << 65536 << false;
    QTest::newRow("meeting beyond its members") << QByteArray("/api/rest/v2.0/meetings/1?token=x") << 65537 << true;
    QTest::newRow("largest stroke") << QByteArray("/acs/strokes") << 524288 << false;
    QTest::newRow("stroke beyond its points") << QByteArray("/acs/strokes") << 524289 << true;
    QTest::newRow("largest probe") << QByteArray("/api/engine/v1/ping") << 131072 << false;
    QTest::newRow("probe beyond the engine's") << QByteArray("/api/engine/v1/ping") << 131073 << true;
    QTest::newRow("picture") << QByteArray("/api/engine/v1/avatar?token=x") << 4 * 1024 * 1024 << false;
}

// Each route takes what its largest requests carry, at the front as behind
// it; beyond that the front refuses the body from its head.
void TestFront::bodiesAreBoundedPerRoute()
{
    QFETCH(QByteArray, target);
    QFETCH(int, bytes);
    QFETCH(bool, refused);
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    CRawConnection connection(server.port(), "127.0.0.33");
    const QByteArray whole = request("POST", target, QByteArray(bytes, 'x'));
    // Refused, the body is never sent: the answer comes from the head alone.
    QVERIFY(connection.send(refused ? whole.left(whole.indexOf("\r\n\r\n") + 4) : whole));
    const int status = answerOf(connection, kdtest::kStateWaitMs);
    QVERIFY2(status != 0, "no answer");
    QCOMPARE(status == 413, refused);
}

void TestFront::upgradeComesThroughTheFront_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// The front serves HTTPS while confserver behind it speaks HTTP: the
// package's address names the front and its scheme, and the package comes
// whole through it, as a client that takes packages over HTTPS only needs.
void TestFront::upgradeComesThroughTheFront()
{
    QFETCH(bool, tls);
    QTemporaryDir folder;
    const QString packagePath = folder.filePath("parvela_9.0.0_amd64.deb");
    QFile package(packagePath);
    QVERIFY(package.open(QIODevice::WriteOnly));
    const QByteArray bytes = QByteArray("!<arch>\n") + QByteArray(3 * 1024 * 1024, 'd');
    package.write(bytes);
    package.close();
    CFrontedServer server({"--publish-version", "9.0.0", "--package", packagePath, "--absolute-download-url"}, tls);
    QVERIFY(server.isRunning());

    QNetworkAccessManager manager;
    QSslConfiguration authority = QSslConfiguration::defaultConfiguration();
    authority.setCaCertificates(
        QSslCertificate::fromPath(QString::fromStdString(confserver::CConfServer::rootCaPath())));
    const auto get = [&](const QString &address, QByteArray *body) {
        QNetworkRequest asked{QUrl(address)};
        asked.setSslConfiguration(authority);
        std::unique_ptr<QNetworkReply> reply(manager.get(asked));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(kdtest::kStateWaitMs)) {
            return false;
        }
        *body = reply->readAll();
        return reply->error() == QNetworkReply::NoError;
    };
    QByteArray offer;
    QVERIFY(get(server.baseUrl() + "/api/rest/v2.0/latestAppVersion?appType=linux", &offer));
    const QString address = QJsonDocument::fromJson(offer).object().value("downloadUrl").toString();
    QCOMPARE(address, server.baseUrl() + "/download/parvela_9.0.0_amd64.deb");
    QByteArray downloaded;
    QVERIFY(get(address, &downloaded));
    QCOMPARE(downloaded.size(), bytes.size());
    QVERIFY(downloaded == bytes);
}

// Slow downloads of a package cost the front a temporary copy of it each,
// 60 of them 2.9 GiB of disk. The front sends it from its file instead.
void TestFront::packagesAreSentFromTheirFile()
{
    QTemporaryDir folder;
    const QString packagePath = folder.filePath("parvela_9.0.0_amd64.deb");
    QFile package(packagePath);
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write(QByteArray("!<arch>\n") + QByteArray(4 * 1024 * 1024, 'd'));
    package.close();
    CFrontedServer server({"--publish-version", "9.0.0", "--package", packagePath}, false);
    QVERIFY(server.isRunning());
    const auto readers = slowReaders(server.port(), "127.0.0.34", 4, "/download/parvela_9.0.0_amd64.deb");
    const auto sendingFromTheFile = [&server, &packagePath] {
        const auto files = server.openFiles();
        return std::count_if(files.begin(), files.end(),
                             [&packagePath](const QPair<QString, qint64> &file) { return file.first == packagePath; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(sendingFromTheFile(), 4, kdtest::kStateWaitMs);
    QCOMPARE(server.answerFiles(), QList<qint64>());
}

// Every answer the front keeps for a slow reader has a bound. A user's
// meetings, each with its members, may be a large answer: it is taken whole
// into a larger file (at most 8 MiB), so that the slow reader holds the
// front, not a confserver worker, where an ordinary answer's file stops at
// 256 KiB.
void TestFront::slowReadersHoldBoundedFiles()
{
    // A list of meetings of a mebibyte and more.
    CFrontedServer server({"--generate-meetings", "5000"}, false);
    QVERIFY(server.isRunning());
    // Two sign-ins, each with as many readers as a token may have.
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (int i = 0; i < 2; ++i) {
        const QByteArray token = signedIn(server.port(), "127.0.0.35");
        QVERIFY(!token.isEmpty());
        for (auto &reader :
             slowReaders(server.port(), "127.0.0.35", 2, "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token)) {
            readers.push_back(std::move(reader));
        }
    }
    // nginx writes a file 32 KiB at a time.
    constexpr qint64 kOrdinaryBound = 256 * 1024;
    constexpr qint64 kLargeBound = 8 * 1024 * 1024;
    constexpr qint64 kWrite = 32 * 1024;
    const auto beyondTheOrdinary = [&server] {
        const QList<qint64> sizes = server.answerFiles();
        return sizes.size() == 4 &&
               std::all_of(sizes.begin(), sizes.end(), [](qint64 size) { return size > kOrdinaryBound + kWrite; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(beyondTheOrdinary(), kdtest::kStateWaitMs);
    const QList<qint64> sizes = server.answerFiles();
    QVERIFY2(std::all_of(sizes.begin(), sizes.end(), [](qint64 size) { return size <= kLargeBound + kWrite; }),
             qPrintable(QStringLiteral("%1 bytes").arg(*std::max_element(sizes.begin(), sizes.end()))));
}

// A meeting's board may hold answers of a mebibyte and more: a member's
// slow readers of it had the rest of each answer come from confserver at
// their pace, a worker each. The board is taken whole into a file of its
// own bound.
void TestFront::slowBoardReadersHoldNoWorker()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    const QByteArray token = signedIn(server.port(), "127.0.0.40");
    QVERIFY(!token.isEmpty());
    // The readers each with a whiteboard token of their own (another device).
    QByteArray jwts[4];
    for (int i = 0; i < 4; ++i) {
        jwts[i] = boardToken(server.port(), "127.0.0.40", token, 40 + i);
        QVERIFY(!jwts[i].isEmpty());
    }
    QVERIFY(drawLargeBoard(server.port(), "127.0.0.40", jwts[0]));
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (const QByteArray &jwt : jwts) {
        auto reader = slowReaders(server.port(), "127.0.0.41", 1, "/acs/board?since=0&jwt=" + jwt);
        readers.push_back(std::move(reader.front()));
    }
    // More than an ordinary answer's file holds, and no more than the board's.
    constexpr qint64 kOrdinaryBound = 256 * 1024;
    constexpr qint64 kBoardBound = 4 * 1024 * 1024;
    constexpr qint64 kWrite = 32 * 1024;
    const auto taken = [&server] {
        const QList<qint64> sizes = server.answerFiles();
        return sizes.size() == 4 &&
               std::all_of(sizes.begin(), sizes.end(), [](qint64 size) { return size > kOrdinaryBound + kWrite; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(taken(), kdtest::kStateWaitMs);
    const QList<qint64> sizes = server.answerFiles();
    QVERIFY2(std::all_of(sizes.begin(), sizes.end(), [](qint64 size) { return size <= kBoardBound + kWrite; }),
             qPrintable(QStringLiteral("%1 bytes").arg(*std::max_element(sizes.begin(), sizes.end()))));
}

// The answers that may be larger are kept whole in larger files, so few of
// them at once: an address beyond its 8 is refused, each reader with a sign-in of
// its own.
void TestFront::largeAnswersAreFewAtOnce()
{
    // A list of users of some two mebibytes.
    CFrontedServer server({"--generate-users", "5000"}, false);
    QVERIFY(server.isRunning());
    std::vector<std::unique_ptr<CRawConnection>> readers;
    QByteArray token;
    for (int i = 0; i < 10; ++i) {
        token = signedIn(server.port(), "127.0.0.38");
        QVERIFY(!token.isEmpty());
        auto reader = slowReaders(server.port(), "127.0.0.38", 1, "/api/rest/v2.0/users?token=" + token);
        readers.push_back(std::move(reader.front()));
    }
    CStatuses statuses(readers);
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(200), 8, kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(429), 2, kdtest::kStateWaitMs);
    // Another address is served meanwhile (another account: this one has
    // its whole share).
    const QByteArray otherToken = signedIn(server.port(), "127.0.0.39", kOtherSignIn);
    QVERIFY(!otherToken.isEmpty());
    CRawConnection other(server.port(), "127.0.0.39");
    QVERIFY(other.send(request("GET", "/api/rest/v2.0/users?token=" + otherToken)));
    const QByteArray head = other.head(kdtest::kStateWaitMs);
    QVERIFY2(head.startsWith("HTTP/1.1 200 "), head.constData());
}

// After many guests' joins from one address, a member's join from it went
// through the front's join rate all the same: the front counted both as
// one. A made-up token is counted all the same.
void TestFront::guestsLeaveMembersTheirJoins()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    const QByteArray join = R"({"displayName": "Guest", "videoMode": true, "password": ""})";
    const auto joinFrom = [&server, &join](const char *source, const QByteArray &token) {
        CRawConnection connection(server.port(), source);
        const QByteArray query = token.isEmpty() ? QByteArray() : "?token=" + token;
        return connection.send(request("POST", "/api/engine/v1/meetings/80001/join" + query, join))
                   ? answerOf(connection, kdtest::kStateWaitMs)
                   : 0;
    };
    QList<int> guests;
    for (int i = 0; i < 25; ++i) {
        guests << joinFrom("127.0.0.36", QByteArray());
    }
    QVERIFY2(guests.contains(429), "the guests' rate did not hold");
    const QByteArray token = signedIn(server.port(), "127.0.0.36");
    QVERIFY(!token.isEmpty());
    QCOMPARE(joinFrom("127.0.0.36", token), 200);

    QList<int> madeUp;
    for (int i = 0; i < 25; ++i) {
        madeUp << joinFrom("127.0.0.37", "made-up-" + QByteArray::number(i));
    }
    QVERIFY2(madeUp.contains(429), "made-up tokens passed every limit");
}

// Eight addresses, each with 512 connections that asked now and then, held
// every connection of the front, and every other client's was reset. Each
// address now holds a small share: 64 addresses with all they may hold
// leave the front to others, and an office of several clients behind one
// address is served meanwhile.
void TestFront::fillingTheFrontTakesManyAddresses()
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
void TestFront::keptAliveConnectionsEnd()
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

// Anonymous feedback bodies of 64 MiB, held one byte short from 16
// addresses, took 3.3 GiB of the front's files, and more with every
// address. Anonymous bodies are smaller, and bodies of each kind are held
// only so many at once in all: a signed-in member's upload has places of
// its own.
void TestFront::feedbackBodiesHaveATotal()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    // The head of an upload that waits for the front's word before its body.
    const auto upload = [&server](const char *source, const QByteArray &query, int bytes) {
        auto connection = std::make_unique<CRawConnection>(server.port(), source);
        connection->send("POST /api/engine/v1/feedback" + query +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: " +
                         QByteArray::number(bytes) + "\r\n\r\n");
        return connection;
    };
    // The front's last word so far: 100 while it waits for the body. A
    // refusal comes after the 100 at once (the front discards the body).
    const auto statusOfHead = [](CRawConnection &connection, int refusalMs = 0) {
        const int status = connection.head(kdtest::kStateWaitMs).split(' ').value(1).toInt();
        const QByteArray next = status == 100 ? connection.head(refusalMs) : QByteArray();
        return next.isEmpty() ? status : next.split(' ').value(1).toInt();
    };
    constexpr int kAnonymousBytes = 16 * 1024 * 1024;
    {
        auto beyond = upload("127.0.0.63", "?contact=x", kAnonymousBytes + 1);
        QCOMPARE(statusOfHead(*beyond), 413);
    }
    std::vector<std::unique_ptr<CRawConnection>> held;
    constexpr int kAnonymousPlaces = 16;
    for (int i = 0; i < kAnonymousPlaces; ++i) {
        held.push_back(upload(loopbackAddress(70, i).constData(), "?contact=x", kAnonymousBytes));
        QCOMPARE(statusOfHead(*held.back()), 100);
    }
    auto oneMore = upload(loopbackAddress(70, kAnonymousPlaces).constData(), "?contact=x", kAnonymousBytes);
    QCOMPARE(statusOfHead(*oneMore, kdtest::kStateWaitMs), 429);

    // A member's upload meanwhile, larger; the same token is held once.
    const QByteArray token = signedIn(server.port(), "127.0.0.64");
    QVERIFY(!token.isEmpty());
    held.push_back(upload("127.0.0.64", "?token=" + token, 4 * kAnonymousBytes));
    QCOMPARE(statusOfHead(*held.back()), 100);
    auto sameToken = upload("127.0.0.65", "?token=" + token, kAnonymousBytes);
    QCOMPARE(statusOfHead(*sameToken, kdtest::kStateWaitMs), 429);
    // Made-up tokens take signed-in places, so few in all.
    constexpr int kSignedInPlaces = 16;
    for (int i = 1; i < kSignedInPlaces; ++i) {
        held.push_back(
            upload(loopbackAddress(72, i / 2).constData(), "?token=made-up-" + QByteArray::number(i), kAnonymousBytes));
        QCOMPARE(statusOfHead(*held.back()), 100);
    }
    auto beyondAll = upload("127.0.0.66", "?token=made-up", kAnonymousBytes);
    QCOMPARE(statusOfHead(*beyondAll, kdtest::kStateWaitMs), 429);
    // Those let in were never refused.
    for (const auto &upload : held) {
        QVERIFY(upload->take(4096) && upload->head(0).isEmpty());
    }
}

// One member's 1.25-MB meetings list, read slowly from 16 addresses, 8
// connections each, took every place of the large answers: another
// member's meetings and users lists were refused for as long as he read.
// A sign-in holds a small share of them.
void TestFront::oneMemberLeavesOthersLargeAnswers()
{
    CFrontedServer server({"--generate-meetings", "5000"}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const QByteArray token = signedIn(port, "127.0.0.80");
    QVERIFY(!token.isEmpty());
    std::vector<std::unique_ptr<CRawConnection>> readers;
    QCOMPARE(servedSlowReaders(port, 80, 16, 8, "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token, readers), 2);

    const QByteArray other = signedIn(port, "127.0.0.81", kOtherSignIn);
    QVERIFY(!other.isEmpty());
    for (int round = 0; round < 5; ++round) {
        QCOMPARE(statusOf(port, "127.0.0.81", "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + other), 200);
        QCOMPARE(statusOf(port, "127.0.0.81", "/api/rest/v2.0/users?token=" + other), 200);
    }
}

// One member in a meeting, reading a large board slowly from 4 addresses,
// 64 connections each, took all the board's places: another member's board
// was refused. A whiteboard token holds a small share of them (and the
// front's gate lets no address hold 64 connections).
void TestFront::oneMemberLeavesOthersTheBoard()
{
    // A board of its own: the shared one has strokes of other tests.
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const QByteArray jwt = largeBoardToken(port, "127.0.0.82");
    QVERIFY(!jwt.isEmpty());
    std::vector<std::unique_ptr<CRawConnection>> readers;
    QCOMPARE(servedSlowReaders(port, 90, 8, kAddressShare, "/acs/board?since=0&jwt=" + jwt, readers), 2);

    const QByteArray other = signedIn(port, "127.0.0.83", kOtherSignIn);
    QVERIFY(!other.isEmpty());
    const QByteArray otherJwt = boardToken(port, "127.0.0.83", other, 83);
    QVERIFY(!otherJwt.isEmpty());
    CRawConnection board(port, "127.0.0.83");
    QVERIFY(board.send(request("GET", "/acs/board?since=0&jwt=" + otherJwt)));
    QCOMPARE(answerOf(board, kdtest::kStateWaitMs), 200);
}

// A query name the route does not read ("token" on the board's) made each
// request a new member to the front's shares while confserver served them
// all under one whiteboard token: its slow readers took the board again.
void TestFront::decoyTokensMakeNoNewMember()
{
    CFrontedServer server({}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const QByteArray jwt = largeBoardToken(port, "127.0.0.84");
    QVERIFY(!jwt.isEmpty());
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (int i = 0; i < 6; ++i) {
        const QByteArray target = "/acs/board?since=0&jwt=" + jwt + "&token=decoy" + QByteArray::number(i);
        for (auto &reader : slowReaders(port, loopbackAddress(86, i).constData(), 1, target)) {
            readers.push_back(std::move(reader));
        }
    }
    QCOMPARE(servedOnceAnswered(readers), 2);
}

void TestFront::anAccountsSignInsShareItsPlaces_data()
{
    QTest::addColumn<bool>("board");
    QTest::addColumn<int>("signIns");

    QTest::newRow("large answers") << false << 32;
    QTest::newRow("board") << true << 16;
}

// One account signed in many times, each sign-in from an address of its
// own reading its share slowly, held four times an account's share of the
// large answers (or the board): 16 such accounts filled the places, one
// account in 64 sign-ins all of them. An account's sign-ins share one share.
void TestFront::anAccountsSignInsShareItsPlaces()
{
    QFETCH(bool, board);
    QFETCH(int, signIns);
    constexpr int kAccountShare = 8;
    CFrontedServer server(board ? QStringList() : QStringList{"--generate-meetings", "5000"}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const auto targetOf = [port, board](const char *source, const char *account, int device) {
        const QByteArray token = signedIn(port, source, account);
        if (token.isEmpty() || !board) {
            return token.isEmpty() ? token : "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token;
        }
        const QByteArray jwt = boardToken(port, source, token, device);
        return jwt.isEmpty() ? jwt : "/acs/board?since=0&jwt=" + jwt;
    };
    QVERIFY(!board || !largeBoardToken(port, "127.0.0.87").isEmpty());
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (int i = 0; i < signIns; ++i) {
        const QByteArray source = loopbackAddress(100, i);
        const QByteArray target = targetOf(source.constData(), kSignIn, 1000 + i);
        QVERIFY2(!target.isEmpty(), source.constData());
        for (auto &reader : slowReaders(port, source.constData(), 2, target)) {
            readers.push_back(std::move(reader));
        }
    }
    QCOMPARE(servedOnceAnswered(readers), kAccountShare);

    // Another account is served meanwhile, from an address of its own.
    const QByteArray other = targetOf("127.0.0.88", kOtherSignIn, 88);
    QVERIFY(!other.isEmpty());
    QCOMPARE(statusOf(port, "127.0.0.88", other), 200);
}

// A reader that takes a little of a large answer every moment, never
// stopping for long, keeps its place only while the answer moves fast enough
// for the front to write to it every 10 s: then the place goes back, though
// its reader still takes what the buffers on the way hold.
void TestFront::aTricklingReaderGivesItsPlaceBack()
{
    // A list of users of some two mebibytes.
    CFrontedServer server({"--generate-users", "5000"}, false);
    QVERIFY(server.isRunning());
    const quint16 port = server.port();
    const QByteArray token = signedIn(port, "127.0.0.89");
    QVERIFY(!token.isEmpty());
    const QByteArray target = "/api/rest/v2.0/users?token=" + token;
    // The token's two places.
    auto readers = slowReaders(port, "127.0.0.89", 2, target);
    CStatuses statuses(readers);
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(200), 2, kdtest::kStateWaitMs);
    QCOMPARE(statusOf(port, "127.0.0.89", target), 429);

    // Kept once seen: the served request holds the place again until the
    // front finds it closed, and the check is asked once more at the end.
    bool back = false;
    const auto placeIsBack = [&readers, port, &target, &back] {
        for (auto &reader : readers) {
            reader->take(256, false);
        }
        back = back || statusOf(port, "127.0.0.89", target) == 200;
        return back;
    };
    QTRY_VERIFY_WITH_TIMEOUT(placeIsBack(), 2 * kdtest::kStateWaitMs);
    for (auto &reader : readers) {
        QVERIFY(!reader->hasEnded());
    }
}

QTEST_GUILESS_MAIN(TestFront)
#include "tst_front.moc"
