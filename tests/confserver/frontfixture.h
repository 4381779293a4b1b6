#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cconfserver.h"
#include "rawconnection.h"
#include "statewait.h"
#include "testnetwork.h"

// nginx in front of the server program, as real processes both, and what
// the tests of the front do through it: sign in, read slowly, draw a large
// board, count the answers, from addresses of the loopback range, each a
// client of its own (a local user of its own as root, else a host of the
// test's own network: rawconnection.h).

inline constexpr char kSignIn[] = R"({"account": "demo", "password": "Demo2026!"})";
// Another member, of meeting 80001 as well.
inline constexpr char kOtherSignIn[] = R"({"account": "mkowalski", "password": "Harbour#2026"})";

// The connections the front's gate keeps for one client.
constexpr int kAddressShare = 64;

// The server program behind nginx, started as tools/run.sh starts them:
// confserver on a socket in the front's folder that only the user may open,
// trusting the word of the front that proves itself with the secret
// confserver makes in that folder, and nginx with the repository's
// configuration in that folder.
//
// KDTEST_FRONT_CONFIG, when set, names another configuration template for
// nginx (another commit's nginx.conf, say), started with the scripts beside
// it, the repository's where there are none: the tests of the front then
// show what that one does.
class CFrontedServer
{
public:
    // tls: the front serves HTTPS with the test authority's certificate.
    // ipv6: it listens on ::1 instead of 127.0.0.1; where the test's clients
    // are hosts of its network, on both.
    CFrontedServer(const QStringList &serverArguments, bool tls, bool ipv6 = false) : m_bIPv6(ipv6)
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
    QString baseUrl() const
    {
        return QStringLiteral("%1://%2:%3").arg(m_bTls ? "https" : "http", m_bIPv6 ? "[::1]" : "127.0.0.1").arg(m_port);
    }

    // The clients' connections the front holds: those its gate hands on to
    // its HTTP server (on the run's sockets http.sock and, a local user's,
    // local-http.sock), each as long as either end keeps it.
    int clientConnections() const
    {
        QFile sockets(QStringLiteral("/proc/net/unix"));
        if (!sockets.open(QIODevice::ReadOnly)) {
            return -1;
        }
        // Num RefCount Protocol Flags Type St Inode Path; the server's end of
        // a connection bears the path it was accepted on, St 03 while connected.
        const QList<QByteArray> paths{QFile::encodeName(m_folder.filePath("http.sock")),
                                      QFile::encodeName(m_folder.filePath("local-http.sock"))};
        int connections = 0;
        for (const QByteArray &line : sockets.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            connections += fields.size() == 8 && fields.at(5) == "03" && paths.contains(fields.at(7)) ? 1 : 0;
        }
        return connections;
    }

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
    // The temporary files in which nginx keeps answers, by path, with their sizes.
    QMap<QString, qint64> answerFileSizes() const
    {
        QMap<QString, qint64> sizes;
        for (const auto &file : openFiles()) {
            if (file.first.startsWith(m_folder.filePath("proxy/"))) {
                sizes.insert(file.first, file.second);
            }
        }
        return sizes;
    }
    // The sizes of the temporary files in which nginx keeps answers.
    QList<qint64> answerFiles() const { return answerFileSizes().values(); }

private:
    void startFront(const QString &upstream, bool tls)
    {
        const bool both = !m_bIPv6 && sourcesAreNetworkHosts();
        QTcpServer probe;
        if (!probe.listen(m_bIPv6 ? QHostAddress::LocalHostIPv6 : both ? QHostAddress::Any : QHostAddress::LocalHost)) {
            return;
        }
        const quint16 port = probe.serverPort();
        probe.close();
        const QString script = frontScript();
        if (script.isEmpty()) {
            return;
        }
        // Both is every address of the test's network namespace.
        const char *listen = m_bIPv6 ? "[::1]:%1" : both ? "[::]:%1 ipv6only=off" : "127.0.0.1:%1";
        QStringList arguments{script, m_folder.path(), QString::fromLatin1(listen).arg(port), upstream};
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

    // The script that starts nginx: the repository's, or a copy beside the
    // configuration KDTEST_FRONT_CONFIG names (the script fills in the
    // template beside it); empty when that cannot be made.
    QString frontScript()
    {
        const QString config = qEnvironmentVariable("KDTEST_FRONT_CONFIG");
        const QString source = QStringLiteral(CONFSERVER_SOURCE_DIR "/front");
        if (config.isEmpty()) {
            return source + "/front.sh";
        }
        const QDir other(m_otherFront.path());
        if (!m_otherFront.isValid()) {
            return QString();
        }
        // Made once, for the first port tried: the configuration's folder,
        // and the repository's scripts that it lacks.
        if (!QFileInfo::exists(other.filePath("front.sh"))) {
            for (const QString &folder : {QFileInfo(config).absolutePath(), source}) {
                for (const QString &file : QDir(folder).entryList(QDir::Files)) {
                    if (!QFileInfo::exists(other.filePath(file)) &&
                        !QFile::copy(folder + "/" + file, other.filePath(file))) {
                        return QString();
                    }
                }
            }
            if (QFileInfo(config).fileName() != "nginx.conf" &&
                (!QFile::remove(other.filePath("nginx.conf")) || !QFile::copy(config, other.filePath("nginx.conf")))) {
                return QString();
            }
        }
        // The script finds the test authority's certificate in the build that made it.
        m_front.setProcessEnvironment([] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("KD_BUILD_DIR"), QDir(CONFSERVER_TLS_DIR "/../..").absolutePath());
            return environment;
        }());
        return other.filePath("front.sh");
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_otherFront;
    QProcess m_server;
    QProcess m_front;
    quint16 m_port = 0;
    bool m_bTls = false;
    bool m_bIPv6 = false;
};

