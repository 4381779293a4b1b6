#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "models/ckdsdkmanager.h"
#include "plainhttpengine.h"
#include "rawtcpserver.h"
#include "statewait.h"

using kd_app::models::CKDSdkManager;

namespace {

const QByteArray kFeatures = R"({"apiVersion": "v1", "appServerType": "UCM", "enableChangePassword": true})";
// Far above anything a loaded machine takes for a request to loopback, and
// short enough that waiting it out shows as such.
const int kAnswerLimitMs = 3000;
// A connection is kept far longer than any case lasts: the cases decide
// when the server closes it.
const int kKeepMs = 600000;

// A server of any route that keeps its connections open between requests.
// What it does with a request that follows another on the same connection
// is the case's; the first on a connection is always answered, and so is
// every probe. A connection that brings no HTTP (the engine asking whether
// TLS is spoken there) is closed at once.
class CKeepingServer : public CRawTcpServer
{
public:
    enum class Later {
        Answered,
        TakenThenClosed, // read whole, then the connection closed without a word
        Silent,          // read whole, never answered
        TooLarge,        // answered with more than any record may be
    };

    explicit CKeepingServer(Later later) : m_later(later) {}
    ~CKeepingServer() override { stop(); }

    // Closes every connection that waits for a request, as a server ends
    // the idle ones; done once the engine's side has closed its end too.
    void closeIdle() { m_closeIdle = true; }
    bool idleClosed() const { return m_idleClosed > 0; }
    // The server's close of an idle connection is on its way.
    bool idleShut() const { return m_idleShut > 0; }
    // The connections that brought a request other than a probe, and how
    // many requests of a path (without its query) came in whole.
    int connections() const { return m_askingConnections; }
    int taken(const QByteArray &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count(m_paths.begin(), m_paths.end(), path));
    }

private:
    // Waits for fd to be readable; false once the server stops, or once it
    // closes idle connections and this one waits for a further request.
    bool readable(int fd, bool idle)
    {
        while (!stopping()) {
            if (idle && m_closeIdle) {
                return false;
            }
            pollfd connection{fd, POLLIN, 0};
            if (::poll(&connection, 1, 20) > 0) {
                return true;
            }
        }
        return false;
    }

    // Reads what came to pending; false once the connection ended, or the
    // wait did (readable()).
    bool readMore(int fd, QByteArray &pending, bool idle)
    {
        char buffer[4096];
        if (!readable(fd, idle)) {
            return false;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, int(got));
        return true;
    }

