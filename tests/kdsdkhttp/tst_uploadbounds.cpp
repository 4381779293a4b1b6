#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "plainhttpengine.h"
#include "rawtcpserver.h"
#include "statewait.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"

using kd_app::models::CKDSdkManager;

namespace {

// The engine's limit on an answer, and the slowest upload it waits for, as
// each case's engine is made. An upload of kArchiveBytes may then take
// 2 s + 8 s; the paces below are far from both ends.
const int kAnswerLimitMs = 2000;
const int kSlowestUpload = 64 * 1024;
const int kArchiveBytes = 512 * 1024;
// Twice the answer's limit to read the archive, and a fifth of its time.
const int kSlowButInTime = 128 * 1024;
// Four times too slow for the archive's time.
const int kTooSlow = 16 * 1024;
// The limit of the cases about a cut answer: one a loaded machine never
// reaches, so that waiting it out shows as such.
const int kSlowMachineLimitMs = 20000;

// A server of any route, raw on TCP and on threads of its own, so that it
// reads at a pace of its own, as a server behind a slow network does, and
// answers as the case asks while the engine's caller waits. The system's
// buffer for what it has not read is small, so the engine's side sees the
// pace. A request whose head never ends (a TLS handshake) is held
// unanswered, as a web server holds it.
class CPacedServer : public CRawTcpServer
{
public:
    enum class Answer {
        Taken,            // reads the body at the pace, then answers that it has it
        Silent,           // reads the body at the pace, then says nothing
        RefusedByItsHead, // refuses the account from the head, then resets without reading the body
        // Half of an answer, then a reset, as a server that fails in the middle of a list.
        HalfOfALength,
        HalfOfAChunk,
        HalfToTheClose
    };

    CPacedServer(Answer answer, int bytesPerSecond) : m_answer(answer), m_pace(bytesPerSecond) {}
    ~CPacedServer() { stop(); }

    bool start() { return CRawTcpServer::start(8 * 1024); }

    // Bodies that arrived whole, the most of one that arrived, and whether
    // every connection that brought a request has ended.
    int wholeBodies() const { return m_wholeBodies; }
    qint64 mostOfABody() const { return m_mostOfABody; }
    bool requestsEnded() const { return m_requests > 0 && m_requests == m_requestsEnded; }

private:
    using Clock = std::chrono::steady_clock;

