#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "statewait.h"
#include "pictures/cavatarimage.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "pictures/cdecodeturns.h"
#include "bodies/cjsonbody.h"
#include "pictures/cpicturestructure.h"
#include "upgrade/cupgradepackage.h"
#include "routes/cupgraderoutes.h"
#include "whiteboard/cwhiteboards.h"
#include "rawconnection.h"
#include "residentmemory.h"
#include "hostilepictures.h"
#include "serverclient.h"

using confserver::CAvatarImage;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CDecodeTurns;
using confserver::CPictureStructure;
using confserver::CResult;
using confserver::CServerLimits;
using kdtest::pngHeaderOnly;
using kdtest::residentKb;

namespace {

const QByteArray kSeed = R"({
    "users": [
        {"id": 1, "name": "alice", "password": "Alice2026!", "displayName": "Alice", "sipPassword": "s1",
         "sipUserName": "6001", "email": "alice@example.org"},
        {"id": 2, "name": "bob", "password": "Bob2026!", "displayName": "Bob", "sipPassword": "s2",
         "sipUserName": "6002"},
        {"id": 5, "name": "carl", "password": "Carl2026!", "displayName": "Carl", "sipPassword": "s5",
         "vmr": "9005"}
    ],
    "meetings": [
        {"id": 1, "numericId": 70001, "name": "Locked", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 2, "numericId": 70002, "name": "Open", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1]},
        {"id": 3, "numericId": 70003, "name": "Invitation", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 5], "participants": [{"userId": 1}]}
    ]
})";

QByteArray picture(const QSize &size, const char *format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(pixels).save(&buffer, format);
    return data;
}

// Another client is served without waiting for the slow ones, who would
// hold it for tens of seconds; a loaded machine adds far less than this.
constexpr qint64 kServedPromptlyMs = 3000;
// What the front of the tests proves itself with.
const QByteArray kFrontSecret = "0123456789abcdef0123456789abcdef";
// The head line that carries it.
const QByteArray kFrontProof = QByteArray(CConfServer::kFrontSecretHeader) + ": " + kFrontSecret + "\r\n";

// A server of its own, on a store of the seed, with limits of the test's,
// behind a front at that address (with kFrontSecret) if one is given.
struct CLimitedServer
{
    explicit CLimitedServer(const CServerLimits &limits, const std::string &front = std::string()) : server(store)
    {
        started = store.loadSeed(kSeed);
        server.setLimits(limits);
        started = started && (front.empty() || server.setFront(front, kFrontSecret.toStdString())) && server.start();
    }
    quint16 port() const { return quint16(QUrl(server.baseUrl()).port()); }

    CConfStore store;
    CConfServer server;
    bool started = false;
};

const QByteArray kFeaturesRequest = "GET /api/engine/v1/features HTTP/1.1\r\nHost: x\r\n\r\n";