    // The next request whole: its head, and its body by its length; empty
    // when the connection ends first or brings no HTTP. further: one has
    // come before it on the connection.
    QByteArray nextRequest(int fd, QByteArray &pending, bool further)
    {
        int headEnd = -1;
        while ((headEnd = pending.indexOf("\r\n\r\n")) < 0) {
            if (!readMore(fd, pending, further && pending.isEmpty()) || !std::isupper(pending.at(0))) {
                return QByteArray();
            }
        }
        const QRegularExpression lengthHeader(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
        const QRegularExpressionMatch length = lengthHeader.match(QString::fromLatin1(pending.left(headEnd)));
        const int whole = headEnd + 4 + (length.hasMatch() ? length.captured(1).toInt() : 0);
        while (pending.size() < whole) {
            if (!readMore(fd, pending, false)) {
                return QByteArray();
            }
        }
        const QByteArray request = pending.left(whole);
        pending.remove(0, whole);
        return request;
    }

    void serve(int fd) override
    {
        QByteArray pending;
        int asked = 0; // requests other than probes on this connection
        for (int index = 0;; ++index) {
            const QByteArray request = nextRequest(fd, pending, index > 0);
            if (request.isEmpty()) {
                break;
            }
            const QByteArray path = request.split(' ').value(1).split('?').value(0);
            // The engine probes a server it has met now and then, on the
            // same connection: answered, and none of the case's requests.
            if (path.endsWith("/ping")) {
                answer(fd, path, false);
                continue;
            }
            if (asked++ == 0) {
                ++m_askingConnections;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_paths.push_back(path);
            }
            const Later later = asked == 1 ? Later::Answered : m_later;
            if (later == Later::TakenThenClosed) {
                break;
            }
            if (later == Later::Silent) {
                waitForTheEnd(fd);
                break;
            }
            answer(fd, path, later == Later::TooLarge);
        }
        if (pending.isEmpty() && m_closeIdle && !stopping()) {
            // Closed idle: the engine's side sees it and closes its end.
            ::shutdown(fd, SHUT_WR);
            ++m_idleShut;
            waitForTheEnd(fd);
            ++m_idleClosed;
        }
        closeConnection(fd);
    }

    static void answer(int fd, const QByteArray &path, bool tooLarge)
    {
        QByteArray body = kFeatures;
        if (path.endsWith("/feedback")) {
            body = R"({"feedbackId": 1, "size": 1})";
        } else if (path.endsWith("/ping")) {
            body = "{}";
        }
        if (tooLarge) {
            body = "{\"pad\": \"" + QByteArray(512 * 1024, 'p') + "\"}";
        }
        const QByteArray bytes =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n\r\n" + body;
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    // Until the engine's side ends the connection, reading what it sends.
    void waitForTheEnd(int fd)
    {
        char buffer[4096];
        while (readable(fd, false) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }

    const Later m_later;
    std::atomic<bool> m_closeIdle{false};
    std::atomic<int> m_idleClosed{0};
    std::atomic<int> m_idleShut{0};
    std::atomic<int> m_askingConnections{0};
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_paths;
};

} // namespace

// The engine's requests to a server follow one another on one connection,
// which it keeps between them: a client holds one connection at its
// server's front, not one for each request. A kept connection that the
// server ended is replaced; a request it swallowed goes once more only when
// it changes nothing; and every exchange on it keeps its own bounds.
class TestKeptConnections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestsFollowOnOneConnection();
    void serverEndsAKeptConnection_data();
    void serverEndsAKeptConnection();
    void laterExchangeKeepsItsBounds_data();
    void laterExchangeKeepsItsBounds();

private:
    // Uploads a small archive to the server, which goes on the kept
    // connection; true when the server took it.
    bool uploadFeedback(const CKeepingServer &server);

    CKDSdkManager *m_manager = nullptr;
    QTemporaryDir m_dir;
};

void TestKeptConnections::init()
{
    qputenv("KDSDK_HTTP_TIMEOUT_MS", QByteArray::number(kAnswerLimitMs));
    qputenv("KDSDK_HTTP_KEEP_MS", QByteArray::number(kKeepMs));
    m_manager = kdtest::startPlainHttpEngine();
    QVERIFY(m_manager);
}

void TestKeptConnections::cleanup()
{
    CKDSdkManager::releaseInstance();
}

bool TestKeptConnections::uploadFeedback(const CKeepingServer &server)
{
    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QByteArray(4096, 'z'));
    file.close();
    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    const auto ended = [&progress] {
        return !progress.isEmpty() && (progress.last().at(0).toInt() == 100 || progress.last().at(0).toInt() < 0);
    };
    if (!m_manager->uploadFeedbackFilesWithAddress(archive, "ann@example.org", "no sound", server.address()) ||
        !kdtest::waitForState(ended, kdtest::kStateWaitMs)) {
        return false;
    }
    return progress.last().at(0).toInt() == 100;
}

void TestKeptConnections::requestsFollowOnOneConnection()
{
    CKeepingServer server(CKeepingServer::Later::Answered);
    QVERIFY(server.start());
    kd::engine::AVFeature feature;
    for (int request = 0; request < 3; ++request) {
        QVERIFY(m_manager->getFeature("127.0.0.1", server.port(), feature));
    }
    QVERIFY(uploadFeedback(server));
    QVERIFY(m_manager->getFeature("127.0.0.1", server.port(), feature));
    QCOMPARE(server.taken("/api/engine/v1/features"), 4);
    QCOMPARE(server.taken("/api/engine/v1/feedback"), 1);
    QCOMPARE(server.connections(), 1);
}

