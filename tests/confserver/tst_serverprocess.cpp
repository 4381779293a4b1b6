#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "statewait.h"
#include "cconfserver.h"
#include "hostilepictures.h"
#include "serverclient.h"
#include "tcpsockets.h"

using confserver::CFault;

// The server as a program: the one command of the README, with the demo seed.
class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void runsWithTheDemoSeed_data();
    void runsWithTheDemoSeed();
    void parsesFaultSwitches_data();
    void parsesFaultSwitches();
    void generatesUsersAndMeetings();
    void refusesACountThatIsNone();
    void outlivesADocumentAsAvatar();
    void compressedTextsAreNotInflated();
    void downloadsShareThePackage();
    void stopSignalsLeaveNothingBehind_data();
    void stopSignalsLeaveNothingBehind();
    void onePortServesOneServer();
    void frontSecretStaysTheUsers_data();
    void frontSecretStaysTheUsers();
    void localSocketIsTheUsersAlone();
};

namespace {

// Starts the demo server on a free port; its address, or empty when it did not start.
QString startServer(QProcess &server, const QStringList &extra)
{
    // The sanitizer's quarantine would keep freed memory in the server's
    // resident size, which tests read.
    QProcessEnvironment environment = server.processEnvironment();
    if (environment.isEmpty()) {
        environment = QProcessEnvironment::systemEnvironment();
    }
    const QString sanitizer = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "quarantine_size_mb=4");
    server.setProcessEnvironment(environment);
    server.start(QCoreApplication::applicationDirPath() + "/confserver",
                 QStringList{"--seed", QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"), "--port", "0"} + extra);
    if (!server.waitForReadyRead(kdtest::kStateWaitMs)) {
        return QString();
    }
    const QString line = QString::fromUtf8(server.readLine());
    return QRegularExpression(QStringLiteral("listening on (https?://127.0.0.1:\\d+)")).match(line).captured(1);
}

QString signIn(const QString &base)
{
    return CServerClient()
        .call(base, "POST", "/api/engine/v1/login", R"({"account": "demo", "password": "Demo2026!"})")
        .json()
        .value("token")
        .toString();
}

// The peak resident memory of a process so far, in kilobytes.
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// A package of the given size in the folder; its name.
QString makePackage(const QTemporaryDir &folder, qint64 bytes)
{
    const QString name = QStringLiteral("parvela_9.9.9_all.deb");
    QFile package(folder.filePath(name));
    return package.open(QIODevice::WriteOnly) && package.resize(bytes) ? name : QString();
}

// A download of the package that reads its answer only as the test asks.
std::unique_ptr<QTcpSocket> startDownload(const QString &base, const QString &package)
{
    auto download = std::make_unique<QTcpSocket>();
    // What Qt reads ahead; the rest waits in the server.
    download->setReadBufferSize(4096);
    const QUrl url(base);
    download->connectToHost(url.host(), quint16(url.port()));
    download->write("GET /download/" + package.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    return download;
}

// Starts the demo server on a local socket at path, behind a front; the
// path it says it listens on, or empty when it did not start.
QString startLocalServer(QProcess &server, const QString &path, const QString &secret)
{
    server.start(QCoreApplication::applicationDirPath() + "/confserver",
                 {"--seed", QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"), "--unix", path, "--front", "unix",
                  "--front-secret", secret});
    if (!server.waitForReadyRead(kdtest::kStateWaitMs)) {
        return QString();
    }
    const QString line = QString::fromUtf8(server.readLine());
    return QRegularExpression(QStringLiteral("listening on unix:(\\S+)")).match(line).captured(1);
}

// A socket connected to the local socket at path; -1 with errno when the
// connect failed.
int connectedTo(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy(name.begin(), name.end(), address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

// The errno of a connect to the local socket at path by a process of
// another user; 0 when it connected.
int connectErrorAs(uid_t user, const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: the child of a process with threads.
        if (::setgid(user) != 0 || ::setuid(user) != 0) {
            ::_exit(255);
        }
        const int socket = connectedTo(path);
        ::_exit(socket < 0 ? errno : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of the answer to a probe over the local socket at path.
QByteArray probeOver(const QString &path)
{
    const int socket = connectedTo(path);
    if (socket < 0) {
        return QByteArray();
    }
    const QByteArray asked = "GET /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    QByteArray answer;
    if (::send(socket, asked.constData(), size_t(asked.size()), MSG_NOSIGNAL) == asked.size()) {
        const timeval wait{kdtest::kStateWaitMs / 1000, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        char buffer[4096];
        ssize_t read = 0;
        while (!answer.contains("\r\n") && (read = ::recv(socket, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, int(read));
        }
    }
    ::close(socket);
    return answer.left(answer.indexOf("\r\n"));
}

// The inodes of the TCP sockets that listen, of the whole machine.
QSet<QString> listeningTcpSockets()
{
    QSet<QString> inodes;
    for (const kdtest::CTcpRow &fields : kdtest::tcpTableRows()) {
        if (fields.at(3) == "0A") {
            inodes.insert(QString::fromLatin1(fields.at(9)));
        }
    }
    return inodes;
}

} // namespace

void TestServerProcess::runsWithTheDemoSeed_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("http") << QStringList();
    QTest::newRow("https") << QStringList{"--tls"};
}

void TestServerProcess::runsWithTheDemoSeed()
{
    QFETCH(QStringList, extra);
    QProcess server;
    const QString base = startServer(server, extra);
    QVERIFY(!base.isEmpty());

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base + "/api/engine/v1/login"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(confserver::CConfServer::rootCaPath())));
    request.setSslConfiguration(tls);
    QNetworkReply *reply = manager.post(request, R"({"account": "demo", "password": "Demo2026!"})");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kdtest::kStateWaitMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(reply->readAll().contains("\"token\""));
    delete reply;

    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerProcess::parsesFaultSwitches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("times");
    QTest::newRow("delay") << "/meetings:delay:6000" << true << int(CFault::Kind::Delay) << 6000 << -1;
    QTest::newRow("error once") << ":error:1010:1" << true << int(CFault::Kind::ErrorCode) << 1010 << 1;
    QTest::newRow("drop") << "/users:drop" << true << int(CFault::Kind::Drop) << 0 << -1;
    QTest::newRow("status") << "/acs/upload:status:201:2" << true << int(CFault::Kind::Status) << 201 << 2;
    QTest::newRow("status without one") << "/acs/upload:status" << false << 0 << 0 << 0;
    QTest::newRow("status out of range") << "/acs/:status:42" << false << 0 << 0 << 0;
    QTest::newRow("unknown kind") << "/users:explode" << false << 0 << 0 << 0;
    QTest::newRow("value not a number") << "/users:delay:soon" << false << 0 << 0 << 0;
    QTest::newRow("no kind") << "/users" << false << 0 << 0 << 0;
}

void TestServerProcess::parsesFaultSwitches()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(int, times);
    CFault fault;
    QCOMPARE(CFault::parse(text, &fault), valid);
    if (valid) {
        QCOMPARE(int(fault.kind), kind);
        QCOMPARE(fault.value, value);
        QCOMPARE(fault.times, times);
    }
}

void TestServerProcess::generatesUsersAndMeetings()
{
    QProcess server;
    const QString base = startServer(server, {"--generate-users", "5", "--generate-meetings", "3"});
    QVERIFY(!base.isEmpty());
    QNetworkAccessManager manager;
    const auto get = [&manager](const QUrl &url, QByteArray *body) {
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool done = reply->isFinished() || finished.wait(kdtest::kStateWaitMs);
        *body = reply->readAll();
        delete reply;
        return done;
    };
    QNetworkRequest login(QUrl(base + "/api/engine/v1/login"));
    login.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.post(login, R"({"account": "demo", "password": "Demo2026!"})");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kdtest::kStateWaitMs));
    const QString token = QJsonDocument::fromJson(reply->readAll()).object().value("token").toString();
    delete reply;
    QByteArray users;
    QVERIFY(get(QUrl(base + "/api/rest/v2.0/users?token=" + token), &users));
    QCOMPARE(QJsonDocument::fromJson(users).array().size(), 35);
    QByteArray meetings;
    QVERIFY(get(QUrl(base + "/api/rest/v2.0/meetings?token=" + token), &meetings));
    QCOMPARE(meetings.count("Generated meeting"), 3);
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerProcess::refusesACountThatIsNone()
{
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + "/confserver",
                 {"--seed", QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"), "--generate-users", "many"});
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitCode(), 2);
}

// An SVG is a document, not a picture: drawing its text looks for fonts a
// server has none of, which brought the process down with any signed-in
// user's upload of this.
void TestServerProcess::outlivesADocumentAsAvatar()
{
    QProcess server;
    const QString base = startServer(server, {});
    QVERIFY(!base.isEmpty());
    CServerClient client;
    const QString token =
        client.call(base, "POST", "/api/engine/v1/login", R"({"account": "demo", "password": "Demo2026!"})")
            .json()
            .value("token")
            .toString();
    QVERIFY(!token.isEmpty());
    const QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><text y="32">Hi there</text></svg>)";
    QCOMPARE(svg.size(), 97);
    QCOMPARE(client.call(base, "POST", "/api/engine/v1/avatar?token=" + token, svg).errorCode(), 1020);
    QCOMPARE(server.state(), QProcess::Running);
    QCOMPARE(client.call(base, "GET", "/api/engine/v1/features").status, 200);
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

// Texts are not what a picture shows: the server passes over them, where
// inflating them took it hundreds of megabytes for a file of a hundred KB.
void TestServerProcess::compressedTextsAreNotInflated()
{
    QProcess server;
    const QString base = startServer(server, {});
    QVERIFY(!base.isEmpty());
    const QString avatar = "/api/engine/v1/avatar?token=" + signIn(base);
    CServerClient client;
    // A first picture brings the decoders in.
    QCOMPARE(client.call(base, "POST", avatar, kdtest::pngWithTexts(0, 0)).status, 200);
    const qint64 before = peakMemoryKb(server.processId());
    QVERIFY(before > 0);
    const QByteArray texts = kdtest::pngWithTexts(8, 7000000);
    QVERIFY(texts.size() < 128 * 1024);
    QCOMPARE(client.call(base, "POST", avatar, texts).status, 200);
    const qint64 grown = peakMemoryKb(server.processId()) - before;
    QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(grown)));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

// Every download reads the package from its file a piece at a time: many
// at once, and slow, take the server no more memory than one.
void TestServerProcess::downloadsShareThePackage()
{
    QTemporaryDir folder;
    const qint64 size = 16 * 1024 * 1024;
    const QString package = makePackage(folder, size);
    QVERIFY(!package.isEmpty());
    QProcess server;
    const QString base = startServer(server, {"--publish-version", "9.9.9", "--package", folder.filePath(package)});
    QVERIFY(!base.isEmpty());
    const qint64 before = peakMemoryKb(server.processId());
    std::vector<std::unique_ptr<QTcpSocket>> downloads;
    for (int i = 0; i < 16; ++i) {
        downloads.push_back(startDownload(base, package));
    }
    // Every answer has begun and waits for its reader.
    const QByteArray length = "Content-Length: " + QByteArray::number(size);
    const auto begun = [&] {
        return std::all_of(downloads.begin(), downloads.end(), [&length](const std::unique_ptr<QTcpSocket> &download) {
            return download->peek(1024).contains(length);
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(begun(), kdtest::kStateWaitMs);
    const qint64 grown = peakMemoryKb(server.processId()) - before;
    QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("%1 kB more").arg(grown)));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerProcess::stopSignalsLeaveNothingBehind_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("downloading");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    // A slow client's download would last many minutes.
    QTest::newRow("SIGTERM during a download") << int(SIGTERM) << true;
}

// A server ended as tools end it, by a signal, removes the temporary folder
// it made for itself, and does so at once, whatever requests are in flight.
void TestServerProcess::stopSignalsLeaveNothingBehind()
{
    QFETCH(int, signal);
    QFETCH(bool, downloading);
    QTemporaryDir temporary;
    QTemporaryDir folder;
    const QString package = makePackage(folder, 16 * 1024 * 1024);
    QVERIFY(!package.isEmpty());
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    server.setProcessEnvironment(environment);
    const QString base = startServer(server, {"--publish-version", "9.9.9", "--package", folder.filePath(package)});
    QVERIFY(!base.isEmpty());
    // An anonymous feedback is kept in a folder of the server's own.
    QCOMPARE(CServerClient().call(base, "POST", "/api/engine/v1/feedback", "logs").status, 200);
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    QCOMPARE(QDir(temporary.path()).entryList(entries).size(), 1);
    std::unique_ptr<QTcpSocket> download;
    QTimer trickle;
    if (downloading) {
        download = startDownload(base, package);
        QTRY_VERIFY_WITH_TIMEOUT(download->bytesAvailable() > 0, kdtest::kStateWaitMs);
        // A kilobyte every 50 ms.
        connect(&trickle, &QTimer::timeout, download.get(), [&download] { download->read(1024); });
        trickle.start(50);
    }
    QCOMPARE(::kill(pid_t(server.processId()), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, kdtest::kStateWaitMs);
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QDir(temporary.path()).entryList(entries), QStringList());
}

// A second server on a port in use is refused, and says why, instead of
// sharing the clients of the first; once the first has ended, a server
// listens there at once, however many of its connections wait out their
// close.
void TestServerProcess::onePortServesOneServer()
{
    QProcess first;
    const QString base = startServer(first, {});
    QVERIFY(!base.isEmpty());
    const QString port = QString::number(QUrl(base).port());
    // Closed by the server after each answer: its side waits out the close.
    for (int i = 0; i < 50; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(base).port()));
        QVERIFY(socket.waitForConnected(kdtest::kStateWaitMs));
        socket.write("GET /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kdtest::kStateWaitMs);
    }

    QProcess second;
    QVERIFY(startServer(second, {"--port", port}).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kdtest::kStateWaitMs);
    QCOMPARE(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.contains("cannot listen on 127.0.0.1:" + port + ": Address already in use"), qPrintable(said));
    QVERIFY(!signIn(base).isEmpty());

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QProcess restarted;
    QCOMPARE(startServer(restarted, {"--port", port}), base);
    QVERIFY(!signIn(base).isEmpty());
    restarted.terminate();
    QVERIFY(restarted.waitForFinished(10000));
}

void TestServerProcess::frontSecretStaysTheUsers_data()
{
    QTest::addColumn<QByteArray>("secret"); // the file's bytes; empty: no file
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal"); // empty: the server starts
    QTest::newRow("made when missing") << QByteArray() << 0 << QString();
    QTest::newRow("the user's alone") << QByteArray(40, 'k') + '\n' << 0600 << QString();
    QTest::newRow("others may read it") << QByteArray(40, 'k') << 0640 << "nobody else may read";
    QTest::newRow("too short") << QByteArray(31, 'k') << 0600 << "32 to 256 letters and digits";
    QTest::newRow("not letters and digits") << QByteArray(40, 'k') + "\"; x" << 0600 << "letters and digits";
}

// The secret the front proves itself with stays in a file only the user
// who runs the server reads: made so, or refused unless it is so.
void TestServerProcess::frontSecretStaysTheUsers()
{
    QFETCH(QByteArray, secret);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    const QString path = folder.filePath("front.secret");
    if (!secret.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(secret);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    QProcess server;
    const QString base = startServer(server, {"--front", "127.0.0.1", "--front-secret", path});
    if (refusal.isEmpty()) {
        QVERIFY(!base.isEmpty());
        QFileInfo made(path);
        QCOMPARE(made.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QVERIFY(made.size() > 32);
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        return;
    }
    QVERIFY(base.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, kdtest::kStateWaitMs);
    QCOMPARE(server.exitCode(), 2);
    const QString said = QString::fromUtf8(server.readAllStandardError());
    QVERIFY2(said.contains(refusal), qPrintable(said));
}

// Any user of the machine could open 2,400 idle connections straight to
// confserver's loopback port, skip the front and its bounds, and hold the
// threads every sign-in through the front waited for. As tools/run.sh
// starts it, confserver listens on a socket only its user may open, and on
// no port; the front reaches it there.
void TestServerProcess::localSocketIsTheUsersAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("confserver.sock");
    const QString secret = folder.filePath("front.secret");
    QProcess server;
    QCOMPARE(startLocalServer(server, path, secret), path);

    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(int(status.st_mode & 07777), 0600);
    QCOMPARE(status.st_uid, ::getuid());
    QVERIFY(!kdtest::socketInodesOf(server.processId()).isEmpty());
    QVERIFY(!kdtest::socketInodesOf(server.processId()).intersects(listeningTcpSockets()));

    // The user's own process is served; another user's is refused by the
    // socket itself, even where the folder lets it through.
    QCOMPARE(probeOver(path), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0711) == 0);
    if (::getuid() == 0) {
        QCOMPARE(connectErrorAs(65534, path), EACCES);
    }

    // A second server there is refused; the first one's file goes with it.
    QProcess second;
    QVERIFY(startLocalServer(second, path, secret).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kdtest::kStateWaitMs);
    QVERIFY2(QString::fromUtf8(second.readAllStandardError()).contains("Address already in use"),
             "the second server did not say why");
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