// The status of an answer's head; 0 without one.
int statusOf(const QByteArray &head)
{
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

// The status of a request to the server at the port, sent from an address
// of the loopback range; -1 when it could not be sent.
int statusAt(quint16 port, const QByteArray &source, const QByteArray &verb, const QString &path,
             const QByteArray &body)
{
    CRawConnection connection(port, source.constData());
    const bool sent = connection.send(verb + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    return sent ? connection.status(10000) : -1;
}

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

// Sends filler after filler, up to `bytes` in all; false once the server no
// longer takes them.
bool sendOnAndOn(CRawConnection &connection, const QByteArray &filler, qint64 bytes)
{
    for (qint64 sent = 0; sent < bytes; sent += filler.size()) {
        if (!connection.send(filler)) {
            return false;
        }
    }
    return true;
}

// Connections that were answered once and then send the head of their next
// request a line at a time, for as long as they are open.
class CSlowHeads
{
public:
    CSlowHeads(quint16 port, int count, const char *source = "127.0.0.1")
    {
        for (int i = 0; i < count; ++i) {
            m_connections.push_back(std::make_unique<CRawConnection>(port, source));
            CRawConnection &connection = *m_connections.back();
            m_bAnswered = m_bAnswered && connection.send(kFeaturesRequest) && connection.status(10000) == 200 &&
                          connection.send("GET /api/engine/v1/features HTTP/1.1\r\n");
        }
        m_trickle = std::thread([this] {
            for (int round = 0; round < 200 && !m_bDone; ++round) {
                for (const auto &connection : m_connections) {
                    connection->send("X-Slow: 1\r\n");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~CSlowHeads()
    {
        m_bDone = true;
        m_trickle.join();
    }

    // Every connection was answered before its slow head.
    bool wereAnswered() const { return m_bAnswered; }
    CRawConnection &at(int i) { return *m_connections.at(size_t(i)); }

private:
    std::vector<std::unique_ptr<CRawConnection>> m_connections;
    bool m_bAnswered = true;
    std::atomic<bool> m_bDone{false};
    std::thread m_trickle;
};

// Connections that each send their request's body a byte at a time, or
// read their answer a kilobyte at a time, until the server ends them or
// the test is done.
class CTrickles
{
public:
    enum class Way { SendBody, ReadAnswer };

    // One connection from each source, with the request (a head, or a head and part of a body).
    CTrickles(quint16 port, const std::vector<const char *> &sources, const QByteArray &request, Way way)
    {
        // A small window, so the answer waits in the server rather than in this side's buffers.
        const int receiveBuffer = way == Way::ReadAnswer ? 4096 : 0;
        for (const char *source : sources) {
            m_connections.push_back(std::make_unique<CRawConnection>(port, source, receiveBuffer));
            m_bSent = m_connections.back()->send(request) && m_bSent;
        }
        for (const auto &connection : m_connections) {
            m_threads.emplace_back([this, way, &raw = *connection] {
                for (int step = 0; step < 600 && !m_bDone; ++step) {
                    if (way == Way::SendBody) {
                        raw.send("x");
                        raw.ends(0);
                    } else {
                        raw.read(1024, 0);
                    }
                    if (raw.hasEnded()) {
                        ++m_ended;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
        }
    }
    ~CTrickles()
    {
        m_bDone = true;
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }

    bool wereSent() const { return m_bSent; }
    // How many connections the server has ended.
    int ended() const { return m_ended; }

private:
    std::vector<std::unique_ptr<CRawConnection>> m_connections;
    std::vector<std::thread> m_threads;
    bool m_bSent = true;
    std::atomic<bool> m_bDone{false};
    std::atomic<int> m_ended{0};
};

} // namespace

// What the local server refuses to anybody who can reach its port: bodies it
// should not read, secrets it should not tell, guesses it should not allow,
// and clients that would hold it up.
class TestServerGuards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void refusedBodies_data();
    void refusedBodies();
    void bodilessRequestIsNotReadOn();
    void headsAreBounded_data();
    void headsAreBounded();
    void rangesGetWholeAnswers_data();
    void rangesGetWholeAnswers();
    void frontNamesTheClient_data();
    void frontNamesTheClient();
    void frontNamesTheScheme_data();
    void frontNamesTheScheme();
    void packageIsTheFrontsToSend_data();
    void packageIsTheFrontsToSend();
    void whiteboardIsWhereTheClientCame_data();
    void whiteboardIsWhereTheClientCame();
    void keptAliveAnswersComeAtOnce();
    void archivesMayBeLarger();
    void feedbackIsKeptWithinLimits();
    void tokenIsOneTheFrontReadsToo_data();
    void tokenIsOneTheFrontReadsToo();
    void feedbackLimitsCountEarlierRuns();
    void largeBodiesAreFewAtOnce();
    void anonymousBodiesLeavePlacesToSignedIn();
    void slowBodiesLeaveTheirPlaces();
    void jsonBodies_data();
    void jsonBodies();
    void jsonBodiesCostASmallMultiple_data();
    void jsonBodiesCostASmallMultiple();
    void largestMeetingIsTaken();
    void pictures_data();
    void pictures();
    void dataPastTheRowsIsNotInflated();
    void oneUsersPicturesHoldNoOthers_data();
    void oneUsersPicturesHoldNoOthers();
    void avatarsAreKeptAtTheClientsSize_data();
    void avatarsAreKeptAtTheClientsSize();
    void meetingPeopleOnlyForMembers_data();
    void meetingPeopleOnlyForMembers();
    void passwordGuessesAreLimited();
    void meetingPasswordGuessesAreLimitedInAll();
    void signInGuessesAreLimited();
    void sipGuessesAreLimited();
    void fullGuessTablesLetOthersIn_data();
    void fullGuessTablesLetOthersIn();
    void storedTextsAreBounded_data();
    void storedTextsAreBounded();
    void meetingPeopleAreBounded();
    void joinsPerAddressAreLimited();
    void signedInJoinsAreNotGuestJoins();
    void meetingsKeepPlacesForTheirMembers_data();
    void meetingsKeepPlacesForTheirMembers();
    void silentCallsLeave_data();
    void silentCallsLeave();
    void userListsHoldNoPasswords();
    void tokensExpire();
    void passwordChangeEndsOtherSignIns();
    void slowClientsDoNotHoldTheServer();
    void idleConnectionsDoNotDelayOthers();
    void slowTransfersLetGoOfWorkers_data();
    void slowTransfersLetGoOfWorkers();
    void loadIsShedWhenTheQueueIsFull();
    void waitingPollsLeaveWorkersForOthers_data();
    void waitingPollsLeaveWorkersForOthers();
    void anotherAddressIsServedUnderAttack();
    void floodsLeaveMemoryAndOthersAlone();
    void oneMembersFloodLeavesOthersTheirPace_data();
    void oneMembersFloodLeavesOthersTheirPace();
    void sessionsPerAccountAreCapped();
    void seedNumbersOutOfRange_data();
    void seedNumbersOutOfRange();
    void testAuthoritySignsOnlyLocalNames_data();
    void testAuthoritySignsOnlyLocalNames();

private:
    CReply call(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());
    QString login(const QString &account);
    // Sends raw bytes and returns the status of the answer (0: none within the time).
    int rawStatus(const QByteArray &request, int timeoutMs = 5000);
    // The status of a request sent from another address of the loopback range.
    int statusFrom(const char *source, const QByteArray &verb, const QString &path, const QByteArray &body = "{}");

    CConfStore m_store;
    std::unique_ptr<CConfServer> m_server;
    CServerClient m_client;
    // Files of the machine the server runs on, that no upload may show.
    QTemporaryDir m_serverFiles;
};

void TestServerGuards::initTestCase()
{
    m_server = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_server->start());
}

void TestServerGuards::init()
{
    QVERIFY(m_store.loadSeed(kSeed));
    // Past failures are forgotten: each test counts its own.
    m_server->setPasswordAttemptLimit(10, 5, std::chrono::milliseconds(0));
    m_server->setPasswordAttemptLimit(10, 5, std::chrono::minutes(1));
    m_server->setSignInAttemptLimit(5, 20, std::chrono::milliseconds(0));
    m_server->setSignInAttemptLimit(5, 20, std::chrono::minutes(1));
    m_server->setJoinLimit(60, std::chrono::milliseconds(0));
    m_server->setJoinLimit(60, std::chrono::minutes(1));
    m_store.setPictureUploadLimit(CConfStore::kPicturesPerUser, std::chrono::milliseconds(0));
    m_store.setPictureUploadLimit(CConfStore::kPicturesPerUser, std::chrono::minutes(1));
    m_store.setTokenLifetime(std::chrono::hours(12), std::chrono::hours(24 * 7));
}

CReply TestServerGuards::call(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    return m_client.call(m_server->baseUrl(), verb, path, body);
}

QString TestServerGuards::login(const QString &account)
{
    QString password = account;
    password[0] = password[0].toUpper();
    const QJsonObject body{{"account", account}, {"password", password + "2026!"}};
    return call("POST", "/api/engine/v1/login", QJsonDocument(body).toJson()).json().value("token").toString();
}

int TestServerGuards::statusFrom(const char *source, const QByteArray &verb, const QString &path,
                                 const QByteArray &body)
{
    return statusAt(quint16(QUrl(m_server->baseUrl()).port()), source, verb, path, body);
}

int TestServerGuards::rawStatus(const QByteArray &request, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(m_server->baseUrl()).port()));
    if (!socket.waitForConnected(timeoutMs)) {
        return -1;
    }
    socket.write(request);
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (!answer.contains("\r\n") && clock.elapsed() < timeoutMs &&
           socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

void TestServerGuards::refusedBodies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    // The body is never sent: the answer must come from the head alone.
    QTest::newRow("2 GB before any token")
        << QByteArray("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2147483648\r\n\r\n") << 413;
    QTest::newRow("just over 16 MiB")
        << QByteArray("POST /api/engine/v1/avatar HTTP/1.1\r\nHost: x\r\nContent-Length: 16777217\r\n\r\n") << 413;
    QTest::newRow("length beyond any number")
        << QByteArray(
               "POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n")
        << 413;
    QTest::newRow("gzip body") << QByteArray("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\n"
                                             "Content-Encoding: gzip\r\nContent-Length: 509000\r\n\r\n")
                               << 415;
    QTest::newRow("chunked body") << QByteArray("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\n"
                                                "Transfer-Encoding: chunked\r\n\r\n")
                                  << 411;
    QTest::newRow("another transfer coding") << QByteArray("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\n"
                                                           "Transfer-Encoding: identity\r\n\r\n")
                                             << 411;
    // A front that took the other length would see another request in the
    // rest. The body comes with the head here: read by one of the lengths,
    // the request would be answered 200.
    QTest::newRow("two lengths") << QByteArray("POST /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\n"
                                               "Content-Length: 4\r\nContent-Length: 40\r\n\r\nabcd")
                                 << 400;
    QTest::newRow("two equal lengths") << QByteArray("POST /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\n"
                                                     "Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd")
                                       << 400;
    // An archive's worth of bytes is not read to learn that its sender is nobody.
    QTest::newRow("feedback with a token that is no sign-in's")
        << QByteArray("POST /api/engine/v1/feedback?token=0123456789abcdef HTTP/1.1\r\nHost: x\r\n"
                      "Content-Length: 62914560\r\n\r\n")
        << 401;
    // Only the feedback route takes archives.
    QTest::newRow("archive's size on another route")
        << QByteArray("POST /api/rest/v2.0/feedback HTTP/1.1\r\nHost: x\r\n"
                      "Content-Length: 20971520\r\n\r\n")
        << 413;
    // Each route takes what its largest requests carry, however many sign-in
    // bodies of a mebibyte come at once.
    const auto over = [](const char *target, int bytes) {
        return QByteArray("POST ") + target +
               " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(bytes + 1) + "\r\n\r\n";
    };
    QTest::newRow("sign-in beyond a few fields") << over("/api/engine/v1/login", 4096) << 413;
    QTest::newRow("join beyond a few fields") << over("/api/engine/v1/meetings/70002/join", 4096) << 413;
    QTest::newRow("meeting beyond its members") << over("/api/rest/v2.0/meetings?token=x", 64 * 1024) << 413;
    QTest::newRow("meeting edit beyond its members") << over("/api/rest/v2.0/meetings/1?token=x", 64 * 1024) << 413;
    QTest::newRow("stroke beyond its points") << over("/acs/strokes", 512 * 1024) << 413;
    QTest::newRow("probe beyond the engine's") << over("/api/engine/v1/ping", 128 * 1024) << 413;
    // Anyone may send an archive without a sign-in: a quarter of a member's.
    QTest::newRow("archive beyond an anonymous one's") << over("/api/engine/v1/feedback", 16 * 1024 * 1024) << 413;
    QTest::newRow("archive with a token in another case")
        << over("/api/engine/v1/feedback?TOKEN=x", 16 * 1024 * 1024) << 413;
}

// A request that announces no length has no body: the server answers it
// without reading on, whatever else comes on the connection.
void TestServerGuards::bodilessRequestIsNotReadOn()
{
    CRawConnection connection(quint16(QUrl(m_server->baseUrl()).port()));
    QVERIFY(connection.isConnected());
    QVERIFY(connection.send("POST /api/engine/v1/feedback HTTP/1.1\r\nHost: x\r\n\r\n"));
    int status = 0;
    for (int i = 0; i < 50 && status == 0; ++i) {
        connection.send(QByteArray(1024, 'z'));
        status = connection.status(100);
    }
    QCOMPARE(status, 400);
}

void TestServerGuards::headsAreBounded_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("answer");        // to the head alone; 0: none, it is not whole
    QTest::addColumn<QByteArray>("filler"); // then sent on and on, if any
    QTest::addColumn<int>("refusal");       // what ends the connection, unless the client's bytes beat it

    // A request line and a field line of so many bytes, their line breaks included.
    const auto requestLine = [](int bytes) {
        const QByteArray start = "GET /api/engine/v1/features?pad=";
        return start + QByteArray(bytes - start.size() - 11, 'p') + " HTTP/1.1\r\n";
    };
    const auto field = [](int bytes) { return "X-Pad: " + QByteArray(bytes - 9, 'p') + "\r\n"; };
    const QByteArray fullHead = requestLine(8192) + field(8192).repeated(6) + field(8190) + "\r\n";
    QCOMPARE(fullHead.size(), 64 * 1024);
    const QByteArray features = "GET /api/engine/v1/features HTTP/1.1\r\n";
    QTest::newRow("longest lines, largest head") << fullHead << 200 << QByteArray() << 0;
    QTest::newRow("head a byte too large") << requestLine(8192) + field(8192).repeated(6) + field(8191) + "\r\n"
                                           << 431 << QByteArray() << 0;
    QTest::newRow("field a byte too long") << features + field(8193) << 431 << QByteArray() << 0;
    QTest::newRow("request line a byte too long") << requestLine(8193) + "\r\n" << 414 << QByteArray() << 0;
    QTest::newRow("request line without end") << QByteArray("GET /") << 0 << QByteArray(64 * 1024, 'a') << 414;
    QTest::newRow("field without end") << features + "X-Long: " << 0 << QByteArray(64 * 1024, 'a') << 431;
    QTest::newRow("fields without end") << features << 0 << QByteArray("X-Field: 1\r\n").repeated(5000) << 431;
    // Each field costs the library a hundred bytes and more besides its own.
    QTest::newRow("most fields") << features + QByteArray("a:b\r\n").repeated(100) + "\r\n" << 200 << QByteArray() << 0;
    QTest::newRow("a field too many") << features + QByteArray("a:b\r\n").repeated(101) + "\r\n"
                                      << 431 << QByteArray() << 0;
    // The body comes all the same: it is the head of the next request.
    QTest::newRow("body of a request without a length")
        << QByteArray("POST /api/engine/v1/ping HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << QByteArray(64 * 1024, 'z')
        << 414;
}

// A request's head is read within bounds of size as well as of time: a
// client that sends one without end is refused after a few kilobytes, long
// before the head's time is up, instead of being kept in memory meanwhile.
void TestServerGuards::headsAreBounded()
{
    QFETCH(QByteArray, head);
    QFETCH(int, answer);
    QFETCH(QByteArray, filler);
    QFETCH(int, refusal);
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    CRawConnection connection(server.port());
    QVERIFY(connection.isConnected());
    QVERIFY(connection.send(head));
    if (answer != 0) {
        QCOMPARE(connection.status(kdtest::kStateWaitMs), answer);
    }
    if (filler.isEmpty()) {
        return;
    }
    // A server that reads on takes it all, more than the connection's
    // buffers hold. One that refuses closes the connection with bytes
    // unread, and the reset that tells the client so may come before its
    // refusal.
    QVERIFY2(!sendOnAndOn(connection, filler, 16 * 1024 * 1024), "the server took it all");
    const int ending = connection.status(kdtest::kStateWaitMs);
    QVERIFY2(ending == -1 || ending == refusal, qPrintable(QString::number(ending)));
}

void TestServerGuards::rangesGetWholeAnswers_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("one part") << QByteArray("bytes=0-9");
    // The library built every part in memory at once: 2,700 of them took gigabytes.
    QTest::newRow("many parts") << "bytes=0-" + QByteArray(",0-").repeated(40);
}

// The server serves no parts of answers: a Range is answered with the
// whole answer, once.
void TestServerGuards::rangesGetWholeAnswers()
{
    QFETCH(QByteArray, range);
    CRawConnection connection(quint16(QUrl(m_server->baseUrl()).port()));
    QVERIFY(connection.isConnected());
    QVERIFY(connection.send("GET /api/engine/v1/ping?size=131072 HTTP/1.1\r\nHost: x\r\nRange: " + range + "\r\n\r\n"));
    const QByteArray head = connection.head(kdtest::kStateWaitMs);
    QVERIFY2(head.startsWith("HTTP/1.1 200 "), head.constData());
    QCOMPARE(fieldOf(head, "Content-Length"), QByteArray("131072"));
    QCOMPARE(connection.read(131072, kdtest::kStateWaitMs), QByteArray(131072, 'p'));
}

void TestServerGuards::frontNamesTheClient_data()
{
    // Two joins, each from a source address with a field of its head.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("laterSource");
    QTest::addColumn<QByteArray>("laterField");
    QTest::addColumn<bool>("sameClient");
    const QByteArray front = "127.0.0.1";
    const QByteArray other = "127.0.0.3";
    // The front's word, with its secret.
    const auto forwarded = [](const QByteArray &client) { return kFrontProof + "X-Forwarded-For: " + client; };
    QTest::newRow("two clients through the front")
        << front << forwarded("127.0.0.9") << front << forwarded("127.0.0.10") << false;
    QTest::newRow("one client, two connections of the front")
        << front << forwarded("127.0.0.9") << front << forwarded("127.0.0.9") << true;
    QTest::newRow("one IPv6 client, written two ways")
        << front << forwarded("2001:db8::1") << front << forwarded("2001:db8:0::1") << true;
    // The front names the client after whatever the client said itself.
    QTest::newRow("the client's own word first")
        << front << forwarded("127.0.0.20, 127.0.0.9") << front << forwarded("127.0.0.21,127.0.0.9") << true;
    QTest::newRow("a peer that is not the front")
        << other << forwarded("127.0.0.9") << other << forwarded("127.0.0.10") << true;
    QTest::newRow("the front without a word")
        << front << kFrontProof.trimmed() << front << kFrontProof.trimmed() << true;
    QTest::newRow("a word that is no address")
        << front << forwarded("nobody") << front << forwarded("somebody") << true;
    // Any process of the machine reaches the server from the front's address.
    QTest::newRow("a process at the front's address, without the secret")
        << front << QByteArray("X-Forwarded-For: 127.0.0.9") << front << QByteArray("X-Forwarded-For: 127.0.0.10")
        << true;
    const QByteArray guess = QByteArray(CConfServer::kFrontSecretHeader) + ": " + QByteArray(kFrontSecret.size(), '0') +
                             "\r\nX-Forwarded-For: ";
    QTest::newRow("a process at the front's address, with a guessed secret")
        << front << guess + "127.0.0.9" << front << guess + "127.0.0.10" << true;
    QTest::newRow("the server's own word, sent by a client")
        << other << QByteArray("X-Confserver-Client-Address: 127.0.0.9") << other
        << QByteArray("X-Confserver-Client-Address: 127.0.0.10") << true;
}

// Behind the front every request comes from the front's address: each
// limit that is kept per address counts the client the front names, and
// only the front's word counts, told by its secret. Joins are one such limit.
void TestServerGuards::frontNamesTheClient()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, laterSource);
    QFETCH(QByteArray, laterField);
    QFETCH(bool, sameClient);
    CLimitedServer server(CServerLimits(), "127.0.0.1");
    QVERIFY(server.started);
    server.server.setJoinLimit(1, std::chrono::minutes(1));
    const auto join = [&server](const QByteArray &from, const QByteArray &extra) {
        CRawConnection connection(server.port(), from.constData());
        const QByteArray head = "POST /api/engine/v1/meetings/70002/join HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n" +
                                (extra.isEmpty() ? QByteArray() : extra + "\r\n");
        return connection.send(head + "\r\n{}") ? connection.status(kdtest::kStateWaitMs) : 0;
    };
    QCOMPARE(join(source, field), 200);
    QCOMPARE(join(laterSource, laterField), sameClient ? 429 : 200);
}

void TestServerGuards::frontNamesTheScheme_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("proof");
    QTest::addColumn<QByteArray>("proto");
    QTest::addColumn<QString>("scheme");
    const QByteArray front = "127.0.0.1";
    QTest::newRow("front serving HTTPS") << front << kFrontProof << QByteArray("https") << "https";
    QTest::newRow("front serving HTTP") << front << kFrontProof << QByteArray("http") << "http";
    QTest::newRow("front with another word") << front << kFrontProof << QByteArray("gopher") << "http";
    QTest::newRow("a peer that is not the front")
        << QByteArray("127.0.0.3") << kFrontProof << QByteArray("https") << "http";
    QTest::newRow("a process at the front's address, without the secret")
        << front << QByteArray() << QByteArray("https") << "http";
}

// Behind a front that serves HTTPS the server itself speaks HTTP: the whole
// addresses it hands out name the scheme the client used, or a client that
// takes packages over HTTPS only refuses them.
void TestServerGuards::frontNamesTheScheme()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, proof);
    QFETCH(QByteArray, proto);
    QFETCH(QString, scheme);
    CLimitedServer server(CServerLimits(), "127.0.0.1");
    QVERIFY(server.started);
    server.store.publishUpgrade("9.0.0", "parvela_9.0.0_amd64.deb", "package");
    server.store.setUpgradeUrlAbsolute(true);
    CRawConnection connection(server.port(), source.constData());
    QVERIFY(connection.send("GET /api/rest/v2.0/latestAppVersion?appType=linux HTTP/1.1\r\nHost: front.test:8443\r\n" +
                            proof + "X-Forwarded-Proto: " + proto + "\r\n\r\n"));
    const QByteArray head = connection.head(kdtest::kStateWaitMs);
    QVERIFY2(head.startsWith("HTTP/1.1 200 "), head.constData());
    const QJsonObject offer =
        QJsonDocument::fromJson(connection.read(fieldOf(head, "Content-Length").toInt(), kdtest::kStateWaitMs))
            .object();
    QCOMPARE(offer.value("downloadUrl").toString(), scheme + "://front.test:8443/download/parvela_9.0.0_amd64.deb");
}

void TestServerGuards::packageIsTheFrontsToSend_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("proof");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("frontSends");
    QTest::newRow("through the front") << QByteArray("127.0.0.1") << kFrontProof << false << true;
    QTest::newRow("from a client") << QByteArray("127.0.0.3") << kFrontProof << false << false;
    // Any process of the machine reaches confserver from the front's address.
    QTest::newRow("front's address, no secret") << QByteArray("127.0.0.1") << QByteArray() << false << false;
    // The file's name now reads another file than the checksum was made of.
    QTest::newRow("file replaced since") << QByteArray("127.0.0.1") << kFrontProof << true << false;
}