    void serve(int fd) override
    {
        QByteArray received;
        char buffer[1024];
        int headEnd = -1;
        while ((headEnd = received.indexOf("\r\n\r\n")) < 0) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                finish(fd, false);
                return;
            }
            received.append(buffer, int(got));
        }
        ++m_requests;
        const QRegularExpression lengthHeader(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
        const QRegularExpressionMatch length = lengthHeader.match(QString::fromLatin1(received.left(headEnd)));
        const qint64 bodyBytes = length.hasMatch() ? length.captured(1).toLongLong() : 0;
        if (m_answer == Answer::RefusedByItsHead) {
            sendThenReset(fd, answer(401, R"({"errorCode": 1010, "errorInfo": "Invalid token"})"));
            finish(fd, true);
            return;
        }
        if (m_answer >= Answer::HalfOfALength) {
            sendThenReset(fd, halfAnswer());
            finish(fd, true);
            return;
        }
        const qint64 body = readBody(fd, bodyBytes, received.size() - (headEnd + 4));
        // A request without a body is no upload.
        if (bodyBytes > 0 && body == bodyBytes) {
            ++m_wholeBodies;
            if (m_answer == Answer::Taken) {
                const QByteArray taken = answer(200, R"({"feedbackId": 1, "size": )" + QByteArray::number(body) + "}");
                ::send(fd, taken.constData(), size_t(taken.size()), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
            }
        }
        waitForTheEnd(fd);
        finish(fd, true);
    }

    static QByteArray answer(int status, const QByteArray &json)
    {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(json.size()) + "\r\n\r\n" + json;
    }

    QByteArray halfAnswer() const
    {
        const QByteArray features = R"({"apiVersion": "v1", "appServerType": "UCM", "enableChangePassword": true})";
        const QByteArray half = features.left(features.size() / 2);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        switch (m_answer) {
        case Answer::HalfOfALength:
            return head + "Content-Length: " + QByteArray::number(features.size()) + "\r\n\r\n" + half;
        case Answer::HalfOfAChunk:
            return head + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(features.size(), 16) + "\r\n" +
                   half;
        default:
            return head + "\r\n" + half;
        }
    }

    // Reads the body at the pace (0: reads nothing of it); what came with
    // the head counts. Gives the bytes the body brought before its
    // connection ended.
    qint64 readBody(int fd, qint64 bodyBytes, qint64 early)
    {
        qint64 got = early;
        noteBody(got);
        if (m_pace == 0) {
            return got;
        }
        const Clock::time_point started = Clock::now();
        const qint64 piece = std::max(1024, m_pace / 16);
        std::vector<char> buffer(size_t(piece), 0);
        while (got < bodyBytes) {
            // Each piece at its time: a late turn catches up, as a steady network would.
            const Clock::time_point due = started + std::chrono::microseconds((got - early) * 1000000 / m_pace);
            if (!waitUntil(due)) {
                return got;
            }
            const ssize_t read = ::recv(fd, buffer.data(), size_t(std::min(piece, bodyBytes - got)), 0);
            if (read <= 0) {
                return got;
            }
            got += read;
            noteBody(got);
        }
        return got;
    }

    void noteBody(qint64 bytes)
    {
        qint64 most = m_mostOfABody;
        while (bytes > most && !m_mostOfABody.compare_exchange_weak(most, bytes)) {
        }
    }

    // Until the engine's side ends the connection (a close or a reset),
    // reading nothing.
    void waitForTheEnd(int fd)
    {
        while (!stopping()) {
            pollfd connection{fd, POLLRDHUP, 0};
            if (::poll(&connection, 1, 50) > 0) {
                return;
            }
        }
    }

    // The answer, then a reset once the engine's side has acknowledged all
    // of it: what came before the reset is there for the engine to read.
    void sendThenReset(int fd, const QByteArray &bytes)
    {
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        int unacknowledged = 1;
        while (!stopping() && ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

    void finish(int fd, bool brought)
    {
        closeConnection(fd);
        if (brought) {
            ++m_requestsEnded;
        }
    }

    const Answer m_answer;
    const int m_pace;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_requestsEnded{0};
    std::atomic<int> m_wholeBodies{0};
    std::atomic<qint64> m_mostOfABody{0};
};

} // namespace

// What the engine makes of a server that reads an upload slowly, stops
// reading it, refuses it early, or cuts an answer short: the user is told
// of a failure only when the server has not, and never will have, what was
// sent; an upload takes the time its size needs, and the answer's time runs
// from the last byte the server took.
class TestUploadBounds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uploadEndsByItsBounds_data();
    void uploadEndsByItsBounds();
    void cutAnswerFailsAtOnce_data();
    void cutAnswerFailsAtOnce();

private:
    CKDSdkManager *m_manager = nullptr;
    QTemporaryDir m_dir;
};

void TestUploadBounds::init()
{
    const bool aboutUploads = QByteArray(QTest::currentTestFunction()) == "uploadEndsByItsBounds";
    qputenv("KDSDK_HTTP_TIMEOUT_MS", QByteArray::number(aboutUploads ? kAnswerLimitMs : kSlowMachineLimitMs));
    qputenv("KDSDK_HTTP_SLOWEST_UPLOAD", QByteArray::number(kSlowestUpload));
    m_manager = kdtest::startPlainHttpEngine();
    QVERIFY(m_manager);
}

void TestUploadBounds::cleanup()
{
    CKDSdkManager::releaseInstance();
}

void TestUploadBounds::uploadEndsByItsBounds_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("pace"); // bytes a second the server reads; 0: none after the head
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("whole"); // the server has the whole archive in the end
    QTest::addColumn<int>("errorType");
    QTest::addColumn<int>("errorCode");