// The status of the whole answer that arrives within the time, and its body
// by its length; 0 when none came whole.
inline int answerOf(CRawConnection &connection, int timeoutMs, QByteArray *body = nullptr)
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
inline QByteArray loopbackAddress(int first, int n)
{
    return QStringLiteral("127.0.%1.%2").arg(first + n / 250).arg(1 + n % 250).toLatin1();
}

inline QByteArray request(const QByteArray &verb, const QByteArray &target, const QByteArray &body = QByteArray())
{
    return verb + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Served without waiting behind others: well below the front's shortest
// wait that a client held behind them would sit out (10 s for a head or a
// body), with room for a starved machine (a sign-in and its list took 3.8 s
// on two cores shared with the rest of the suite).
constexpr qint64 kServedPromptlyMs = 6000;

// A sign-in and the user's meetings, as the client asks for them first,
// from the address; the milliseconds they took, or -1 when either failed.
inline qint64 signInAndList(quint16 port, const QByteArray &source)
{
    QElapsedTimer clock;
    clock.start();
    CRawConnection connection(port, source.constData());
    QByteArray body;
    // What came instead, for the failure's message.
    const auto failed = [&](const char *step, int status) {
        qWarning("%s from %s: status %d after %lld ms, %s", step, source.constData(), status,
                 static_cast<long long>(clock.elapsed()), body.left(160).constData());
        return -1;
    };
    if (!connection.send(request("POST", "/api/engine/v1/login", kSignIn))) {
        return failed("sign-in not sent", 0);
    }
    int status = answerOf(connection, kdtest::kStateWaitMs, &body);
    if (status != 200) {
        return failed("sign-in", status);
    }
    const QByteArray token = QJsonDocument::fromJson(body).object().value("token").toString().toLatin1();
    if (token.isEmpty() || !connection.send(request("GET", "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token))) {
        return failed("meetings not asked", 0);
    }
    // The sign-in's answer holds its token: never in a message.
    body.clear();
    status = answerOf(connection, kdtest::kStateWaitMs, &body);
    if (status != 200 || !body.startsWith('[')) {
        return failed("meetings", status);
    }
    return clock.elapsed();
}

// The token of a sign-in from the address; empty when it failed.
inline QByteArray signedIn(quint16 port, const char *source, const char *account = kSignIn)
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
inline std::vector<std::unique_ptr<CRawConnection>> slowReaders(quint16 port, const char *source, int count,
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
inline int statusOf(quint16 port, const char *source, const QByteArray &target)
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
inline int servedOnceAnswered(std::vector<std::unique_ptr<CRawConnection>> &readers)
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
inline int servedSlowReaders(quint16 port, int first, int addresses, int each, const QByteArray &target,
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
inline QByteArray boardToken(quint16 port, const char *source, const QByteArray &token, int device)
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

// Draws five strokes of 10000 points each, written at full length, on the
// board: an answer of the board holds them all, as many points as it may,
// some 1.9 MB, more than the sockets between the front's layers hold.
// False when one was not taken.
inline bool drawLargeBoard(quint16 port, const char *source, const QByteArray &jwt)
{
    QByteArray points;
    for (int i = 0; i < 10000; ++i) {
        points += (i ? "," : "") + QByteArray::number(1000.0 + i / 100000.0 + 0.00000111111111, 'f', 14) + "," +
                  QByteArray::number(500.98765432109876, 'f', 14);
    }
    const QByteArray stroke =
        R"({"tool": "pencil", "width": 2, "color": {"r": 255, "g": 0, "b": 0, "a": 1}, "points": [)" + points + "]}";
    for (int i = 0; i < 5; ++i) {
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
inline QByteArray largeBoardToken(quint16 port, const char *source)
{
    const QByteArray token = signedIn(port, source);
    const QByteArray jwt = token.isEmpty() ? token : boardToken(port, source, token, 1);
    return !jwt.isEmpty() && drawLargeBoard(port, source, jwt) ? jwt : QByteArray();
}

// Enough files for the attack's connections.
inline bool raiseFileLimit(rlim_t files)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = std::max(limit.rlim_cur, std::min(files, limit.rlim_max));
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= files;
}

// What the tests of the front share: a network of their own, files for
// many connections, and a front of the demo data for the tests that need no
// other, started when first asked for: each of them comes from addresses of
// its own. A test program's class derives from it, and names it in its
// SOURCES for the slots' moc.
class CFrontFixture : public QObject
{
    Q_OBJECT

public:
    // Enters the network of the test's own (testnetwork.h): in main, before
    // Qt starts threads of its own, as a user namespace takes a process of
    // one thread only.
    static void enterNetwork() { noNetworkReason() = enterNetworkOfOurOwn(); }

private slots:
    void initTestCase()
    {
        m_noNetwork = noNetworkReason();
        if (!canActAsOtherUsers()) {
            if (!m_noNetwork.isEmpty()) {
                QSKIP(qPrintable("the front tells clients apart by their local user or their host: only root makes "
                                 "the tests' clients users of their own, and another's are hosts of a network of the "
                                 "test's own, but there is " +
                                 m_noNetwork));
            }
            sourcesAreNetworkHosts() = true;
        }
        QVERIFY2(raiseFileLimit(8192), "the test needs 8192 open files");
    }
    void cleanupTestCase() { m_front.reset(); }

protected:
    // Why the test has no hosts of a network of its own; empty when it has.
    const QString &noNetwork() const { return m_noNetwork; }

    CFrontedServer &sharedFront()
    {
        if (!m_front) {
            m_front = std::make_unique<CFrontedServer>(QStringList(), false);
        }
        return *m_front;
    }

private:
    static QString &noNetworkReason()
    {
        static QString reason = QStringLiteral("no network namespace of the test's own was entered");
        return reason;
    }

    std::unique_ptr<CFrontedServer> m_front;
    QString m_noNetwork;
};

// The main of a test program of the front (QTEST_GUILESS_MAIN's, with the
// test's network entered first).
#define KD_FRONT_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        CFrontFixture::enterNetwork();                                                                                 \
        QCoreApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