// Through the front, a download names the package's file for the front to
// send, instead of a copy of it for the front to keep; anything else gets
// the bytes the checksum was made of.
void TestServerGuards::packageIsTheFrontsToSend()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, proof);
    QFETCH(bool, replaced);
    QFETCH(bool, frontSends);
    QTemporaryDir folder;
    // A name of more than letters: the front reads it from the redirect's address.
    const QString path = folder.filePath(QStringLiteral("new parvela #1.deb"));
    const QByteArray bytes = "!<arch>\npackage";
    const auto write = [](const QString &file, const QByteArray &content) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
    };
    QVERIFY(write(path, bytes));
    QString error;
    const auto package = confserver::CUpgradePackage::fromFile(path, &error);
    QVERIFY2(package, qPrintable(error));
    if (replaced) {
        QVERIFY(write(path + ".new", "!<arch>\nanother"));
        QVERIFY(std::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
    }
    CLimitedServer server(CServerLimits(), "127.0.0.1");
    QVERIFY(server.started);
    server.store.publishUpgrade("9.0.0", "parvela_9.0.0_amd64.deb", package);
    CRawConnection connection(server.port(), source.constData());
    QVERIFY(connection.send("GET /download/parvela_9.0.0_amd64.deb HTTP/1.1\r\nHost: x\r\n" + proof + "\r\n"));
    const QByteArray head = connection.head(kdtest::kStateWaitMs);
    QVERIFY2(head.startsWith("HTTP/1.1 200 "), head.constData());
    const QByteArray redirect = fieldOf(head, "X-Accel-Redirect");
    if (frontSends) {
        QCOMPARE(redirect, confserver::CUpgradeRoutes::kFrontFilesPrefix + QUrl::toPercentEncoding(path, "/"));
        QCOMPARE(fieldOf(head, "Content-Length"), QByteArray("0"));
        return;
    }
    QVERIFY2(redirect.isEmpty(), redirect.constData());
    QCOMPARE(connection.read(fieldOf(head, "Content-Length").toInt(), kdtest::kStateWaitMs), bytes);
}

void TestServerGuards::whiteboardIsWhereTheClientCame_data()
{
    QTest::addColumn<QByteArray>("hostField");
    QTest::addColumn<QString>("edge");
    QTest::newRow("a front's name") << QByteArray("Host: conf.example.org:8443\r\n") << "conf.example.org";
    QTest::newRow("an address without a port") << QByteArray("Host: 192.0.2.7\r\n") << "192.0.2.7";
    QTest::newRow("an IPv6 address") << QByteArray("Host: [2001:db8::7]:8443\r\n") << "[2001:db8::7]";
    QTest::newRow("no host") << QByteArray() << "127.0.0.1";
    QTest::newRow("a host that is no name") << QByteArray("Host: a/b?c\r\n") << "127.0.0.1";
}

// The client opens the whiteboard at the edge the token's answer names: the
// host it reached this server at, which from another machine is the front's.
void TestServerGuards::whiteboardIsWhereTheClientCame()
{
    QFETCH(QByteArray, hostField);
    QFETCH(QString, edge);
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    CRawConnection connection(server.port());
    QVERIFY(connection.send("GET /api/rest/v2.0/acsToken?confNumericId=70002&deviceId=1&token=" +
                            server.store.issueToken(1).toLatin1() + " HTTP/1.1\r\n" + hostField + "\r\n"));
    const QByteArray head = connection.head(kdtest::kStateWaitMs);
    QVERIFY2(head.startsWith("HTTP/1.1 200 "), head.constData());
    const QJsonObject reply =
        QJsonDocument::fromJson(connection.read(fieldOf(head, "Content-Length").toInt(), kdtest::kStateWaitMs))
            .object();
    QVERIFY(!reply.value("acsJsonWebToken").toString().isEmpty());
    QCOMPARE(reply.value("internalEdgeIp").toString(), edge);
    QCOMPARE(reply.value("externalEdgeIp").toString(), edge);
}

// An answer's head and body went out apart, and on a connection kept
// alive the body waited for the client's acknowledgement of the head,
// which a client delays by 40 ms and more when it has nothing to send.
void TestServerGuards::keptAliveAnswersComeAtOnce()
{
    CRawConnection connection(quint16(QUrl(m_server->baseUrl()).port()));
    QVERIFY(connection.isConnected());
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(connection.send(kFeaturesRequest));
        const QByteArray head = connection.head(kdtest::kStateWaitMs);
        const int length = fieldOf(head, "Content-Length").toInt();
        QVERIFY2(head.startsWith("HTTP/1.1 200 ") && length > 0, head.constData());
        QCOMPARE(connection.read(length, kdtest::kStateWaitMs).size(), length);
        // The connection's first answer is not held back.
        if (i > 0) {
            fastest = std::min(fastest, clock.elapsed());
        }
    }
    // The fastest of many: a busy machine delays some, not all of them.
    QVERIFY2(fastest < 30, qPrintable(QString::number(fastest)));
}

void TestServerGuards::refusedBodies()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QCOMPARE(rawStatus(head), status);
}

void TestServerGuards::archivesMayBeLarger()
{
    const QString token = login("bob");
    const CReply sent = call("POST", "/api/engine/v1/feedback?token=" + token, QByteArray(20 * 1024 * 1024, 'z'));
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.json().value("size").toInt(), 20 * 1024 * 1024);
}

// Feedback archives live on disk, the newest few within a total size, and
// one address sends only a few without signing in.
void TestServerGuards::feedbackIsKeptWithinLimits()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CServerLimits limits;
    limits.anonymousFeedbacks = 2;
    CLimitedServer limited(limits);
    QVERIFY(limited.started);
    CConfStore &store = limited.store;
    const CConfServer &server = limited.server;
    store.setFeedbackFolder(folder.path());
    store.setFeedbackLimits(3, 2 * 1024 * 1024 + 512 * 1024);
    const QString token = store.issueToken(2);
    QList<QByteArray> archives;
    for (int i = 0; i < 5; ++i) {
        archives << QByteArray(i < 2 ? 1000 : 1024 * 1024, char('a' + i));
        QCOMPARE(
            m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback?token=" + token, archives.last()).status,
            200);
    }
    // Three at most, and of those only as many as fit 2.5 MiB.
    const std::vector<confserver::CFeedbackRecord> kept = store.feedbacks();
    QCOMPARE(int(kept.size()), 2);
    QCOMPARE(kept.at(0).archive, archives.at(3));
    QCOMPARE(kept.at(1).archive, archives.at(4));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 4);
    QCOMPARE(store.feedbackCount(), 5);

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback", "anonymous").status, 200);
    }
    const CReply refused = m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback", "anonymous");
    QCOMPARE(refused.status, 429);
    QCOMPARE(m_client.call(server.baseUrl(), "POST", "/api/engine/v1/feedback?token=" + token, "signed").status, 200);
}

void TestServerGuards::tokenIsOneTheFrontReadsToo_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::newRow("once") << "token=%1" << 200;
    QTest::newRow("another one first") << "token=decoy&token=%1" << 401;
    QTest::newRow("another one after") << "token=%1&token=decoy" << 401;
    QTest::newRow("another case first") << "TOKEN=decoy&token=%1" << 401;
    QTest::newRow("another case after") << "token=%1&Token=decoy" << 401;
    QTest::newRow("another case alone") << "TOKEN=%1" << 401;
}

// The front counts a member's shares by the token it reads in the query,
// in any case and the first of several; a token this server read otherwise
// (the second, the exact name among others) let one member be many there.
void TestServerGuards::tokenIsOneTheFrontReadsToo()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    CLimitedServer limited{CServerLimits()};
    QVERIFY(limited.started);
    const QString token = limited.store.issueToken(2);
    const QString path = "/api/rest/v2.0/users?" + query.arg(token);
    QCOMPARE(m_client.call(limited.server.baseUrl(), "GET", path).status, status);
}