    const int taken = int(CPacedServer::Answer::Taken);
    QTest::newRow("slower than an answer's limit, within its time")
        << taken << kSlowButInTime << true << true << 0 << 0;
    // Failed only once the server had it all and then kept silent.
    QTest::newRow("silent once it has it") << int(CPacedServer::Answer::Silent) << kSlowButInTime << false << true
                                           << int(kd::sdk::KD_ERROR_TYPE_ENGINE) << 8;
    QTest::newRow("too slow for its size")
        << taken << kTooSlow << false << false << int(kd::sdk::KD_ERROR_TYPE_ENGINE) << 8;
    QTest::newRow("stops reading") << taken << 0 << false << false << int(kd::sdk::KD_ERROR_TYPE_ENGINE) << 8;
    // The server's refusal, said before it read the archive, is what the user hears.
    QTest::newRow("refused from the head, then reset") << int(CPacedServer::Answer::RefusedByItsHead) << 0 << false
                                                       << false << int(kd::sdk::KD_ERROR_TYPE_SERVER) << 1010;
}

void TestUploadBounds::uploadEndsByItsBounds()
{
    QFETCH(int, answer);
    QFETCH(int, pace);
    QFETCH(bool, uploaded);
    QFETCH(bool, whole);
    QFETCH(int, errorType);
    QFETCH(int, errorCode);

    CPacedServer server(CPacedServer::Answer(answer), pace);
    QVERIFY(server.start());
    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kArchiveBytes, 'z'));
    file.close();

    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    int wholeAtTheEnd = -1;
    QObject watch;
    connect(m_manager, &CKDSdkManager::eventUploadFeedback, &watch, [&](int value) {
        if (value == 100 || value < 0) {
            wholeAtTheEnd = server.wholeBodies();
        }
    });
    QVERIFY(m_manager->uploadFeedbackFilesWithAddress(archive, "ann@example.org", "no sound", server.address()));
    QTRY_VERIFY_WITH_TIMEOUT(wholeAtTheEnd >= 0, kdtest::kStateWaitMs);
    QCOMPARE(progress.last().at(0).toInt() == 100, uploaded);
    // What the user is told holds for the server too, at that moment already.
    QCOMPARE(wholeAtTheEnd, whole ? 1 : 0);
    if (!uploaded) {
        QVERIFY(!errors.isEmpty());
        const kd::engine::KDError error = errors.last().at(0).value<kd::engine::KDError>();
        QCOMPARE(QString::fromStdString(error.action), QString("uploadFeedbackFiles"));
        QCOMPARE(error.type, errorType);
        QCOMPARE(error.code, errorCode);
    }
    // The upload has stopped: the connection is over, and nothing more of
    // the archive ever reaches the server.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsEnded(), kdtest::kStateWaitMs);
    QCOMPARE(server.wholeBodies(), whole ? 1 : 0);
    QCOMPARE(server.mostOfABody() == kArchiveBytes, whole);
}

void TestUploadBounds::cutAnswerFailsAtOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("half of a given length") << int(CPacedServer::Answer::HalfOfALength);
    QTest::newRow("half of a chunk") << int(CPacedServer::Answer::HalfOfAChunk);
    QTest::newRow("half of one that ends with the close") << int(CPacedServer::Answer::HalfToTheClose);
}

// An answer the server cut off with a reset fails the request as soon as
// the reset comes: the server spoke HTTP, so there is nothing to wait for.
void TestUploadBounds::cutAnswerFailsAtOnce()
{
    QFETCH(int, answer);
    CPacedServer server(CPacedServer::Answer(answer), 0);
    QVERIFY(server.start());

    QElapsedTimer clock;
    clock.start();
    kd::engine::AVFeature feature;
    QVERIFY(!m_manager->getFeature("127.0.0.1", server.port(), feature));
    QVERIFY2(clock.elapsed() < kSlowMachineLimitMs / 2, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(TestUploadBounds)
#include "tst_uploadbounds.moc"