void TestKeptConnections::serverEndsAKeptConnection_data()
{
    QTest::addColumn<bool>("closedIdle"); // else the server takes the next request, then closes
    QTest::addColumn<bool>("seen");       // the engine's end has closed too before the next request
    QTest::addColumn<bool>("upload");     // the next request: an upload, else a GET of the features
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("taken"); // times the server read the next request
    QTest::addColumn<int>("connections");

    // The engine sees the close while it waits, and takes a new connection.
    QTest::newRow("closed idle, a GET follows") << true << true << false << true << 1 << 2;
    QTest::newRow("closed idle, an upload follows") << true << true << true << true << 1 << 2;
    // The close is in the engine's socket, whether or not it has looked yet:
    // the server read nothing, and the upload goes on a new connection.
    QTest::newRow("closed idle just now, an upload follows") << true << false << true << true << 1 << 2;
    // The server may have done what it was asked: only what changes
    // nothing is asked again.
    QTest::newRow("a GET taken, then the close") << false << true << false << true << 2 << 2;
    QTest::newRow("an upload taken, then the close") << false << true << true << false << 1 << 1;
}

void TestKeptConnections::serverEndsAKeptConnection()
{
    QFETCH(bool, closedIdle);
    QFETCH(bool, seen);
    QFETCH(bool, upload);
    QFETCH(bool, succeeds);
    QFETCH(int, taken);
    QFETCH(int, connections);

    CKeepingServer server(closedIdle ? CKeepingServer::Later::Answered : CKeepingServer::Later::TakenThenClosed);
    QVERIFY(server.start());
    kd::engine::AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", server.port(), feature));
    if (closedIdle) {
        server.closeIdle();
        const auto closed = [&server, seen] { return seen ? server.idleClosed() : server.idleShut(); };
        QVERIFY(kdtest::waitForState(closed, kdtest::kStateWaitMs));
    }

    if (upload) {
        QCOMPARE(uploadFeedback(server), succeeds);
        QCOMPARE(server.taken("/api/engine/v1/feedback"), taken);
    } else {
        QCOMPARE(m_manager->getFeature("127.0.0.1", server.port(), feature), succeeds);
        QCOMPARE(server.taken("/api/engine/v1/features"), 1 + taken);
    }
    QCOMPARE(server.connections(), connections);
}

void TestKeptConnections::laterExchangeKeepsItsBounds_data()
{
    QTest::addColumn<int>("later");
    QTest::newRow("no answer") << int(CKeepingServer::Later::Silent);
    QTest::newRow("an answer past the bound") << int(CKeepingServer::Later::TooLarge);
}

// The second exchange on a connection is bounded as the first: nothing of
// it is read, and it is not asked again of a server that has it.
void TestKeptConnections::laterExchangeKeepsItsBounds()
{
    QFETCH(int, later);
    CKeepingServer server{CKeepingServer::Later(later)};
    QVERIFY(server.start());
    kd::engine::AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", server.port(), feature));
    QCOMPARE(QString::fromStdString(feature.appServerType), QString("UCM"));

    feature = kd::engine::AVFeature();
    QElapsedTimer clock;
    clock.start();
    m_manager->getFeature("127.0.0.1", server.port(), feature);
    QVERIFY2(clock.elapsed() < kdtest::kStateWaitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(QString::fromStdString(feature.appServerType), QString());
    QCOMPARE(server.taken("/api/engine/v1/features"), 2);
    QCOMPARE(server.connections(), 1);
}

QTEST_MAIN(TestKeptConnections)
#include "tst_keptconnections.moc"