// The folder's limits count what it holds: the uploads an earlier run left
// there count among those kept, and for the addresses that sent them.
void TestServerGuards::feedbackLimitsCountEarlierRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CServerLimits limits;
    limits.anonymousFeedbacks = 2;
    const QByteArray archive(1024 * 1024, 'f');
    // A run of the server on the folder: what it answers to anonymous
    // uploads, then to a signed-in one.
    const auto run = [&](const QByteArray &anonymousArchive, int anonymous, int signedIn) {
        CConfStore store;
        QList<int> statuses;
        if (!store.loadSeed(kSeed)) {
            return statuses;
        }
        store.setFeedbackLimits(10, 2 * archive.size() + archive.size() / 2);
        store.setFeedbackFolder(folder.path());
        CConfServer server(store);
        server.setLimits(limits);
        if (!server.start()) {
            return statuses;
        }
        const QString path = "/api/engine/v1/feedback";
        for (int i = 0; i < anonymous; ++i) {
            statuses << m_client.call(server.baseUrl(), "POST", path, anonymousArchive).status;
        }
        for (int i = 0; i < signedIn; ++i) {
            statuses << m_client.call(server.baseUrl(), "POST", path + "?token=" + store.issueToken(2), archive).status;
        }
        return statuses;
    };
    QCOMPARE(run(archive, 2, 0), (QList<int>{200, 200}));
    // This address sent its share within the window, if in the run before.
    // (A small body: a refused one is not read, and the client would see
    // its connection end before the answer.)
    QCOMPARE(run("logs", 1, 1), (QList<int>{429, 200}));
    // The newest uploads that fit 2.5 MiB stay: the first run's first went.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"feedback-2.json", "feedback-2.zip", "feedback-3.json", "feedback-3.zip"}));
}

// Each large body is held in memory while it is handled: only a few are
// read at once, from one address and in all. Beyond them a request is
// refused from its head, and once a body has been handled another is read.
void TestServerGuards::largeBodiesAreFewAtOnce()
{
    CServerLimits limits;
    limits.largeBodiesPerAddress = 2;
    limits.largeBodies = 3;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QByteArray archive(2 * 1024 * 1024, 'a');
    const QByteArray head = "POST /api/engine/v1/feedback?token=" + server.store.issueToken(2).toLatin1() +
                            " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(archive.size()) +
                            "\r\n\r\n";
    std::vector<std::unique_ptr<CRawConnection>> uploads;
    // Sends the heads of uploads from one address each, in this order, and
    // waits until one of them is refused; the others wait for their bodies.
    const auto refusedOf = [&](const std::vector<const char *> &sources, int *refused) {
        const size_t first = uploads.size();
        for (const char *source : sources) {
            uploads.push_back(std::make_unique<CRawConnection>(port, source));
            uploads.back()->send(head);
        }
        int status = 0;
        const auto oneAnswered = [&] {
            for (size_t i = first; i < uploads.size() && status == 0; ++i) {
                status = uploads[i]->status(10);
                *refused = int(i);
            }
            return status != 0;
        };
        return kdtest::waitForState(oneAnswered, kdtest::kStateWaitMs) ? status : 0;
    };
    // The heads race each other to the server: whichever comes last finds the others' places taken.
    int refused = -1;
    QCOMPARE(refusedOf({"127.0.0.3", "127.0.0.3", "127.0.0.3"}, &refused), 429);
    QCOMPARE(refusedOf({"127.0.0.4", "127.0.0.5"}, &refused), 503);

    const int waiting = refused == 3 ? 4 : 3;
    QVERIFY(uploads.at(size_t(waiting))->send(archive));
    QCOMPARE(uploads.at(size_t(waiting))->status(kdtest::kStateWaitMs), 200);
    const auto uploaded = [&] {
        CRawConnection again(port, "127.0.0.6");
        return again.send(head) && again.send(archive) && again.status(kdtest::kStateWaitMs) == 200;
    };
    QVERIFY(kdtest::waitForState(uploaded, kdtest::kStateWaitMs));
}

// Large bodies sent without a sign-in, from a few addresses, take only
// their own few places: a signed-in user's upload still finds one.
void TestServerGuards::anonymousBodiesLeavePlacesToSignedIn()
{
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QByteArray anonymous = "POST /api/engine/v1/feedback HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n";
    std::vector<std::unique_ptr<CRawConnection>> waiting;
    for (const char *source : {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"}) {
        waiting.push_back(std::make_unique<CRawConnection>(port, source));
        QVERIFY(waiting.back()->send(anonymous));
    }
    // The heads race each other: whichever come last find the places for
    // anonymous bodies taken. The others wait for their bodies until their
    // time is up (400).
    std::vector<int> statuses(waiting.size(), 0);
    const auto twoRefused = [&] {
        for (size_t i = 0; i < waiting.size(); ++i) {
            statuses[i] = statuses[i] != 0 ? statuses[i] : waiting[i]->status(10);
        }
        return std::count(statuses.begin(), statuses.end(), 503) == 2;
    };
    QVERIFY(kdtest::waitForState(twoRefused, kdtest::kStateWaitMs));

    const QByteArray archive(2 * 1024 * 1024, 'a');
    CRawConnection upload(port, "127.0.0.5");
    QVERIFY(upload.send("POST /api/engine/v1/feedback?token=" + server.store.issueToken(2).toLatin1() +
                        " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(archive.size()) + "\r\n\r\n"));
    QVERIFY(upload.send(archive));
    QCOMPARE(upload.status(kdtest::kStateWaitMs), 200);
}

// A large body holds its place only while its bytes come at a fair pace:
// bodies sent a byte at a time, signed in or not, let go of theirs.
void TestServerGuards::slowBodiesLeaveTheirPlaces()
{
    CServerLimits limits;
    limits.transferSlack = std::chrono::milliseconds(200);
    limits.minTransferRate = 64 * 1024;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QByteArray head = "POST /api/engine/v1/feedback?token=" + server.store.issueToken(2).toLatin1() +
                            " HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n";
    CTrickles slow(port, {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"}, head, CTrickles::Way::SendBody);
    QVERIFY(slow.wereSent());
    const QByteArray archive(2 * 1024 * 1024, 'a');
    const auto uploaded = [&] {
        CRawConnection upload(port, "127.0.0.5");
        return upload.send(head) && upload.send(archive) && upload.status(kdtest::kStateWaitMs) == 200;
    };
    QVERIFY(kdtest::waitForState(uploaded, kdtest::kStateWaitMs));
}

void TestServerGuards::jsonBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorCode");
    // Of a repeated key the last counts, and nothing of the others stays behind.
    QTest::newRow("repeated key") << QByteArray(R"({"account":"mallory","account":"alice","password":"Alice2026!"})")
                                  << 0;
    QTest::newRow("deep nesting") << QByteArray(4096, '[') << 1020;
    QTest::newRow("nesting inside an object") << QByteArray(R"({"account":"alice","password":"Alice2026!","x":)") +
                                                     QByteArray(1000, '[') + QByteArray(1000, ']') + "}"
                                              << 1020;
    QTest::newRow("broken UTF-8") << QByteArray("{\"account\":\"\xff\xfe\",\"password\":\"x\"}") << 1020;
    QTest::newRow("number too large") << QByteArray(R"({"account":"alice","password":1e400})") << 1020;
    QTest::newRow("not an object") << QByteArray(R"(["alice","Alice2026!"])") << 1020;
    // Every array and object costs a hundred bytes and more however short
    // its text: a body has 16 and one for every 64 bytes of it.
    const QByteArray signIn = R"({"account":"alice","password":"Alice2026!","x":)";
    QTest::newRow("a few arrays") << signIn + "[" + QByteArray("[],").repeated(9) + "[]]}" << 0;
    QTest::newRow("arrays beyond their share") << signIn + "[" + QByteArray("[],").repeated(1000) + "[]]}" << 1020;
    // A member that does not come last moves those after it.
    QByteArray members;
    for (int i = 300; i > 0; --i) {
        members += ",\"" + QByteArray::number(i) + "\":0";
    }
    QTest::newRow("an object of many members")
        << R"({"account":"alice","password":"Alice2026!")" + members + "}" << 1020;
}

void TestServerGuards::jsonBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);
    QCOMPARE(call("POST", "/api/engine/v1/login", body).errorCode(), errorCode);
}

// The sanitizer's allocator keeps memory of its own beside every block.
#if defined(__SANITIZE_ADDRESS__)
#define KD_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KD_ADDRESS_SANITIZER
#endif
#endif

namespace {

// The peak of this process's resident memory since it was last set back
// (setBackPeakMemory()), in kilobytes; -1 when the system does not tell.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QRegularExpression peak(QStringLiteral("^VmHWM:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = peak.match(QString::fromLatin1(status.readAll()));
    return found.hasMatch() ? found.captured(1).toLongLong() : -1;
}

bool setBackPeakMemory()
{
    QFile references(QStringLiteral("/proc/self/clear_refs"));
    return references.open(QIODevice::WriteOnly) && references.write("5") == 1;
}

} // namespace

void TestServerGuards::jsonBodiesCostASmallMultiple_data()
{
    QTest::addColumn<QByteArray>("item");
    // The size of the largest body a route takes (a stroke's), of the
    // densest items of each kind.
    QTest::newRow("numbers") << QByteArray("0,");
    QTest::newRow("texts") << QByteArray("\"\",");
    QTest::newRow("empty arrays") << QByteArray("[],");
    QTest::newRow("arrays in arrays") << QByteArray(60, '[') + QByteArray(60, ']') + ',';
    QTest::newRow("objects") << QByteArray("{},");
}

// A body, read or refused, never costs more than a small multiple of its
// size: read into the parser's own document first and then into Qt's, it
// cost 30 to 80 times, and a nesting too deep was read to the end.
void TestServerGuards::jsonBodiesCostASmallMultiple()
{
    QFETCH(QByteArray, item);
    constexpr int kBodyBytes = 512 * 1024;
    const QByteArray body = "[" + item.repeated(kBodyBytes / item.size()) + "0]";
#ifdef KD_ADDRESS_SANITIZER
    QSKIP("the sanitizer keeps memory of its own beside every block");
#endif
    if (!setBackPeakMemory() || peakResidentKb() < 0) {
        QSKIP("the system does not tell this process's peak memory");
    }
    const qint64 before = peakResidentKb();
    {
        QJsonValue value;
        confserver::CJsonBody::parse(body, &value);
    }
    const double multiple = double(peakResidentKb() - before) * 1024 / body.size();
    QVERIFY2(multiple < 24, qPrintable(QStringLiteral("%1 times the body").arg(multiple, 0, 'f', 1)));
}

// The largest meeting the client writes, with as many invited members as
// a meeting holds and the longest description, is taken whole.
void TestServerGuards::largestMeetingIsTaken()
{
    m_store.addGeneratedUsers(CConfStore::kParticipantsPerMeeting);
    const QString token = login("alice");
    QJsonArray invited;
    for (const QJsonValue &user : call("GET", "/api/rest/v2.0/users?token=" + token).array()) {
        if (invited.size() < CConfStore::kParticipantsPerMeeting) {
            invited.append(user.toObject().value("id").toInt());
        }
    }
    QCOMPARE(invited.size(), CConfStore::kParticipantsPerMeeting);
    const QJsonObject meeting{{"name", QString(128, QChar(0x4f1a))},
                              {"startTime", double(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)},
                              {"duration", 3600.0 * 1000},
                              {"confPassword", QString(32, '7')},
                              {"remarks", QString(2000, QChar(0x8bae))},
                              {"userIds", invited}};
    // Indented, as the client writes it.
    const QByteArray body = QJsonDocument(meeting).toJson();
    const CReply added = call("POST", "/api/rest/v2.0/meetings?token=" + token, body);
    QVERIFY2(added.status == 200, qPrintable(QStringLiteral("%1 for %2 bytes").arg(added.status).arg(body.size())));
    QJsonObject edited = meeting;
    edited["id"] = added.json().value("id");
    edited["numericId"] = added.json().value("numericId");
    const CReply put =
        call("PUT", "/api/rest/v2.0/meetings/" + QString::number(edited.value("id").toInt()) + "?token=" + token,
             QJsonDocument(edited).toJson());
    QCOMPARE(put.status, 200);
}

void TestServerGuards::pictures_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("huge picture, no token") << false << pngHeaderOnly(20000, 20000) << 1010;
    QTest::newRow("huge picture, signed in") << true << pngHeaderOnly(20000, 20000) << 1020;
    QTest::newRow("one side too long") << true << pngHeaderOnly(4097, 16) << 1020;
    QTest::newRow("largest allowed") << true << picture(QSize(4096, 8), "PNG") << 0;
    QTest::newRow("ordinary picture") << true << picture(QSize(200, 120), "PNG") << 0;
    QTest::newRow("JPEG") << true << picture(QSize(200, 120), "JPEG") << 0;
    QTest::newRow("another format") << true << picture(QSize(200, 120), "BMP") << 1020;
    // Texts (and profiles) are not what the avatar shows: they are passed
    // over, not inflated, and the picture is taken.
    QTest::newRow("PNG of compressed texts") << true << kdtest::pngWithTexts(4, 1024 * 1024) << 0;
    // Each chunk and each scan is work for the decoder: a picture of more
    // than any needs is refused before it is decoded.
    const int chunks = CPictureStructure::kMaxPngChunks - 3; // besides its header, data and end
    QTest::newRow("PNG of as many chunks as allowed") << true << kdtest::pngWithChunks(chunks, "tEXt", "a\0b") << 0;
    QTest::newRow("PNG of one chunk more") << true << kdtest::pngWithChunks(chunks + 1, "tEXt", "a\0b") << 1020;
    QTest::newRow("JPEG of as many scans as allowed")
        << true << kdtest::jpegOfScans(CPictureStructure::kMaxJpegScans) << 0;
    QTest::newRow("JPEG of one scan more") << true << kdtest::jpegOfScans(CPictureStructure::kMaxJpegScans + 1) << 1020;
    // Of the largest size, each scan decodes a quarter of a million blocks.
    const int largestScans = int(CPictureStructure::kMaxJpegBlocks / (512 * 512));
    QTest::newRow("large JPEG of as many scans as allowed") << true << kdtest::jpegOfScans(largestScans, 4096) << 0;
    QTest::newRow("large JPEG of one scan more") << true << kdtest::jpegOfScans(largestScans + 1, 4096) << 1020;
    // The rows of every kind and depth, and of every pass of an interlaced
    // picture, are what its image data holds; not a byte more.
    QTest::newRow("PNG of 1 bit") << true << picture(QSize(37, 23), "PNG", QImage::Format_Mono) << 0;
    QTest::newRow("PNG of a palette") << true << picture(QSize(37, 23), "PNG", QImage::Format_Indexed8) << 0;
    QTest::newRow("PNG of 16-bit grey") << true << picture(QSize(37, 23), "PNG", QImage::Format_Grayscale16) << 0;
    QTest::newRow("PNG of 16-bit colour and alpha")
        << true << picture(QSize(37, 23), "PNG", QImage::Format_RGBA64) << 0;
    QTest::newRow("interlaced PNG") << true << kdtest::pngWithZerosPastRows(13, 0, true) << 0;
    QTest::newRow("PNG of a byte past its rows") << true << kdtest::pngWithZerosPastRows(13, 1) << 1020;
    QTest::newRow("interlaced PNG of a byte past its rows")
        << true << kdtest::pngWithZerosPastRows(13, 1, true) << 1020;
    // A document that draws a file of the server's: the avatar would hand
    // that file to anybody.
    const QString secret = m_serverFiles.filePath("secret.png");
    QImage shown(32, 32, QImage::Format_RGB32);
    shown.fill(Qt::red);
    shown.save(secret);
    QTest::newRow("SVG showing a server file")
        << true
        << QString(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                   R"(width="96" height="96"><image width="96" height="96" xlink:href="%1"/></svg>)")
               .arg(secret)
               .toUtf8()
        << 1020;
}

void TestServerGuards::pictures()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, picture);
    QFETCH(int, errorCode);
    const QString token = signedIn ? login("alice") : QStringLiteral("0123456789abcdef");
    const QByteArray before = call("GET", "/userFiles/avatar/1.jpg").body;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, picture).errorCode(), errorCode);
    // Refusals cost nothing: the picture is not decoded.
    if (errorCode) {
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
    const QImage after = QImage::fromData(call("GET", "/userFiles/avatar/1.jpg").body, "JPEG");
    QVERIFY(!after.isNull());
    QCOMPARE(after == QImage::fromData(before, "JPEG"), errorCode != 0);
}

// Gigabytes of compressed zeros after the last row: inflated, they would
// hold the decode, and every other account's, for seconds.
void TestServerGuards::dataPastTheRowsIsNotInflated()
{
    const QString token = login("alice");
    const QByteArray picture = kdtest::pngWithZerosPastRows(1024, qint64(4) << 30);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, picture).errorCode(), 1020);
    // Far less than inflating them takes, on a loaded machine too.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestServerGuards::oneUsersPicturesHoldNoOthers_data()
{
    QTest::addColumn<qint64>("alicesBytes");
    QTest::newRow("a small picture of hers decoding") << qint64(0);
    // One that takes all the memory it may, for seconds.
    QTest::newRow("the largest picture of hers decoding") << std::numeric_limits<qint64>::max();
}

// One user's pictures are decoded one after the other; another user's go
// by them, not behind them.
void TestServerGuards::oneUsersPicturesHoldNoOthers()
{
    QFETCH(qint64, alicesBytes);
    const QString alice = login("alice");
    const QString bob = login("bob");
    const QByteArray small = picture(QSize(8, 8), "PNG");
    CDecodeTurns &turns = CAvatarImage::decodeTurns();
    // Alice's turn is taken: her pictures wait for it.
    std::optional<CDecodeTurns::CTurn> alicesTurn(turns.take(1, alicesBytes));
    QNetworkAccessManager manager;
    std::vector<std::unique_ptr<QNetworkReply>> alices;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(QUrl(m_server->baseUrl() + "/api/engine/v1/avatar?token=" + alice));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
        alices.emplace_back(manager.post(request, small));
    }
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 2, kdtest::kStateWaitMs);
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + bob, small).status, 200);
    for (const auto &reply : alices) {
        QVERIFY(!reply->isFinished());
    }
    alicesTurn.reset();
    for (const auto &reply : alices) {
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kdtest::kStateWaitMs);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
}

void TestServerGuards::avatarsAreKeptAtTheClientsSize_data()
{
    QTest::addColumn<QSize>("uploaded");
    QTest::addColumn<int>("keptSide");
    QTest::newRow("a large square") << QSize(2048, 2048) << CAvatarImage::kAvatarSide;
    QTest::newRow("a wide photo") << QSize(1200, 800) << CAvatarImage::kAvatarSide;
    QTest::newRow("the client's at scale 2") << QSize(400, 400) << 400;
    QTest::newRow("the client's at scale 1") << QSize(200, 200) << 200;
    QTest::newRow("a small tall one") << QSize(120, 300) << 120;
}

// Every viewer downloads the avatar: it is kept no larger than the client
// shows it, as the middle square of the upload, whole.
void TestServerGuards::avatarsAreKeptAtTheClientsSize()
{
    QFETCH(QSize, uploaded);
    QFETCH(int, keptSide);
    // Green beside the middle square, which is four squares of their own
    // colours.
    QImage upload(uploaded, QImage::Format_RGB32);
    upload.fill(Qt::green);
    const int side = qMin(uploaded.width(), uploaded.height());
    const QRect square((uploaded.width() - side) / 2, (uploaded.height() - side) / 2, side, side);
    const QColor quarters[] = {Qt::red, Qt::blue, Qt::yellow, Qt::white};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QPoint corner(square.left() + quarter % 2 * side / 2, square.top() + quarter / 2 * side / 2);
        for (int y = corner.y(); y < corner.y() + side / 2; ++y) {
            for (int x = corner.x(); x < corner.x() + side / 2; ++x) {
                upload.setPixelColor(x, y, quarters[quarter]);
            }
        }
    }
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(upload.save(&buffer, "PNG"));
    const QString token = login("alice");
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, body).status, 200);

    const QImage kept = QImage::fromData(call("GET", "/userFiles/avatar/1.jpg").body, "JPEG");
    QCOMPARE(kept.size(), QSize(keptSide, keptSide));
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Away from the edges, where the scaling blends the colours.
        const QPoint inside(keptSide / 8 + quarter % 2 * keptSide / 2, keptSide / 8 + quarter / 2 * keptSide / 2);
        for (const QPoint at : {inside, inside + QPoint(keptSide / 4, keptSide / 4)}) {
            const QColor got = kept.pixelColor(at);
            const QColor want = quarters[quarter];
            QVERIFY2(qAbs(got.red() - want.red()) < 30 && qAbs(got.green() - want.green()) < 30 &&
                         qAbs(got.blue() - want.blue()) < 30,
                     qPrintable(QString("quarter %1 at %2,%3").arg(quarter).arg(at.x()).arg(at.y())));
        }
    }
}

void TestServerGuards::meetingPeopleOnlyForMembers_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("peopleError");
    // What is only for those in the meeting: the board, and the engine's list of a protected meeting.
    QTest::addColumn<int>("inMeetingError");
    QTest::newRow("organiser") << "alice"
                               << "70001" << 0 << 0;
    QTest::newRow("invited") << "bob"
                             << "70001" << 0 << 0;
    QTest::newRow("not invited") << "carl"
                                 << "70001" << 1040 << 1040;
    QTest::newRow("not invited, joined with the password") << "carl+join"
                                                           << "70001" << 0 << 0;
    QTest::newRow("not invited, open meeting") << "carl"
                                               << "70002" << 1040 << 1040;
    // Who is there may be seen before joining; the board is for those in it.
    QTest::newRow("invited, not joined yet") << "carl"
                                             << "70003" << 0 << 1040;
}

void TestServerGuards::meetingPeopleOnlyForMembers()
{
    QFETCH(QString, who);
    QFETCH(QString, number);
    QFETCH(int, peopleError);
    QFETCH(int, inMeetingError);
    const QString token = login(who.section('+', 0, 0));
    QVERIFY(!token.isEmpty());
    if (who.endsWith("+join")) {
        const QJsonObject body{{"displayName", "Carl"}, {"password", "4711"}};
        QCOMPARE(
            call("POST", "/api/engine/v1/meetings/" + number + "/join?token=" + token, QJsonDocument(body).toJson())
                .errorCode(),
            0);
    }
    QCOMPARE(call("GET", "/api/rest/v2.0/meetings/" + number + "/simpleparticipants?token=" + token).errorCode(),
             peopleError);
    QCOMPARE(call("GET", "/api/engine/v1/meetings/" + number + "/participants?token=" + token).errorCode(),
             number == "70002" ? 0 : inMeetingError);
    QCOMPARE(
        call("GET", "/api/rest/v2.0/acsToken?token=" + token + "&confNumericId=" + number + "&deviceId=1").errorCode(),
        inMeetingError);
}

void TestServerGuards::passwordGuessesAreLimited()
{
    // A window the five requests below fit in on a loaded machine, short
    // enough to be waited out at the end.
    m_server->setPasswordAttemptLimit(10, 3, std::chrono::milliseconds(8000));
    const auto guess = [this](const char *route, const char *password) {
        return call("POST", QStringLiteral("/api/engine/v1/meetings/70001/%1").arg(route),
                    QJsonDocument(QJsonObject{{"password", password}}).toJson());
    };
    QCOMPARE(guess("password", "0000").errorCode(), 6601);
    QCOMPARE(guess("join", "0001").errorCode(), 6601);
    QCOMPARE(guess("password", "4711").errorCode(), 0); // a right password is not a failure
    QCOMPARE(guess("password", "0002").errorCode(), 6601);
    // Used up: even the right password waits, on both routes, and is told
    // for how many seconds at most.
    const CReply refused = guess("password", "4711");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    const int retryAfter = refused.json().value("retryAfter").toInt();
    QVERIFY2(retryAfter >= 1 && retryAfter <= 8, qPrintable(QString::number(retryAfter)));
    QCOMPARE(guess("join", "4711").status, 429);
    // Another meeting is counted apart.
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(guess("password", "4711").errorCode(), 0, kdtest::kStateWaitMs);
}

// A meeting's password is guessed from many clients at once: all their
// wrong guesses are counted for the meeting, however its number is written;
// those the meeting belongs to are neither counted nor held back.
void TestServerGuards::meetingPasswordGuessesAreLimitedInAll()
{
    m_server->setPasswordAttemptLimit(6, 3, std::chrono::minutes(1));
    const auto guess = [this](const char *source, const QString &number, const char *password) {
        return statusFrom(source, "POST", "/api/engine/v1/meetings/" + number + "/password",
                          QJsonDocument(QJsonObject{{"password", password}}).toJson());
    };
    QCOMPARE(guess("127.0.0.1", "70001", "0000"), 400);
    QCOMPARE(guess("127.0.0.1", "070001", "0001"), 400);
    QCOMPARE(guess("127.0.0.1", "000070001", "0002"), 400);
    QCOMPARE(guess("127.0.0.1", "0070001", "4711"), 429);
    QCOMPARE(guess("127.0.0.2", "70001", "0003"), 400);
    QCOMPARE(guess("127.0.0.3", "70001", "0004"), 400);
    QCOMPARE(guess("127.0.0.4", "70001", "0005"), 400);
    QCOMPARE(guess("127.0.0.5", "70001", "4711"), 429);
    QCOMPARE(statusFrom("127.0.0.5", "POST", "/api/engine/v1/meetings/70001/join", R"({"password": "4711"})"), 429);
    QCOMPARE(guess("127.0.0.5", "70002", ""), 200);

    // Its organiser and invited members get in with the password all the same.
    const QByteArray right = R"({"password": "4711"})";
    for (const int member : {1, 2}) {
        const QString token = m_store.issueToken(member);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70001/password?token=" + token, right).status, 200);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/070001/join?token=" + token, right).errorCode(), 0);
    }
    // Signed in to an account the meeting does not belong to, a guesser is one.
    const QString carl = m_store.issueToken(5);
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70001/password?token=" + carl, right).status, 429);
}

// Wrong passwords at sign-in are counted for the account, whatever name it
// is given by, and for the client; a client over either waits, even with the
// right password, and then signs in.
void TestServerGuards::signInGuessesAreLimited()
{
    m_server->setSignInAttemptLimit(3, 5, std::chrono::minutes(1));
    const auto signIn = [this](const char *account, const char *password) {
        return call("POST", "/api/engine/v1/login",
                    QJsonDocument(QJsonObject{{"account", account}, {"password", password}}).toJson());
    };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(signIn("alice", "Alice2025!").errorCode(), 2000);
    }
    const CReply refused = signIn("alice", "Alice2026!");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    QVERIFY(refused.json().value("token").toString().isEmpty());
    QCOMPARE(signIn("alice@example.org", "Alice2026!").errorCode(), 6609);
    // Another account from the same client is not held back by hers...
    QCOMPARE(signIn("bob", "Bob2026!").errorCode(), 0);
    QCOMPARE(signIn("bob", "Bob2025!").errorCode(), 2000);
    QCOMPARE(signIn("carl", "Carl2025!").errorCode(), 2000);
    // ...until the client has guessed wrong too often.
    QCOMPARE(signIn("carl", "Carl2026!").errorCode(), 6609);
    CRawConnection other(quint16(QUrl(m_server->baseUrl()).port()), "127.0.0.2");
    const QByteArray carl = R"({"account": "carl", "password": "Carl2026!"})";
    QVERIFY(other.send("POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       QByteArray::number(carl.size()) + "\r\n\r\n" + carl));
    QCOMPARE(other.status(10000), 200);
    // The wait is over once the failures are older than the window.
    m_server->setSignInAttemptLimit(3, 5, std::chrono::milliseconds(200));
    QTRY_COMPARE_WITH_TIMEOUT(signIn("alice", "Alice2026!").errorCode(), 0, kdtest::kStateWaitMs);
}

// A SIP account's password is guessed as a sign-in's is: wrong ones are
// counted for the SIP account and for the client, whose wrong sign-ins
// count as well.
void TestServerGuards::sipGuessesAreLimited()
{
    m_server->setSignInAttemptLimit(3, 5, std::chrono::minutes(1));
    const auto registerSip = [this](const char *source, const char *username, const char *password) {
        return statusFrom(source, "POST", "/api/engine/v1/sip/register",
                          QJsonDocument(QJsonObject{{"username", username}, {"password", password}}).toJson());
    };
    for (const char *source : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
        QCOMPARE(registerSip(source, "6001", "wrong"), 401);
    }
    QCOMPARE(registerSip("127.0.0.4", "6001", "s1"), 429);
    QVERIFY(!m_store.isSipRegistered("6001"));
    QCOMPARE(registerSip("127.0.0.1", "6002", "s2"), 200);

    QCOMPARE(registerSip("127.0.0.5", "6002", "wrong"), 401);
    QCOMPARE(registerSip("127.0.0.5", "no such name", "wrong"), 401);
    const QByteArray wrongSignIn = R"({"account": "carl", "password": "Carl2025!"})";
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(statusFrom("127.0.0.5", "POST", "/api/engine/v1/login", wrongSignIn), 401);
    }
    QCOMPARE(registerSip("127.0.0.5", "6002", "s2"), 429);
}

void TestServerGuards::fullGuessTablesLetOthersIn_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("flood"); // a body; %1: a number of the flood's own
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("each");         // requests from each address
    QTest::addColumn<QByteArray>("right"); // a member's request
    QTest::newRow("sign-ins naming accounts that do not exist")
        << "/api/engine/v1/login"
        << R"({"account": "ghost%1", "password": "x"})" << 4 << 30
        << QByteArray(R"({"account": "alice", "password": "Alice2026!"})");
    QTest::newRow("SIP registrations naming accounts that do not exist")
        << "/api/engine/v1/sip/register"
        << R"({"username": "ghost%1", "password": "x"})" << 4 << 30
        << QByteArray(R"({"username": "6001", "password": "s1"})");
    QTest::newRow("guest joins from many addresses") << "/api/engine/v1/meetings/70002/join"
                                                     << "{}" << 60 << 1 << QByteArray("{}");
}

// Strangers who fill a table of guesses (or joins) with keys of their own
// do not hold back anybody else: a member's right password, from an
// address that has not been guessing, is let in.
void TestServerGuards::fullGuessTablesLetOthersIn()
{
    QFETCH(QString, route);
    QFETCH(QString, flood);
    QFETCH(int, addresses);
    QFETCH(int, each);
    QFETCH(QByteArray, right);
    CServerLimits limits;
    limits.limiterKeys = 40;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    for (int address = 0; address < addresses; ++address) {
        const QByteArray source = "127.0.3." + QByteArray::number(address + 1);
        for (int i = 0; i < each; ++i) {
            const QByteArray body = flood.arg(address * each + i).toUtf8();
            QVERIFY(statusAt(server.port(), source, "POST", route, body) > 0);
        }
    }
    QCOMPARE(statusAt(server.port(), "127.0.4.1", "POST", route, right), 200);
}

void TestServerGuards::storedTextsAreBounded_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path"); // %1: a token of alice's
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field"); // named by the refusal; empty: taken

    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const auto meeting = [later](const char *field, int length) {
        QJsonObject body{{"name", "Planned"}, {"startTime", double(later)}, {"duration", 1800000}};
        body[field] = QString(length, QChar(0x00e9));
        return QJsonDocument(body).toJson();
    };
    const QString meetings = "/api/rest/v2.0/meetings?token=%1";
    QTest::newRow("description at its longest")
        << QByteArray("POST") << meetings << meeting("remarks", 2000) << QString();
    QTest::newRow("description") << QByteArray("POST") << meetings << meeting("remarks", 2001) << "The description";
    // A body beyond the route's is refused from its head (refusedBodies).
    QTest::newRow("description of an edit")
        << QByteArray("PUT") << "/api/rest/v2.0/meetings/2?token=%1" << meeting("remarks", 2001) << "The description";
    QTest::newRow("meeting password at its longest")
        << QByteArray("POST") << meetings << meeting("confPassword", 32) << QString();
    QTest::newRow("meeting password") << QByteArray("POST") << meetings << meeting("confPassword", 33)
                                      << "The meeting password";
    QTest::newRow("meeting name") << QByteArray("POST") << meetings << meeting("name", 129) << "The meeting name";
    QTest::newRow("display name") << QByteArray("PUT") << "/api/engine/v1/user/displayName?token=%1"
                                  << QJsonDocument(QJsonObject{{"displayName", QString(129, 'd')}}).toJson()
                                  << "The display name";
    const QString feedback = "/api/engine/v1/feedback?token=%1&contact=%2&description=%3";
    QTest::newRow("feedback description") << QByteArray("POST") << feedback.arg("%1", "a@b.example", QString(1001, 'f'))
                                          << QByteArray("PK") << "The description";
    QTest::newRow("feedback contact") << QByteArray("POST") << feedback.arg("%1", QString(257, 'c'), "broken")
                                      << QByteArray("PK") << "The contact";
    const auto ring = [](int length) {
        return QJsonDocument(QJsonObject{{"account", "bob"}, {"from", QString(length, 'r')}, {"number", "70002"}})
            .toJson();
    };
    QTest::newRow("ringing caller at its longest")
        << QByteArray("POST") << "/api/engine/v1/ring" << ring(128) << QString();
    QTest::newRow("ringing caller") << QByteArray("POST") << "/api/engine/v1/ring" << ring(129) << "from";
}

// Every text the server keeps, and hands out again, has a longest length;
// a longer one is refused by its name, and nothing of it is kept.
void TestServerGuards::storedTextsAreBounded()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    const QString token = m_store.issueToken(1);
    const QJsonArray before = call("GET", "/api/rest/v2.0/meetings?token=" + token).array();
    const CReply reply = call(verb, path.arg(token), body);
    if (field.isEmpty()) {
        QCOMPARE(reply.errorCode(), 0);
        return;
    }
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.errorCode(), 1021);
    const QString info = reply.json().value("errorInfo").toString();
    QVERIFY2(info.startsWith(field), qPrintable(info));
    QCOMPARE(call("GET", "/api/rest/v2.0/meetings?token=" + token).array(), before);
}

// However many join, a meeting lists a bounded number; a signed-in user who
// joins again from the same device takes the place of the earlier join.
void TestServerGuards::meetingPeopleAreBounded()
{
    const QString alice = m_store.issueToken(1);
    const QByteArray device = R"({"deviceId": "7"})";
    const CResult first = m_store.joinMeeting(alice, "70002", device);
    QVERIFY(!first.isError());
    // Hers, and guests up to the limit.
    for (int i = 1; i < CConfStore::kParticipantsPerMeeting; ++i) {
        QVERIFY(!m_store.joinMeeting(QString(), "70002", R"({"displayName": "Guest"})").isError());
    }
    const CResult full = m_store.joinMeeting(QString(), "70002", "{}");
    QCOMPARE(full.errorCode, 4104);
    const CResult again = m_store.joinMeeting(alice, "70002", device);
    QCOMPARE(again.errorCode, 0);
    QCOMPARE(again.value.toObject().value("participants").toArray().size(), CConfStore::kParticipantsPerMeeting - 1);
    QCOMPARE(m_store.peopleIn("70002").value.toArray().size(), CConfStore::kParticipantsPerMeeting);
    // The earlier join is gone with its place.
    const QJsonObject earlier{{"participantId", first.value.toObject().value("participantId")}};
    QCOMPARE(m_store.leaveMeeting("70002", QJsonDocument(earlier).toJson()).errorCode, 1020);
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join", "{}");
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.errorCode(), 4104);
}

// Joins cost the server a list entry each and need no account: one client
// may ask for only so many within a while; others are not held back.
void TestServerGuards::joinsPerAddressAreLimited()
{
    m_server->setJoinLimit(3, std::chrono::minutes(1));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    }
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join", "{}");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
    QVERIFY(refused.json().value("errorInfo").toString().contains("join"));
    const int retryAfter = refused.json().value("retryAfter").toInt();
    QVERIFY2(retryAfter >= 1 && retryAfter <= 60, qPrintable(QString::number(retryAfter)));
    CRawConnection other(quint16(QUrl(m_server->baseUrl()).port()), "127.0.0.2");
    QVERIFY(other.send("POST /api/engine/v1/meetings/70002/join HTTP/1.1\r\nHost: x\r\n"
                       "Content-Length: 2\r\n\r\n{}"));
    QCOMPARE(other.status(10000), 200);
    m_server->setJoinLimit(3, std::chrono::milliseconds(200));
    // Each try is a join that counts: once one is let in, it is not tried
    // again (a second try could come while the window is full once more).
    bool admitted = false;
    QTRY_VERIFY_WITH_TIMEOUT(admitted ||
                                 (admitted = call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode() == 0),
                             kdtest::kStateWaitMs);
}

// Only guests are counted per address: signed in, each account has joins
// of its own, however many share the address (an office behind one).
void TestServerGuards::signedInJoinsAreNotGuestJoins()
{
    m_server->setJoinLimit(3, std::chrono::minutes(1));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 0);
    }
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join", "{}").errorCode(), 6609);
    const QString alice = m_store.issueToken(1);
    for (const int user : {1, 2, 5}) {
        const QString token = user == 1 ? alice : m_store.issueToken(user);
        QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + token, "{}").errorCode(), 0);
    }
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}").errorCode(), 0);
    QCOMPARE(call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}").errorCode(), 0);
    const CReply refused = call("POST", "/api/engine/v1/meetings/70002/join?token=" + alice, "{}");
    QCOMPARE(refused.status, 429);
    QCOMPARE(refused.errorCode(), 6609);
}

void TestServerGuards::meetingsKeepPlacesForTheirMembers_data()
{
    QTest::addColumn<QString>("number"); // empty: one alice schedules now, inviting bob and carl
    QTest::addColumn<QList<int>>("members");
    QTest::newRow("scheduled meeting") << QString() << QList<int>{1, 2, 5};
    QTest::newRow("personal room") << "9005" << QList<int>{5};
}

// However many guests come, a meeting keeps a place for its organiser and
// each member it invited who is not in it yet.
void TestServerGuards::meetingsKeepPlacesForTheirMembers()
{
    QFETCH(QString, number);
    QFETCH(QList<int>, members);
    if (number.isEmpty()) {
        const QJsonObject meeting{{"name", "Planning"},
                                  {"startTime", double(QDateTime::currentMSecsSinceEpoch())},
                                  {"duration", 3600000},
                                  {"userIds", QJsonArray{2, 5}}};
        const CResult added = m_store.addMeeting(m_store.issueToken(1), QJsonDocument(meeting).toJson());
        QCOMPARE(added.errorCode, 0);
        number = QString::number(added.value.toObject().value("numericId").toInt());
    }
    int guests = 0;
    CResult joined;
    while (!(joined = m_store.joinMeeting(QString(), number, "{}")).isError()) {
        ++guests;
    }
    QCOMPARE(joined.errorCode, 4104);
    QCOMPARE(guests, CConfStore::kParticipantsPerMeeting - members.size());
    for (const int member : members) {
        QCOMPARE(m_store.joinMeeting(m_store.issueToken(member), number, R"({"deviceId": "1"})").errorCode, 0);
    }
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), CConfStore::kParticipantsPerMeeting);
    // The places kept are for the members themselves, not their other devices.
    QCOMPARE(m_store.joinMeeting(m_store.issueToken(members.last()), number, R"({"deviceId": "2"})").errorCode, 4104);
}

void TestServerGuards::silentCallsLeave_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("user"); // 0: guests
    QTest::newRow("guests in a meeting") << "70002" << QString() << 0;
    QTest::newRow("invited member on two devices") << "70001"
                                                   << "4711" << 2;
    QTest::newRow("guests in a personal room") << "9005" << QString() << 0;
}

// Whoever joined stays listed while their engine asks about the meeting;
// an entry that stops asking leaves, as a dropped call would, and its place
// with it.
void TestServerGuards::silentCallsLeave()
{
    QFETCH(QString, number);
    QFETCH(QString, password);
    QFETCH(int, user);
    const QString path = "/api/engine/v1/meetings/" + number;
    const QString token = user ? "?token=" + m_store.issueToken(user) : QString();
    const int before = m_store.peopleIn(number).value.toArray().size();
    const auto join = [&](const char *device) {
        const QJsonObject body{{"deviceId", device}, {"password", password}};
        const CReply joined = call("POST", path + "/join" + token, QJsonDocument(body).toJson());
        return QString::number(qint64(joined.json().value("participantId").toDouble()));
    };
    const auto leave = [&](const QString &participantId) {
        return call("POST", path + "/leave", "{\"participantId\": " + participantId.toLatin1() + "}").errorCode();
    };
    const QString polling = join("1");
    const QString silent = join("2");
    const int listed = m_store.peopleIn(number).value.toArray().size();
    QVERIFY2(listed > before, qPrintable(QString::number(listed)));

    using std::chrono::seconds;
    m_store.advanceClock(CConfStore::kPresenceTimeout - seconds(1));
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), listed);
    QCOMPARE(call("GET", path + "/state?participantId=" + polling).json().value("ended").toBool(true), false);
    m_store.advanceClock(seconds(2));
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), listed - 1);
    QCOMPARE(leave(silent), 1020);

    m_store.advanceClock(CConfStore::kPresenceTimeout);
    QCOMPARE(leave(polling), 1020);
    // An invited member's entry goes with the call, as on leaving.
    QCOMPARE(m_store.peopleIn(number).value.toArray().size(), before - (user ? 1 : 0));
}

void TestServerGuards::userListsHoldNoPasswords()
{
    const QString token = login("alice");
    const QJsonArray users = call("GET", "/api/rest/v2.0/users?token=" + token).array();
    QCOMPARE(users.size(), 3);
    for (const QJsonValue &user : users) {
        QVERIFY(!user.toObject().contains("sipPassword"));
        QVERIFY(!user.toObject().contains("password"));
    }
    QVERIFY(!call("GET", "/api/rest/v2.0/users/2?token=" + token).json().contains("sipPassword"));
    // One's own record still carries what the client registers with.
    QCOMPARE(call("GET", "/api/rest/v2.0/users/1?token=" + token).json().value("sipPassword").toString(),
             QStringLiteral("s1"));
}

void TestServerGuards::tokensExpire()
{
    using std::chrono::milliseconds;
    // The store's clock stands still but where the test moves it.
    m_store.setTokenLifetime(milliseconds(400), milliseconds(400));
    const QString token = login("alice");
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + token).status, 200);
    // Past its lifetime the REST API refuses it with the code the client renews on ...
    m_store.advanceClock(milliseconds(400));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + token).errorCode(), 1010);
    // ... and the engine's refresh swaps it for a new one.
    const QString renewed = call("GET", "/api/engine/v1/user?token=" + token).json().value("token").toString();
    QVERIFY(!renewed.isEmpty());
    QVERIFY(renewed != token);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + renewed).status, 200);
    // Renewals count from the sign-in: its renewal over, no token of it is taken.
    m_store.advanceClock(milliseconds(400));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + renewed).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + renewed).errorCode(), 1010);
    const QString again = login("alice");
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + again).json().value("token").toString(), again);

    // Sign-ins that are never used again do not pile up (one account keeps
    // only its newest few: these are of many accounts).
    const int firstGenerated = 6; // after the seed's last user
    m_store.addGeneratedUsers(3000);
    for (int i = 0; i < 3000; ++i) {
        m_store.issueToken(firstGenerated + i);
    }
    QVERIFY(m_store.tokenCount() >= 3000);
    // Past lifetime and renewal, also for those made in this millisecond.
    m_store.advanceClock(milliseconds(400 + 400 + 1));
    QCOMPARE(m_store.tokenCount(), 0);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + again).errorCode(), 1010);
}

// A password changed ends the account's other sign-ins (whoever knew the
// old password may hold one), with their whiteboard tokens; the one that
// changed it goes on, and the new password signs in.
void TestServerGuards::passwordChangeEndsOtherSignIns()
{
    const QString other = login("alice");
    const QString changing = login("alice");
    const QString bob = login("bob");
    const QString board = m_store.acsToken(other, "70001", "1").value.toObject().value("acsJsonWebToken").toString();
    QVERIFY(m_store.acsGrant(board));
    const QByteArray change = R"({"oldPassword": "Alice2026!", "newPassword": "Alice2027!"})";
    QCOMPARE(call("POST", "/api/engine/v1/password?token=" + changing, change).status, 200);

    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + other).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/engine/v1/user?token=" + other).errorCode(), 1010);
    QVERIFY(!m_store.acsGrant(board));
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + changing).status, 200);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + bob).status, 200);
    const QJsonObject signIn{{"account", "alice"}, {"password", "Alice2027!"}};
    QCOMPARE(call("POST", "/api/engine/v1/login", QJsonDocument(signIn).toJson()).status, 200);
}

// Clients that send their request a line at a time, each line well within
// the read time-out, hold a connection for as long as they like.
void TestServerGuards::slowClientsDoNotHoldTheServer()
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
void TestServerGuards::idleConnectionsDoNotDelayOthers()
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

void TestServerGuards::slowTransfersLetGoOfWorkers_data()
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
void TestServerGuards::slowTransfersLetGoOfWorkers()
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

// With every worker busy and the queue full, a connection is closed at
// once instead of waiting behind the others.
void TestServerGuards::loadIsShedWhenTheQueueIsFull()
{
    CServerLimits limits;
    limits.maxWorkers = 2;
    limits.maxWaiting = 1;
    limits.transferSlack = std::chrono::milliseconds(1500);
    CLimitedServer server(limits);
    QVERIFY(server.started);
    const quint16 port = server.port();
    CSlowHeads slow(port, 2);
    QVERIFY(slow.wereAnswered());

    CRawConnection waiting(port);
    QVERIFY(waiting.send(kFeaturesRequest));
    CRawConnection shed(port);
    QVERIFY(shed.send(kFeaturesRequest));
    QCOMPARE(shed.status(5000), -1);
    // The waiting one gets a worker once a slow head has run out of time.
    QCOMPARE(waiting.status(15000), 200);
}

void TestServerGuards::waitingPollsLeaveWorkersForOthers_data()
{
    QTest::addColumn<bool>("oneToken");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("surplusStatus");
    // A user's newest two wait; its older polls are answered at once with what the board has.
    QTest::newRow("one token") << true << 2 << 200;
    // Waiting polls hold a quarter of the workers at most; the rest are told to ask again later.
    QTest::newRow("a user each") << false << 4 << 429;
}

// Each waiting whiteboard poll holds its connection's worker. Polls beyond
// a user's few, or beyond their share of the workers, are answered at once
// and their connections closed, so a plain request still finds a worker.
void TestServerGuards::waitingPollsLeaveWorkersForOthers()
{
    QFETCH(bool, oneToken);
    QFETCH(int, waiting);
    QFETCH(int, surplusStatus);
    CServerLimits limits;
    limits.maxWorkers = 16;
    CLimitedServer server(limits);
    QVERIFY(server.started);
    const int firstGenerated = 6; // after the seed's last user
    server.store.addGeneratedUsers(24);
    const QJsonObject board = server.server.whiteboards().board(70002, 0, QString());
    const QString poll = QStringLiteral("GET /acs/board?since=%1&epoch=%2&wait=20000 HTTP/1.1\r\nHost: x\r\n"
                                        "Authorization: Bearer %3\r\n\r\n")
                             .arg(qint64(board.value("revision").toDouble()))
                             .arg(board.value("epoch").toString());
    // The pool and half again, each poll on a connection of its own that the client never closes.
    std::vector<std::unique_ptr<CRawConnection>> polls;
    QString jwt;
    for (int i = 0; i < 24; ++i) {
        if (jwt.isEmpty() || !oneToken) {
            // A member of the meeting each: one who joins it.
            const QString signIn = server.store.issueToken(firstGenerated + i);
            QVERIFY(!server.store.joinMeeting(signIn, "70002", "{}").isError());
            jwt = server.store.acsToken(signIn, "70002", QString::number(i + 1))
                      .value.toObject()
                      .value("acsJsonWebToken")
                      .toString();
            QVERIFY(!jwt.isEmpty());
        }
        polls.push_back(std::make_unique<CRawConnection>(server.port()));
        QVERIFY(polls.back()->send(poll.arg(jwt).toLatin1()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.server.whiteboards().waiting(), waiting, kdtest::kStateWaitMs);

    CRawConnection plain(server.port(), "127.0.0.2");
    QVERIFY(plain.isConnected());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(plain.send(kFeaturesRequest));
    QCOMPARE(plain.status(10000), 200);
    QVERIFY2(clock.elapsed() < kServedPromptlyMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.server.whiteboards().waiting(), waiting);

    std::vector<int> statuses(polls.size(), 0);
    const auto surplusAnswered = [&] {
        int answered = 0;
        for (size_t i = 0; i < polls.size(); ++i) {
            statuses[i] = statuses[i] != 0 ? statuses[i] : polls[i]->status(10);
            answered += statuses[i] != 0 ? 1 : 0;
        }
        return answered == int(polls.size()) - waiting;
    };
    QVERIFY(QTest::qWaitFor(surplusAnswered, kdtest::kStateWaitMs));
    for (const int status : statuses) {
        QVERIFY2(status == 0 || status == surplusStatus, qPrintable(QString::number(status)));
    }
}

// Everything a client on the same network might send at once, each from an
// address of its own: bodies without a length, anonymous archives, heads
// that never end, whiteboard polls that wait and strokes without end. A
// request from yet another address is answered throughout: within a second
// on an ordinary machine. The bound is what tells served from starved on a
// machine many times slower, where the attack's own threads take the CPU as
// well: a request that had to wait for an attacker's connection would wait
// for a head's 10 s or a poll's 20 s.
void TestServerGuards::anotherAddressIsServedUnderAttack()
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
void TestServerGuards::floodsLeaveMemoryAndOthersAlone()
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

void TestServerGuards::oneMembersFloodLeavesOthersTheirPace_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path"); // %1: the member's sign-in, %2: his whiteboard token
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("addresses");
    // His meetings listed whole: 96 of them with long descriptions and a
    // hundred invited each, over a megabyte an answer.
    QTest::newRow("largest meetings list")
        << QByteArray("GET") << "/api/rest/v2.0/meetings?token=%1" << QByteArray() << 128 << 16;
    // Half a megabyte of points, far more than a stroke may have.
    QTest::newRow("strokes past their bound")
        << QByteArray("POST") << "/acs/strokes?jwt=%2"
        << R"({"tool":"pencil","width":1,"color":{"r":1,"g":2,"b":3,"a":1},"points":[)" +
               QByteArray("1,").repeated(256 * 1024 - 64) + "1]}"
        << 400 << 2;
}

// One member asks for what costs the server most from many connections
// without pause, while another member signs in and reads his lists. Run
// side by side, the flood's answers took every core and the store's lock:
// the other's rounds took up to 53 s beside the list's flood (two rounds in
// a minute), and up to 6.5 s beside 400 strokes at once. Taking turns, the
// flood holds two cores, and the other's round stays near its usual time.
void TestServerGuards::oneMembersFloodLeavesOthersTheirPace()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, connections);
    QFETCH(int, addresses);
    CLimitedServer server{CServerLimits()};
    QVERIFY(server.started);
    const quint16 port = server.port();
    server.store.addGeneratedUsers(100);
    const QString flooder = server.store.issueToken(1);
    QJsonArray invited;
    for (int id = 6; id < 106; ++id) {
        invited.append(id);
    }
    for (int i = 0; i < 96; ++i) {
        const QJsonObject meeting{{"name", QStringLiteral("Meeting %1").arg(i)},
                                  {"startTime", double(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000)},
                                  {"duration", 3600.0 * 1000},
                                  {"remarks", QString(2000, QChar(0x8bae))},
                                  {"userIds", invited}};
        QVERIFY(!server.store.addMeeting(flooder, QJsonDocument(meeting).toJson()).isError());
    }
    const QString jwt =
        server.store.acsToken(flooder, "70002", "1").value.toObject().value("acsJsonWebToken").toString();
    QVERIFY(!jwt.isEmpty());
    const QByteArray request =
        verb + ' ' + QString(path).replace("%1", flooder).replace("%2", jwt).toLatin1() +
        " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
        body;

    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < connections; ++i) {
        const QByteArray source = "127.0.1." + QByteArray::number(10 + i % addresses);
        flood.emplace_back([&, source] {
            while (!done) {
                CRawConnection connection(port, source.constData());
                const int status = connection.send(request) ? statusOf(connection.head(30000)) : 0;
                connection.ends(30000);
                ++answered;
                // Refused, he asks again at the pace the front lets an address ask.
                if (status == 429) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(answered >= connections, kdtest::kStateWaitMs);

    const QByteArray signIn = R"({"account": "bob", "password": "Bob2026!"})";
    const QByteArray login = "POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(signIn.size()) + "\r\n\r\n" + signIn;
    // The answer's body, empty unless its status is 200.
    const auto fetch = [port](const QByteArray &head) {
        CRawConnection connection(port, "127.0.0.2");
        if (!connection.send(head) || statusOf(connection.head(30000)) != 200 || !connection.ends(30000)) {
            return QByteArray();
        }
        return connection.read(std::numeric_limits<int>::max(), 0);
    };
    std::vector<qint64> rounds;
    QString failed;
    // Beside the flood of old, twenty rounds took minutes.
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 20 && failed.isEmpty() && all.elapsed() < 60000; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray token = QJsonDocument::fromJson(fetch(login)).object().value("token").toString().toLatin1();
        const QByteArray lists = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        if (token.isEmpty() || fetch("GET /api/rest/v2.0/meetings?token=" + token + lists).isEmpty() ||
            fetch("GET /api/rest/v2.0/users?token=" + token + lists).isEmpty()) {
            failed = QStringLiteral("round %1 failed after %2 ms").arg(i).arg(clock.elapsed());
        }
        rounds.push_back(clock.elapsed());
    }
    done = true;
    for (std::thread &thread : flood) {
        thread.join();
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    std::sort(rounds.begin(), rounds.end());
    const qint64 median = rounds[rounds.size() / 2];
    const qint64 worst = rounds.back();
    qInfo("another member's %d rounds beside the flood: median %lld ms, worst %lld ms", int(rounds.size()), median,
          worst);
    // A round waits at most for the flood's two turns at the store: tens of
    // milliseconds, a few hundred on a loaded machine, seconds now and then
    // under the sanitizers on two busy cores. One that waited behind all of
    // the flood's answers took tens of seconds, every round.
    QVERIFY2(median < 5000, qPrintable(QStringLiteral("median %1 ms").arg(median)));
    QVERIFY2(worst < 20000, qPrintable(QStringLiteral("worst %1 ms").arg(worst)));
}

void TestServerGuards::sessionsPerAccountAreCapped()
{
    QStringList tokens;
    for (int i = 0; i <= CConfStore::kSessionsPerUser; ++i) {
        tokens << login("alice");
    }
    QCOMPARE(tokens.size(), CConfStore::kSessionsPerUser + 1);
    QCOMPARE(m_store.sessionCount(1), CConfStore::kSessionsPerUser);
    // The oldest sign-in went.
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.first()).errorCode(), 1010);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.at(1)).status, 200);
    QCOMPARE(call("GET", "/api/rest/v2.0/contacts?token=" + tokens.last()).status, 200);
}

void TestServerGuards::seedNumbersOutOfRange_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QString>("field"); // empty: the seed loads
    const auto meeting = [](const char *fields) {
        return QByteArray(R"({"users": [{"id": 1, "name": "alice"}], "meetings": [{"applicantId": 1, )") + fields +
               "}]}";
    };
    QTest::newRow("largest numbers") << meeting(R"("id": 999999999, "numericId": 999999999, "startInMinutes": -52000000,
                                               "durationMinutes": 52000000)")
                                     << QString();
    QTest::newRow("start far away") << meeting(R"("startInMinutes": 1e300)") << "meetings[0].startInMinutes";
    QTest::newRow("start far back") << meeting(R"("startInMinutes": -1e20)") << "meetings[0].startInMinutes";
    QTest::newRow("endless meeting") << meeting(R"("durationMinutes": 1e17)") << "meetings[0].durationMinutes";
    QTest::newRow("negative duration") << meeting(R"("durationMinutes": -5)") << "meetings[0].durationMinutes";
    QTest::newRow("meeting id at the top") << meeting(R"("id": 2147483647)") << "meetings[0].id";
    QTest::newRow("meeting id a fraction") << meeting(R"("id": 1.5)") << "meetings[0].id";
    QTest::newRow("meeting number at the top") << meeting(R"("numericId": 2147483647)") << "meetings[0].numericId";
    QTest::newRow("user id at the top") << QByteArray(R"({"users": [{"id": 2147483647, "name": "max"}]})")
                                        << "users[0].id";
    QTest::newRow("first number at the top")
        << QByteArray(R"({"firstMeetingNumber": 2147483647})") << "firstMeetingNumber";
}

// The demo seed's numbers are computed with: one out of range is refused by
// its name, and the store keeps what it had.
void TestServerGuards::seedNumbersOutOfRange()
{
    QFETCH(QByteArray, seed);
    QFETCH(QString, field);
    CConfStore store;
    QVERIFY(store.loadSeed(kSeed));
    QString error;
    QCOMPARE(store.loadSeed(seed, &error), field.isEmpty());
    if (field.isEmpty()) {
        QCOMPARE(store.userCount(), 1);
        return;
    }
    QVERIFY2(error.contains(field), qPrintable(error));
    QCOMPARE(store.userCount(), 3);
}

void TestServerGuards::testAuthoritySignsOnlyLocalNames_data()
{
    QTest::addColumn<QString>("subjectAltName");
    QTest::addColumn<bool>("valid");
    QTest::newRow("localhost") << "DNS:localhost" << true;
    QTest::newRow("loopback v4") << "IP:127.0.0.1" << true;
    QTest::newRow("loopback v6") << "IP:::1" << true;
    QTest::newRow("another host") << "DNS:bank.example" << false;
    QTest::newRow("another address") << "IP:10.0.0.1" << false;
    QTest::newRow("local and foreign") << "DNS:localhost,DNS:bank.example" << false;
}

void TestServerGuards::testAuthoritySignsOnlyLocalNames()
{
    QFETCH(QString, subjectAltName);
    QFETCH(bool, valid);
    const QString ca = QString::fromStdString(CConfServer::rootCaPath());
    const QString caKey = QFileInfo(ca).dir().filePath("rootca.key");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto openssl = [&dir](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start("openssl", arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    QVERIFY(openssl(
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr", "-subj", "/O=Somebody"}));
    QFile extensions(dir.filePath("leaf.ext"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=" + subjectAltName.toUtf8() + "\n");
    extensions.close();
    QVERIFY(openssl({"x509", "-req", "-in", "leaf.csr", "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-CAserial",
                     dir.filePath("ca.srl"), "-days", "1", "-extfile", "leaf.ext", "-out", "leaf.pem"}));
    QCOMPARE(openssl({"verify", "-CAfile", ca, "leaf.pem"}), valid);
}

QTEST_GUILESS_MAIN(TestServerGuards)
#include "tst_serverguards.moc"
