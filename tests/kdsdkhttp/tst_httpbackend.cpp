#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "statewait.h"
#include "cconfserver.h"
#include "closedport.h"
#include "store/cconfstore.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"

using namespace kd::engine;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using confserver::CResult;
using kd_app::models::CKDSdkManager;

Q_DECLARE_METATYPE(CFault::Kind)

namespace {

const QByteArray kSeed = R"({
    "organisation": {"companyShortName": "Harbour", "appServerType": "UCM", "enableChangePassword": true},
    "users": [
        {"id": 1, "name": "alice", "password": "Alice2026!", "displayName": "Alice Archer", "callNumber": "6001"},
        {"id": 2, "name": "bob", "password": "Bob2026!", "displayName": "Bob Brand"},
        {"id": 3, "name": "cleo", "password": "Cleo2026!", "displayName": "Cleo Cruz", "passwordModifiedByUser": false},
        {"id": 4, "name": "dora", "password": "Dora2026!", "displayName": "Dora", "accountState": "locked"},
        {"id": 5, "name": "emil", "password": "Emil2026!", "displayName": "Emil", "accountState": "unused"}
    ],
    "meetings": [
        {"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 2, 3], "participants": [{"userId": 2}, {"userId": 3}]},
        {"id": 2, "numericId": 70002, "name": "Board", "startInMinutes": -5, "status": "ONGOING",
         "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]},
        {"id": 3, "numericId": 70003, "name": "Later", "startInMinutes": 60, "applicantId": 1, "userIds": [1]},
        {"id": 4, "numericId": 70004, "name": "Queue", "startInMinutes": -5, "status": "ONGOING", "waitQueue": 3,
         "applicantId": 1, "userIds": [1]},
        {"id": 5, "numericId": 70005, "name": "Long queue", "startInMinutes": -5, "status": "ONGOING",
         "waitQueue": 30, "applicantId": 1, "userIds": [1]},
        {"id": 6, "numericId": 70006, "name": "Later queue", "startInMinutes": 60, "waitQueue": 30,
         "applicantId": 1, "userIds": [1]}
    ]
})";

// The engine's limit on a request (KDSDK_HTTP_TIMEOUT_MS), set for each test
// as its engine is made. Cases about the limit take a short one against a
// server that would answer far later; every other case takes one that no
// loaded machine reaches, so that a slow answer is never taken for none.
const int kRequestLimitMs = 1500;
const int kSlowMachineLimitMs = 20000;
// How long a stalled route keeps its answer: much longer than the short
// limit; stopping the server cuts it short.
const int kStallMs = 60000;

bool aboutTheRequestLimit()
{
    return QByteArray(QTest::currentDataTag()) == "time-out" ||
           QByteArray(QTest::currentTestFunction()) == "tokenRefreshKeepsRestAccess";
}

// The path of the request the socket has brought in whole (its body
// included); empty while it is still coming.
QByteArray wholeRequestPath(QTcpSocket *socket)
{
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const int headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return QByteArray();
    }
    const QRegularExpression lengthHeader(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
    const QRegularExpressionMatch length = lengthHeader.match(QString::fromLatin1(request.left(headerEnd)));
    if (length.hasMatch() && request.size() < headerEnd + 4 + length.captured(1).toInt()) {
        return QByteArray();
    }
    return request.split(' ').value(1).split('?').value(0);
}

// Answers the path with its body, or 404 for a path without one, and closes.
void answerJson(QTcpSocket *socket, const QMap<QByteArray, QByteArray> &bodies, const QByteArray &path)
{
    const bool known = bodies.contains(path);
    const QByteArray body = known ? bodies.value(path) : QByteArray("{}");
    socket->write((known ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                  QByteArray("\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: ") +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

// A server of the engine API that answers each path with a fixed JSON body,
// as a server sending numbers no real account has would.
class CCannedServer : public QObject
{
public:
    explicit CCannedServer(QMap<QByteArray, QByteArray> bodies) : m_bodies(std::move(bodies))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray path = wholeRequestPath(socket);
        if (!path.isEmpty()) {
            answerJson(socket, m_bodies, path);
        }
    }

    QTcpServer m_server;
    QMap<QByteArray, QByteArray> m_bodies;
};

// Someone on the path between the engine and a server: passes every
// connection on to the server and keeps what the engine sent.
class CRecordingRelay : public QObject
{
public:
    explicit CRecordingRelay(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                auto *upstream = new QTcpSocket(client);
                // What the engine sends before the server is reached waits in its socket.
                const auto forward = [this, client, upstream] {
                    if (upstream->state() == QAbstractSocket::ConnectedState) {
                        const QByteArray bytes = client->readAll();
                        m_seen += bytes;
                        upstream->write(bytes);
                    }
                };
                connect(client, &QTcpSocket::readyRead, upstream, forward);
                connect(upstream, &QTcpSocket::connected, upstream, forward);
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                upstream->connectToHost(QHostAddress::LocalHost, m_target);
            }
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray seen() const { return m_seen; }

private:
    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_seen;
};

// A front that serves HTTPS on its port as nginx does: TLS goes on to the
// server behind it, and plain HTTP is answered by the front itself, with a
// page of its own (400), not with the engine API's words.
class CTlsFront : public QObject
{
public:
    explicit CTlsFront(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] { take(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void take(QTcpSocket *client)
    {
        if (auto *upstream = client->findChild<QTcpSocket *>()) {
            if (upstream->state() == QAbstractSocket::ConnectedState) {
                upstream->write(client->readAll());
            }
            return;
        }
        const QByteArray seen = client->peek(64 * 1024);
        // A TLS connection begins with a handshake record.
        if (seen.startsWith('\x16')) {
            auto *upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
            return;
        }
        if (!seen.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray page = "<html><head><title>400 The plain HTTP request was sent to HTTPS port</title></head>"
                                "<body><center><h1>400 Bad Request</h1></center></body></html>";
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page);
        client->disconnectFromHost();
    }

    QTcpServer m_server;
    quint16 m_target;
};

// A server of the engine API for one guest's meeting (70001), whose
// participant list is given: either a body, or an answer that never ends
// (or ends too late), as a hostile server or anyone on a plain HTTP path
// could send. It counts the requests of each path and the bytes each endless
// answer got out before the engine hung up.
class CScriptedServer : public QObject
{
public:
    enum class Endless { None, Chunked, HugeLength, UntilClosed, Headers, Trickle };
    // How an answer's body is delimited.
    enum class Framing { Length, Chunked, Close };

    // What an endless answer sends at the most: far beyond any bound the
    // engine keeps, so that an engine without one is seen reading it all.
    static constexpr qint64 kFloodCap = 512ll * 1024 * 1024;

    CScriptedServer(QByteArray participants, Endless endless)
        : m_participants(std::move(participants)), m_endless(endless)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_trickle.setInterval(100);
        connect(&m_trickle, &QTimer::timeout, this, [this] {
            for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
                socket->write("1\r\n \r\n");
            }
        });
        m_trickle.start();
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    // From now on the participant list is this one, framed so, and its
    // connection is reset (not closed) once the engine's side has it all.
    void resetAfterList(QByteArray list, Framing framing)
    {
        m_resetList = std::move(list);
        m_resetFraming = framing;
    }
    int requestsTo(const QByteArray &path) const { return m_requests.value(path); }
    qint64 mostSentInOneAnswer() const { return m_mostSent; }

private:
    static constexpr char kList[] = "/api/engine/v1/meetings/70001/participants";

    void answer(QTcpSocket *socket)
    {
        if (socket->property("answered").toBool()) {
            return;
        }
        const QByteArray path = wholeRequestPath(socket);
        if (path.isEmpty()) {
            return;
        }
        socket->setProperty("answered", true);
        ++m_requests[path];
        if (path == kList && m_endless != Endless::None) {
            flood(socket);
            return;
        }
        if (path == kList && !m_resetList.isEmpty()) {
            answerThenReset(socket);
            return;
        }
        const QMap<QByteArray, QByteArray> bodies{
            {"/api/engine/v1/features", R"({"apiVersion": "v1"})"},
            {"/api/engine/v1/meetings/70001", R"({"numericId": 70001, "name": "Standup", "status": "ONGOING"})"},
            {"/api/engine/v1/meetings/70001/state", R"({"ended": false})"},
            {"/api/engine/v1/meetings/70001/join",
             R"({"participantId": 7, "controllable": false, "participants": )" + m_participants + "}"},
            {kList, m_participants}};
        answerJson(socket, bodies, path);
    }

    void answerThenReset(QTcpSocket *socket)
    {
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        switch (m_resetFraming) {
        case Framing::Length:
            answer += "Content-Length: " + QByteArray::number(m_resetList.size()) + "\r\n\r\n" + m_resetList;
            break;
        case Framing::Chunked:
            answer += "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(m_resetList.size(), 16) + "\r\n" +
                      m_resetList + "\r\n0\r\n\r\n";
            break;
        case Framing::Close:
            answer += "\r\n" + m_resetList;
            break;
        }
        socket->write(answer);
        socket->flush();
        // The reset follows the last byte as closely as it can, so that the
        // engine's side meets it while the client still reads; but not before
        // the other side's system has acknowledged every byte: what came
        // before it is then there for the engine to read.
        const auto resetOnceAcknowledged = [socket] {
            const int fd = int(socket->socketDescriptor());
            int unacknowledged = 0;
            if (fd < 0 || socket->bytesToWrite() > 0 || ::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 ||
                unacknowledged > 0) {
                return false;
            }
            const linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
            return true;
        };
        if (resetOnceAcknowledged()) {
            return;
        }
        auto *acknowledged = new QTimer(socket);
        acknowledged->setInterval(1);
        connect(acknowledged, &QTimer::timeout, socket, resetOnceAcknowledged);
        acknowledged->start();
    }

    void flood(QTcpSocket *socket)
    {
        switch (m_endless) {
        case Endless::Chunked:
        case Endless::Trickle:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "1\r\n[\r\n");
            break;
        case Endless::HugeLength:
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000000000000\r\n\r\n[");
            break;
        case Endless::UntilClosed:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
            break;
        case Endless::Headers:
            socket->write("HTTP/1.1 200 OK\r\n");
            break;
        case Endless::None:
            return;
        }
        if (m_endless == Endless::Trickle) {
            // Fed by the timer, a few bytes at a time: never silent for long.
            socket->setParent(this);
            return;
        }
        QByteArray piece;
        if (m_endless == Endless::Headers) {
            piece = QByteArray("X-Padding: ") + QByteArray(1000, 'p') + "\r\n";
            piece = piece.repeated(64);
        } else {
            const QByteArray entries = QByteArray(R"({"name": "Ann"},)").repeated(4096);
            piece = m_endless == Endless::Chunked ? QByteArray::number(entries.size(), 16) + "\r\n" + entries + "\r\n"
                                                  : entries;
        }
        const auto more = [this, socket, piece] {
            qint64 sent = socket->property("sent").toLongLong();
            while (socket->bytesToWrite() < 4 * piece.size() && sent < kFloodCap) {
                socket->write(piece);
                sent += piece.size();
            }
            socket->setProperty("sent", sent);
            m_mostSent = std::max(m_mostSent, sent);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
    QTimer m_trickle;
    QByteArray m_participants;
    Endless m_endless;
    QByteArray m_resetList;
    Framing m_resetFraming = Framing::Close;
    QMap<QByteArray, int> m_requests;
    qint64 m_mostSent = 0;
};
} // namespace

// The engine signs in, refreshes its token, dials and uploads against a real
// conference server, and every way that can fail reaches the client as an event.
class TestHttpBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void featureQuery_data();
    void featureQuery();
    void tokenRefreshKeepsRestAccess();
    void passwordPolicyAndChange();
    void dialOut_data();
    void dialOut();
    void avatarDownloadWritesTheServersPicture();
    void accountRequestsStayWithTheTokensServer();
    void avatarUpload_data();
    void avatarUpload();
    void feedbackUpload_data();
    void feedbackUpload();
    void feedbackUploadsKeepTheirOrder();
    void feedbackTokenStaysWithItsServer_data();
    void feedbackTokenStaysWithItsServer();
    void releaseCutsAWaitingSignInShort();
    void takesPartWhileInTheCall_data();
    void takesPartWhileInTheCall();
    void callKeepsItsPlace_data();
    void callKeepsItsPlace();
    void remoteVideoFollowsTheMeeting_data();
    void remoteVideoFollowsTheMeeting();
    void callEndsWithTheMeeting_data();
    void callEndsWithTheMeeting();
    void queueEndsWithTheMeeting_data();
    void queueEndsWithTheMeeting();
    void ringFromTheServer_data();
    void ringFromTheServer();
    void rejoinOfAnEndedMeeting_data();
    void rejoinOfAnEndedMeeting();
    void guessedPasswordTellsWhenToTryAgain();
    void numbersOutOfRangeReadAsMissing_data();
    void numbersOutOfRangeReadAsMissing();
    void oddParticipantsLeaveTheOthersShown_data();
    void oddParticipantsLeaveTheOthersShown();
    void endlessAnswersEndAtTheirBounds_data();
    void endlessAnswersEndAtTheirBounds();
    void resetAfterAnAnswer_data();
    void resetAfterAnAnswer();

private:
    CConfServer &server(bool tls) { return tls ? *m_https : *m_http; }
    void prepare(bool tls, bool trusted = true);
    KDUserInfo signIn(const char *user, const char *password);
    int restStatus(const std::string &token);
    // The status of a request to the REST API, as a client sends it.
    int restStatus(const QByteArray &verb, const QString &resource, const std::string &token);
    QStringList participantsOf(const QString &number);
    // Signs the account in; an empty one is a guest who knows only the server.
    bool enter(const QByteArray &account);
    // The call, or the dial, ended as one whose meeting ended: once, and
    // with the same reason as an error event.
    void checkEndedWithTheMeeting(QSignalSpy &ended, QSignalSpy &errors);
    // The same with another reason.
    void checkEndedWith(QSignalSpy &ended, QSignalSpy &errors, int type, int code);
    // Makes the client a guest in the scripted server's meeting, its remote
    // video in the window; tiles tells how many people that video shows
    // (-1: nothing painted yet).
    bool guestIn(const CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles);
    // Starts the scripted server of one participant, makes the client a
    // guest there and waits until its video shows that one.
    bool guestSeesOne(CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles);

    CConfStore m_store;
    std::unique_ptr<CConfServer> m_http;
    std::unique_ptr<CConfServer> m_https;
    CKDSdkManager *m_manager = nullptr;
    QNetworkAccessManager m_network;
    QTemporaryDir m_dir;
};

void TestHttpBackend::initTestCase()
{
    qRegisterMetaType<CFault::Kind>();
    m_http = std::make_unique<CConfServer>(m_store);
    QVERIFY(m_http->start());
    m_https = std::make_unique<CConfServer>(m_store, true);
    QVERIFY(m_https->start());
}

void TestHttpBackend::init()
{
    QString error;
    QVERIFY2(m_store.loadSeed(kSeed, &error), qPrintable(error));
    qputenv("KDSDK_HTTP_TIMEOUT_MS",
            QByteArray::number(aboutTheRequestLimit() ? kRequestLimitMs : kSlowMachineLimitMs));
    CKDSdkManager::initInstance();
    m_manager = CKDSdkManager::getInstance();
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    QVERIFY(control);
    control->setEventLatency(0);
}

void TestHttpBackend::cleanup()
{
    CKDSdkManager::releaseInstance();
    m_http->clearFaults();
    m_https->clearFaults();
    // Wrong meeting passwords a test sent are forgotten.
    m_http->setPasswordAttemptLimit(10, 5, std::chrono::milliseconds(0));
    m_http->setPasswordAttemptLimit(10, 5, std::chrono::minutes(1));
    m_store.setEndedMeetingsKept(CConfStore::kEndedMeetingsPerOrganiser, CConfStore::kEndedMeetings);
    m_store.setEndedNumbersKept(CConfStore::kEndedNumbersKept);
}

void TestHttpBackend::prepare(bool tls, bool trusted)
{
    if (trusted) {
        QVERIFY(m_manager->setRootCA(QFile::encodeName(QString::fromStdString(CConfServer::rootCaPath()))));
    }
    QVERIFY(m_manager->enableSecure(tls));
}

KDUserInfo TestHttpBackend::signIn(const char *user, const char *password)
{
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    const std::string wrapped = m_manager->encryptPassword(1, password);
    if (!m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), user, wrapped.c_str())) {
        return KDUserInfo();
    }
    if (!logins.wait(kdtest::kStateWaitMs) && logins.isEmpty()) {
        return KDUserInfo();
    }
    return logins.at(0).at(0).value<KDUserInfo>();
}

int TestHttpBackend::restStatus(const std::string &token)
{
    return restStatus("GET", "users", token);
}

int TestHttpBackend::restStatus(const QByteArray &verb, const QString &resource, const std::string &token)
{
    QUrl url(m_http->baseUrl() + "/api/rest/v2.0/" + resource);
    url.setQuery(QUrlQuery{{"token", QString::fromStdString(token)}});
    QNetworkReply *reply = m_network.sendCustomRequest(QNetworkRequest(url), verb);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(kdtest::kStateWaitMs);
    }
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void TestHttpBackend::signIn_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<int>("faultValue");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");

    using namespace kd::sdk;
    const QString local = "127.0.0.1";
    const QString alice = "alice";
    const QString right = "Alice2026!";
    const int none = -1;
    const int engine = KD_ERROR_TYPE_ENGINE;
    const int server = KD_ERROR_TYPE_SERVER;
    const int unreachable = KD_ENGINE_ERROR_SERVER_UNREACHABLE;
    QTest::newRow("http") << false << true << local << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("https") << true << true << local << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("https by name") << true << true << "localhost" << false << alice << right << none << 0 << 0 << 0;
    QTest::newRow("wrong password") << false << true << local << false << alice << "alice2026!" << none << 0 << server
                                    << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("unknown account") << false << true << local << false << "zed" << right << none << 0 << server
                                     << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("locked account") << false << true << local << false << "dora"
                                    << "Dora2026!" << none << 0 << server << int(KD_SERVER_ERROR_ACCOUNT_LOCKED);
    QTest::newRow("locked account, wrong password")
        << false << true << local << false << "dora"
        << "Dora2027!" << none << 0 << server << int(KD_SERVER_ERROR_WRONG_CREDENTIALS);
    QTest::newRow("account not in use") << false << true << local << false << "emil"
                                        << "Emil2026!" << none << 0 << server << int(KD_SERVER_ERROR_ACCOUNT_UNUSED);
    QTest::newRow("connection refused") << false << true << local << true << alice << right << none << 0 << engine
                                        << unreachable;
    QTest::newRow("unknown server") << false << true << "no-such-host.invalid" << false << alice << right << none << 0
                                    << engine << int(KD_ENGINE_ERROR_NAME_NOT_RESOLVED);
    QTest::newRow("untrusted certificate") << true << false << local << false << alice << right << none << 0
                                           << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE;
    // Nothing to do with a certificate: the user is told HTTPS got no answer.
    QTest::newRow("http over https") << true << true << local << false << alice << right << -2 << 0
                                     << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_NO_SECURE_ANSWER;
    // The reverse: the TLS server closes the plain connection without a word.
    QTest::newRow("https port asked in http") << false << true << local << false << alice << right << -3 << 0
                                              << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_SECURE_ANSWER_ONLY;
    // A front serving HTTPS answers plain HTTP itself: the user is told the same.
    QTest::newRow("https front asked in http") << false << true << local << false << alice << right << -4 << 0
                                               << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_SECURE_ANSWER_ONLY;
    // A proxy in front of a server that is down speaks for it: the server
    // did not answer, as if it had been asked directly.
    for (const int status : {502, 503, 504}) {
        QTest::addRow("a gateway's %d", status) << false << true << local << false << alice << right
                                                << int(CFault::Kind::Status) << status << engine << unreachable;
    }
    // The server's own failure is its answer.
    QTest::newRow("status 500 without words")
        << false << true << local << false << alice << right << int(CFault::Kind::Status) << 500 << engine
        << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("server error 500") << false << true << local << false << alice << right << int(CFault::Kind::Http500)
                                      << 0 << engine << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("error code") << false << true << local << false << alice << right << int(CFault::Kind::ErrorCode)
                                << 1999 << server << 1999;
    QTest::newRow("body not JSON") << false << true << local << false << alice << right << int(CFault::Kind::NotJson)
                                   << 0 << engine << int(KD_ENGINE_ERROR_INVALID_SERVER);
    QTest::newRow("connection dropped") << false << true << local << false << alice << right << int(CFault::Kind::Drop)
                                        << 0 << engine << unreachable;
    QTest::newRow("time-out") << false << true << local << false << alice << right << int(CFault::Kind::Delay)
                              << kStallMs << engine << unreachable;
}

void TestHttpBackend::signIn()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    QFETCH(QString, host);
    QFETCH(bool, closed);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, faultKind);
    QFETCH(int, faultValue);
    QFETCH(int, type);
    QFETCH(int, code);

    // -2: an HTTPS client sent to the plain HTTP port; -3: a plain client
    // sent to the HTTPS port; -4: to a front that serves HTTPS there.
    const bool plainPortForTls = faultKind == -2;
    const bool tlsPortForPlain = faultKind == -3;
    CTlsFront front(m_https->port());
    QVERIFY(faultKind != -4 || front.start());
    prepare(tls, trusted);
    if (faultKind >= 0) {
        CFault fault;
        fault.route = "/api/engine/v1/login";
        fault.kind = CFault::Kind(faultKind);
        fault.value = faultValue;
        server(tls).addFault(fault);
    }
    int port = closed ? closedPort() : server((tls && !plainPortForTls) || tlsPortForPlain).port();
    if (faultKind == -4) {
        port = front.port();
    }

    QStringList order;
    connect(m_manager, &CKDSdkManager::eventLoginSucceed, this, [&order] { order << "login"; });
    connect(m_manager, &CKDSdkManager::eventRegisterInfo, this, [&order] { order << "register"; });
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QElapsedTimer clock;
    clock.start();
    const std::string wrapped = m_manager->encryptPassword(1, password.toUtf8().constData());
    QVERIFY(
        m_manager->avlogin(host.toUtf8().constData(), unsigned(port), account.toUtf8().constData(), wrapped.c_str()));

    if (code == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"login", "register"}), kdtest::kStateWaitMs);
        const KDUserInfo user = logins.at(0).at(0).value<KDUserInfo>();
        QCOMPARE(user.username, std::string("alice"));
        QCOMPARE(user.displayName, std::string("Alice Archer"));
        QCOMPARE(user.callNumber, std::string("6001"));
        QCOMPARE(user.org, std::string("Harbour"));
        QVERIFY(!user.passwordChangeRequired);
        QCOMPARE(errors.count(), 0);
        // The engine's token is the one the REST API takes.
        QCOMPARE(restStatus(user.token), 200);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    // A server that never answers is given up on at the request limit, not waited for.
    QVERIFY2(clock.elapsed() < kStallMs / 2, qPrintable(QString::number(clock.elapsed())));
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("avlogin"));
    QCOMPARE(error.type, type);
    QCOMPARE(error.code, code);
    if (code == kd::sdk::KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE) {
        // Shown to the user as it stands: it has to say what is wrong, and why.
        QVERIFY2(QByteArray::fromStdString(error.msg).startsWith("The server's certificate is not trusted: "),
                 error.msg.c_str());
        QVERIFY2(error.msg.find("self-signed") != std::string::npos ||
                     error.msg.find("local issuer") != std::string::npos,
                 error.msg.c_str());
    }
    QCOMPARE(logins.count(), 0);
    KDRegisterInfo registration;
    QVERIFY(m_manager->getRegisterInfo(1, registration));
    QCOMPARE(registration.state, 0);
}

void TestHttpBackend::featureQuery_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");

    using namespace kd::sdk;
    const int engine = KD_ERROR_TYPE_ENGINE;
    QTest::newRow("http") << false << true << false << -1 << 0 << 0 << 0;
    QTest::newRow("https") << true << true << false << -1 << 0 << 0 << 0;
    QTest::newRow("refused") << false << true << true << -1 << int(KD_ERR_SERVER_UNREACHABLE) << engine
                             << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE);
    QTest::newRow("untrusted") << true << false << false << -1 << int(KD_ERR_UNTRUSTED_SERVER)
                               << int(KD_ERROR_TYPE_OTHER) << KD_OTHER_ERROR_UNTRUSTED_CERTIFICATE;
    QTest::newRow("no engine API") << false << true << false << int(CFault::Kind::NotJson)
                                   << int(KD_ERR_NO_FEATURE_RECORD) << 0 << 0;
    QTest::newRow("server error 500") << false << true << false << int(CFault::Kind::Http500) << int(KD_ERR_GENERIC)
                                      << engine << int(KD_ENGINE_ERROR_UNKNOWN);
    QTest::newRow("time-out") << false << true << false << int(CFault::Kind::Delay) << int(KD_ERR_SERVER_UNREACHABLE)
                              << engine << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE);
}

void TestHttpBackend::featureQuery()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    QFETCH(bool, closed);
    QFETCH(int, faultKind);
    QFETCH(int, result);
    QFETCH(int, type);
    QFETCH(int, code);

    prepare(tls, trusted);
    if (faultKind >= 0) {
        CFault fault;
        fault.route = "/api/engine/v1/features";
        fault.kind = CFault::Kind(faultKind);
        fault.value = kStallMs;
        server(tls).addFault(fault);
    }
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    AVFeature feature;
    const int port = closed ? closedPort() : server(tls).port();
    // The wrapper counts "no feature record" as success: sign-in goes on.
    const bool accepted = result == 0 || result == kd::sdk::KD_ERR_NO_FEATURE_RECORD;
    QCOMPARE(m_manager->getFeature("127.0.0.1", unsigned(port), feature), accepted);
    if (result == 0) {
        QCOMPARE(feature.appServerType, std::string("UCM"));
        QCOMPARE(feature.version, std::string("v1"));
        QVERIFY(feature.enableChangePassword);
    }
    if (accepted) {
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    const KDError error = errors.at(0).at(0).value<KDError>();
    QCOMPARE(error.action, std::string("getFeature"));
    QCOMPARE(error.type, type);
    QCOMPARE(error.code, code);
}

void TestHttpBackend::tokenRefreshKeepsRestAccess()
{
    prepare(false);
    const KDUserInfo first = signIn("alice", "Alice2026!");
    QVERIFY(!first.token.empty());

    KDUserInfo same;
    QVERIFY(m_manager->getUserInfo(same));
    QCOMPARE(same.token, first.token);
    QCOMPARE(same.displayName, std::string("Alice Archer"));

    m_store.expireToken(QString::fromStdString(first.token));
    QCOMPARE(restStatus(first.token), 401);
    KDUserInfo fresh;
    QVERIFY(m_manager->getUserInfo(fresh));
    QVERIFY(!fresh.token.empty());
    QVERIFY(fresh.token != first.token);
    QCOMPARE(restStatus(fresh.token), 200);
    // The engine goes on with the new token: the next refresh keeps it.
    KDUserInfo again;
    QVERIFY(m_manager->getUserInfo(again));
    QCOMPARE(again.token, fresh.token);

    // A server that is gone fails the refresh instead of blocking the caller.
    m_http->addFault(CFault{"/api/engine/v1/user", CFault::Kind::Delay, kStallMs, -1});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->getUserInfo(again));
    QVERIFY2(clock.elapsed() < kStallMs / 2, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpBackend::passwordPolicyAndChange()
{
    prepare(false);
    const KDUserInfo cleo = signIn("cleo", "Cleo2026!");
    QVERIFY(!cleo.token.empty());
    QVERIFY(cleo.passwordChangeRequired);

    // The server's rules (for this kind of server the client's own), which
    // allow "." unlike the engine's own defaults.
    const KDPasswordPolicy policy = m_manager->getPasswordPolicy();
    QCOMPARE(policy.minLength, 4);
    QCOMPARE(policy.maxLength, 16);
    QCOMPARE(policy.typeCount, 1);
    QVERIFY(policy.specialChars.find('.') != std::string::npos);
    QVERIFY(m_manager->validatePassword("harbour.2026"));

    QVERIFY(!m_manager->changePassword("Wrong2026!", "harbour.2026"));
    QVERIFY(m_manager->changePassword("Cleo2026!", "harbour.2026"));
    QVERIFY(m_manager->avlogout());

    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), "cleo",
                               m_manager->encryptPassword(1, "Cleo2026!").c_str()));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(errors.at(0).at(0).value<KDError>().code, int(kd::sdk::KD_SERVER_ERROR_WRONG_CREDENTIALS));
    const KDUserInfo changed = signIn("cleo", "harbour.2026");
    QVERIFY(!changed.token.empty());
    QVERIFY(!changed.passwordChangeRequired);
}

void TestHttpBackend::dialOut_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("guest");
    QTest::addColumn<int>("endType");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<int>("remoteStreams");

    using namespace kd::sdk;
    const int server = KD_ERROR_TYPE_SERVER;
    const int wrongPassword = KD_SERVER_ERROR_WRONG_MEETING_PASSWORD;
    QTest::newRow("running meeting") << QByteArray("70001") << false << 0 << 0 << QByteArray("Standup") << 2;
    QTest::newRow("with its password") << QByteArray("70002*4711") << false << 0 << 0 << QByteArray("Board") << 1;
    // The first in it: nobody to see yet.
    QTest::newRow("not started yet") << QByteArray("70003") << false << 0 << 0 << QByteArray("Later") << 0;
    QTest::newRow("password missing") << QByteArray("70002") << false << server
                                      << int(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED) << QByteArray() << 0;
    QTest::newRow("wrong password") << QByteArray("70002*1234") << false << server << wrongPassword << QByteArray()
                                    << 0;
    QTest::newRow("unknown meeting") << QByteArray("79999") << false << server
                                     << int(KD_SERVER_ERROR_MEETING_UNAVAILABLE) << QByteArray() << 0;
    QTest::newRow("guest names the server") << QByteArray("70002*4711") << true << 0 << 0 << QByteArray("Board") << 1;
    QTest::newRow("guest, wrong password")
        << QByteArray("70002*1") << true << server << wrongPassword << QByteArray() << 0;
    QTest::newRow("no server known") << QByteArray("70001") << true << int(KD_ERROR_TYPE_ENGINE)
                                     << int(KD_ENGINE_ERROR_SERVER_UNREACHABLE) << QByteArray() << 0;
}

void TestHttpBackend::dialOut()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, guest);
    QFETCH(int, endType);
    QFETCH(int, endCode);
    QFETCH(QByteArray, peer);
    QFETCH(int, remoteStreams);

    prepare(true);
    QByteArray dialled = number;
    if (guest) {
        // A guest's dial string carries the server; a bare number has none to go to.
        if (number.contains('*')) {
            dialled += "@127.0.0.1:" + QByteArray::number(m_https->port());
        }
    } else {
        // Nobody signed in: the server is known from the feature query alone.
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_https->port()), feature));
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut(dialled.constData(), true));

    if (endCode != 0) {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        const KDError reason = ended.at(0).at(0).value<KDCallInfo>().err;
        QCOMPARE(reason.type, endType);
        QCOMPARE(reason.code, endCode);
        QCOMPARE(connected.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    const KDCallInfo info = connected.at(0).at(0).value<KDCallInfo>();
    QCOMPARE(QByteArray::fromStdString(info.peer), peer);
    QCOMPARE(info.svcCallType, number == "6001" ? 1 : 0);
    QVERIFY(QByteArray::fromStdString(info.conference_number).startsWith(number.left(5)));
    // Audio both ways, video out, and one video in for each name in the grid.
    KDStats stats;
    QVERIFY(m_manager->getStats(stats));
    QCOMPARE(stats.count, 3 + remoteStreams);
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestHttpBackend::avatarDownloadWritesTheServersPicture()
{
    prepare(false);
    const KDUserInfo alice = signIn("alice", "Alice2026!");
    QVERIFY(!alice.token.empty());
    const QString path = m_dir.filePath("1_header.jpg");
    QSignalSpy done(m_manager, &CKDSdkManager::eventDownloadUserImageComplete);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(path).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kdtest::kStateWaitMs);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), m_store.avatarOfToken(QString::fromStdString(alice.token)));
    QVERIFY(!QImage(path).isNull());

    // A server failing the download leaves an error event and no half file.
    const QString second = m_dir.filePath("1_again.jpg");
    m_http->addFault(CFault{"/api/engine/v1/avatar", CFault::Kind::Http500, 0, -1});
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(second).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(errors.at(0).at(0).value<KDError>().action, std::string("downloadUserImage"));
    QVERIFY(!QFile::exists(second));
}

void TestHttpBackend::accountRequestsStayWithTheTokensServer()
{
    prepare(false);
    const KDUserInfo alice = signIn("alice", "Alice2026!");
    QVERIFY(!alice.token.empty());
    // Asking another server about its features (a join link, a server typed
    // into the login window) does not make it the account's server.
    CConfServer other(m_store);
    QVERIFY(other.start());
    AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(other.port()), feature));

    KDUserInfo fresh;
    QVERIFY(m_manager->getUserInfo(fresh));
    QSignalSpy done(m_manager, &CKDSdkManager::eventDownloadUserImageComplete);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(m_dir.filePath("1_header.jpg")).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kdtest::kStateWaitMs);
    for (const char *route : {"/api/engine/v1/user", "/api/engine/v1/avatar"}) {
        QVERIFY2(other.requestsTo(route).empty(), route);
        QVERIFY2(!m_http->requestsTo(route).empty(), route);
    }
}

void TestHttpBackend::avatarUpload_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture") << true;
    QTest::newRow("not a picture") << false;
}

void TestHttpBackend::avatarUpload()
{
    QFETCH(bool, picture);
    prepare(false);
    const KDUserInfo alice = signIn("alice", "Alice2026!");
    QVERIFY(!alice.token.empty());
    const QByteArray before = m_store.avatarOfToken(QString::fromStdString(alice.token));
    const QString path = m_dir.filePath("mine.png");
    if (picture) {
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path, "PNG"));
    } else {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    QSignalSpy done(m_manager, &CKDSdkManager::eventUploadUserImageComplete);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->uploadUserImage(QFile::encodeName(path).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count() + errors.count(), 1, kdtest::kStateWaitMs);
    const QByteArray after = m_store.avatarOfToken(QString::fromStdString(alice.token));
    if (!picture) {
        const KDError error = errors.at(0).at(0).value<KDError>();
        QCOMPARE(error.action, std::string("uploadUserImage"));
        // The server's own refusal, in its own words.
        QCOMPARE(error.type, int(kd::sdk::KD_ERROR_TYPE_SERVER));
        QCOMPARE(error.code, 1020);
        QCOMPARE(error.msg, std::string("The body is not an image"));
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(done.count(), 1);
    const QColor stored = QImage::fromData(after).pixelColor(32, 32);
    QVERIFY2(stored.red() > 200 && stored.green() < 60, qPrintable(stored.name()));
}

void TestHttpBackend::feedbackUpload_data()
{
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<QString>("uploader"); // empty: refused, "-": anonymous

    QTest::newRow("to the signed-in server") << -1 << true << false << "alice";
    QTest::newRow("to an address") << -1 << true << true << "alice";
    QTest::newRow("to an address without sign-in") << -1 << false << true << "-";
    QTest::newRow("neither sign-in nor address") << -1 << false << false << "";
    QTest::newRow("server error") << int(CFault::Kind::Http500) << true << false << "";
    QTest::newRow("time-out") << int(CFault::Kind::Delay) << true << false << "";
}

void TestHttpBackend::feedbackUpload()
{
    QFETCH(int, faultKind);
    QFETCH(bool, signedIn);
    QFETCH(bool, withAddress);
    QFETCH(QString, uploader);
    const bool uploaded = !uploader.isEmpty();

    prepare(false);
    if (signedIn) {
        QVERIFY(!signIn("alice", "Alice2026!").token.empty());
    } else {
        // The server is known (the sign-in page asked it), but nobody signed in.
        kd::engine::AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    }
    if (faultKind >= 0) {
        m_http->addFault(CFault{"/api/engine/v1/feedback", CFault::Kind(faultKind), kStallMs, -1});
    }
    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024 * 1024, 'z'));
    file.close();
    const int before = m_store.feedbackCount();

    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    QVERIFY(withAddress ? m_manager->uploadFeedbackFilesWithAddress(archive, "alice@example.org", "no sound & more",
                                                                    m_http->baseUrl())
                        : m_manager->uploadFeedbackfile(archive, "alice@example.org", "no sound & more"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() &&
                                 (progress.last().at(0).toInt() == 100 || progress.last().at(0).toInt() < 0),
                             kdtest::kStateWaitMs);
    QCOMPARE(progress.last().at(0).toInt() == 100, uploaded);
    QCOMPARE(m_store.feedbackCount(), before + (uploaded ? 1 : 0));
    if (uploaded) {
        const confserver::CFeedbackRecord record = m_store.feedbacks().back();
        QCOMPARE(record.user, uploader == "-" ? QString() : uploader);
        QCOMPARE(record.contact, QString("alice@example.org"));
        QCOMPARE(record.description, QString("no sound & more"));
        QCOMPARE(record.archive.size(), 1024 * 1024);
    }
    // Progress only grows, and 100 comes once the server has the archive.
    int previous = -1;
    for (int i = 0; i + 1 < progress.count(); ++i) {
        const int value = progress.at(i).at(0).toInt();
        QVERIFY(value > previous && value < 100);
        previous = value;
    }
}

void TestHttpBackend::feedbackUploadsKeepTheirOrder()
{
    prepare(false);
    QVERIFY(!signIn("alice", "Alice2026!").token.empty());
    // The first upload is slow; were they sent side by side, the second would arrive first.
    m_http->addFault(CFault{"/api/engine/v1/feedback", CFault::Kind::Delay, 700, 1});
    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PK archive");
    file.close();
    const size_t before = m_store.feedbacks().size();

    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    QVERIFY(m_manager->uploadFeedbackfile(archive, "first", "one"));
    QVERIFY(m_manager->uploadFeedbackfile(archive, "second", "two"));
    QList<int> finals;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 finals.clear();
                                 for (const QList<QVariant> &event : progress) {
                                     const int value = event.at(0).toInt();
                                     if (value == 100 || value < 0) {
                                         finals << value;
                                     }
                                 }
                                 return finals.size() == 2;
                             }()),
                             kdtest::kStateWaitMs);
    QCOMPARE(finals, (QList<int>{100, 100}));
    const std::vector<confserver::CFeedbackRecord> records = m_store.feedbacks();
    QCOMPARE(records.size(), before + 2);
    QCOMPARE(records.at(before).contact, QString("first"));
    QCOMPARE(records.at(before + 1).contact, QString("second"));
}

void TestHttpBackend::feedbackTokenStaysWithItsServer_data()
{
    QTest::addColumn<bool>("signInTls");
    QTest::addColumn<QString>("address");  // %1: the relay's port, %2: the other server's
    QTest::addColumn<QString>("uploader"); // empty: nothing arrived, "-": anonymous

    QTest::newRow("the issuing server, plain as issued") << false << "http://127.0.0.1:%1"
                                                         << "alice";
    QTest::newRow("the issuing server, secure as issued") << true << "https://127.0.0.1:%1"
                                                          << "alice";
    QTest::newRow("the issuing server, by its name") << true << "localhost:%1"
                                                     << "-";
    QTest::newRow("issued over https, sent over http") << true << "http://127.0.0.1:%1"
                                                       << "";
    QTest::newRow("another server") << false << "https://127.0.0.1:%2"
                                    << "-";
}

void TestHttpBackend::feedbackTokenStaysWithItsServer()
{
    QFETCH(bool, signInTls);
    QFETCH(QString, address);
    QFETCH(QString, uploader);

    prepare(signInTls);
    CRecordingRelay relay(quint16(server(signInTls).port()));
    QVERIFY(relay.start());
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QVERIFY(
        m_manager->avlogin("127.0.0.1", relay.port(), "alice", m_manager->encryptPassword(1, "Alice2026!").c_str()));
    QVERIFY(logins.wait(kdtest::kStateWaitMs) || !logins.isEmpty());
    const QByteArray token =
        QUrl::toPercentEncoding(QString::fromStdString(logins.at(0).at(0).value<KDUserInfo>().token));
    QVERIFY(!token.isEmpty());

    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PK archive");
    file.close();
    const int before = m_store.feedbackCount();
    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    address.replace("%1", QString::number(relay.port())).replace("%2", QString::number(server(!signInTls).port()));
    QVERIFY(m_manager->uploadFeedbackFilesWithAddress(archive, "alice@example.org", "no sound", address));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() &&
                                 (progress.last().at(0).toInt() == 100 || progress.last().at(0).toInt() < 0),
                             kdtest::kStateWaitMs);
    QCOMPARE(m_store.feedbackCount(), before + (uploader.isEmpty() ? 0 : 1));
    if (!uploader.isEmpty()) {
        QCOMPARE(m_store.feedbacks().back().user, uploader == "-" ? QString() : uploader);
    }
    // A token issued over https never crosses the path in clear text.
    if (signInTls) {
        QVERIFY(!relay.seen().contains(token));
    }
}

void TestHttpBackend::releaseCutsAWaitingSignInShort()
{
    prepare(false);
    m_http->addFault(CFault{"/api/engine/v1/login", CFault::Kind::Delay, kStallMs, -1});
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->avlogin("127.0.0.1", unsigned(m_http->port()), "alice",
                               m_manager->encryptPassword(1, "Alice2026!").c_str()));
    // Long enough for the request to be on the wire.
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    CKDSdkManager::releaseInstance();
    // Well before the engine's own limit would have ended the request.
    QVERIFY2(clock.elapsed() < kSlowMachineLimitMs / 2, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(100);
    QCOMPARE(errors.count(), 0);
}

bool TestHttpBackend::enter(const QByteArray &account)
{
    if (account.isEmpty()) {
        AVFeature feature;
        return m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature);
    }
    const QByteArray password = account.left(1).toUpper() + account.mid(1) + "2026!";
    return !signIn(account.constData(), password.constData()).token.empty();
}

QStringList TestHttpBackend::participantsOf(const QString &number)
{
    QStringList names;
    for (const QJsonValue &value : m_store.peopleIn(number).value.toArray()) {
        names << value.toObject().value("name").toString();
    }
    return names;
}

void TestHttpBackend::checkEndedWithTheMeeting(QSignalSpy &ended, QSignalSpy &errors)
{
    checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_CALL, kd::sdk::KD_CALL_END_MEETING_ENDED);
}

void TestHttpBackend::checkEndedWith(QSignalSpy &ended, QSignalSpy &errors, int type, int code)
{
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    for (const KDError &reason : {ended.at(0).at(0).value<KDCallInfo>().err, errors.at(0).at(0).value<KDError>()}) {
        QCOMPARE(reason.action, std::string("onCallEnd"));
        QCOMPARE(reason.type, type);
        QCOMPARE(reason.code, code);
    }
    // Nothing more follows once the engine has done all it was doing.
    QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(errors.count(), 1);
}

void TestHttpBackend::takesPartWhileInTheCall_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("controllable");
    QTest::addColumn<QStringList>("listed");
    const QString guest = QSysInfo::machineHostName();
    const QStringList organiser{"Bob Brand", "Cleo Cruz", "Alice Archer"};
    QTest::newRow("organiser hangs up") << QByteArray("alice") << "hang up" << true << organiser;
    QTest::newRow("organiser, far end ends") << QByteArray("alice") << "far end" << true << organiser;
    QTest::newRow("organiser, engine released") << QByteArray("alice") << "release" << true << organiser;
    QTest::newRow("listed participant") << QByteArray("bob") << "hang up" << false
                                        << QStringList{"Bob Brand", "Cleo Cruz"};
    QTest::newRow("guest") << QByteArray() << "hang up" << false << QStringList{"Bob Brand", "Cleo Cruz", guest};
}

void TestHttpBackend::takesPartWhileInTheCall()
{
    QFETCH(QByteArray, account);
    QFETCH(QString, ending);
    QFETCH(bool, controllable);
    QFETCH(QStringList, listed);
    prepare(false);
    QVERIFY(enter(account));
    const QStringList before = participantsOf("70001");
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut("70001", account != "bob"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);

    QCOMPARE(participantsOf("70001"), listed);
    QCOMPARE(m_manager->conferenceControllable(), controllable);

    if (ending == "hang up") {
        QVERIFY(m_manager->hangUp());
    } else if (ending == "far end") {
        kd::sdk::currentEngineControl()->injectRemoteHangUp(0);
    } else {
        CKDSdkManager::releaseInstance();
        // Released, the engine has left before it went.
        QCOMPARE(participantsOf("70001").size(), before.size() - (account == "bob" ? 1 : 0));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(participantsOf("70001").size(), before.size() - (account == "bob" ? 1 : 0),
                              kdtest::kStateWaitMs);
    QVERIFY(!m_manager->conferenceControllable());
}

void TestHttpBackend::callKeepsItsPlace_data()
{
    QTest::addColumn<QByteArray>("account"); // empty: a guest
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("listedAs");
    QTest::newRow("guest") << QByteArray() << QByteArray("70001") << QSysInfo::machineHostName();
    QTest::newRow("member, its password guessed by others")
        << QByteArray("bob") << QByteArray("70002*4711") << "Bob Brand";
}

// A call keeps its place at the server for as long as it lasts: its engine
// asks about the meeting more often than the server lets a silent entry
// stay. A member gets in while others have guessed the password too often.
void TestHttpBackend::callKeepsItsPlace()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, number);
    QFETCH(QString, listedAs);
    prepare(false);
    QVERIFY(enter(account));
    m_http->setPasswordAttemptLimit(1, 1, std::chrono::minutes(1));
    QNetworkRequest guess(QUrl(m_http->baseUrl() + "/api/engine/v1/meetings/70002/password"));
    guess.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *guessed = m_network.post(guess, QByteArray(R"({"password": "0000"})"));
    QSignalSpy answered(guessed, &QNetworkReply::finished);
    QVERIFY(guessed->isFinished() || answered.wait(kdtest::kStateWaitMs));
    guessed->deleteLater();
    QCOMPARE(guessed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);

    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    const QString meeting = QString::fromLatin1(number.left(5));
    QVERIFY(participantsOf(meeting).contains(listedAs));

    // Two questions after the clock moved: the later one came after it, and was answered.
    const std::string stateRoute = "/meetings/" + meeting.toStdString() + "/state";
    const size_t asked = m_http->requestsTo(stateRoute).size();
    m_store.advanceClock(CConfStore::kPresenceTimeout * 3 / 4);
    QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
    m_store.advanceClock(CConfStore::kPresenceTimeout * 3 / 4);
    QVERIFY2(participantsOf(meeting).contains(listedAs), qPrintable(participantsOf(meeting).join(", ")));
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestHttpBackend::remoteVideoFollowsTheMeeting_data()
{
    QTest::addColumn<QByteArray>("account"); // empty: a guest
    QTest::addColumn<QByteArray>("number");
    // Who else is in the meeting when the caller gets in.
    QTest::addColumn<int>("others");
    // The name the caller is listed under, which one who joins later gives too.
    QTest::addColumn<QString>("callersName");
    QTest::addColumn<bool>("serverFailsMeanwhile");
    QTest::newRow("guest") << QByteArray() << QByteArray("70001") << 2 << QSysInfo::machineHostName() << false;
    QTest::newRow("member listed before, the server failing")
        << QByteArray("bob") << QByteArray("70001") << 1 << "Bob Brand" << true;
    QTest::newRow("first in a meeting with a password")
        << QByteArray("bob") << QByteArray("70002*4711") << 0 << "Bob Brand" << false;
}

// The remote video shows who is in the meeting as the server lists them,
// within a few seconds of each join and leave, never the caller itself (not
// even when another gives the same name), nor the meeting's name in place of
// people. A server that fails to say leaves the picture as it was.
void TestHttpBackend::remoteVideoFollowsTheMeeting()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, number);
    QFETCH(int, others);
    QFETCH(QString, callersName);
    QFETCH(bool, serverFailsMeanwhile);
    prepare(false);
    QVERIFY(enter(account));
    QWidget remote;
    remote.resize(320, 180);
    remote.show();
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->setRemoteVideoWindow(remote.winId()));
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    const auto tiles = [control, &remote] {
        const kd::sdk::KDRenderStats stats = control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        return stats.window == uint64_t(remote.winId()) && stats.framesPainted > 0 ? stats.tiles : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others, kdtest::kStateWaitMs);

    const QString meeting = QString::fromLatin1(number.left(5));
    const QString password = QString::fromLatin1(number.mid(6));
    const CResult joined = m_store.joinMeeting(
        QString(), meeting, QJsonDocument(QJsonObject{{"displayName", callersName}, {"password", password}}).toJson());
    QCOMPARE(joined.errorCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others + 1, kdtest::kStateWaitMs);

    const std::string listRoute = "/meetings/" + meeting.toStdString() + "/participants";
    if (serverFailsMeanwhile) {
        m_http->addFault(CFault{listRoute, CFault::Kind::Http500, 0, -1});
    }
    const size_t asked = m_http->requestsTo(listRoute).size();
    const QJsonObject leaving{{"participantId", joined.value.toObject().value("participantId")}};
    QCOMPARE(m_store.leaveMeeting(meeting, QJsonDocument(leaving).toJson()).errorCode, 0);
    if (serverFailsMeanwhile) {
        QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(listRoute).size() >= asked + 2, kdtest::kStateWaitMs);
        QCOMPARE(tiles(), others + 1);
        m_http->clearFaults();
    }
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), others, kdtest::kStateWaitMs);
    QVERIFY(m_manager->hangUp());
}

void TestHttpBackend::callEndsWithTheMeeting_data()
{
    QTest::addColumn<bool>("guest");
    QTest::addColumn<QByteArray>("number");
    // How the organiser ends the meeting over the REST API; empty: it runs on.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("serverCannotSay");
    QTest::addColumn<bool>("ends");
    const QString terminate = "meetings/1/control/terminate";
    QTest::newRow("terminated by its host")
        << false << QByteArray("70001") << QByteArray("PUT") << terminate << false << true;
    QTest::newRow("guest's meeting terminated")
        << true << QByteArray("70001") << QByteArray("PUT") << terminate << false << true;
    QTest::newRow("deleted before its start")
        << false << QByteArray("70003") << QByteArray("DELETE") << QString("meetings/3") << false << true;
    QTest::newRow("still running") << false << QByteArray("70001") << QByteArray() << QString() << false << false;
    QTest::newRow("server cannot say") << false << QByteArray("70001") << QByteArray("PUT") << terminate << true
                                       << false;
}

// A meeting ended at the server ends the call in it, as a far end that hangs
// up with a reason does; only the server's word ends it.
void TestHttpBackend::callEndsWithTheMeeting()
{
    QFETCH(bool, guest);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, verb);
    QFETCH(QString, resource);
    QFETCH(bool, serverCannotSay);
    QFETCH(bool, ends);
    prepare(false);
    // Alice organises the meetings; a guest's meeting she ends from elsewhere.
    std::string organiser = m_store.issueToken(1).toStdString();
    if (guest) {
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    } else {
        organiser = signIn("alice", "Alice2026!").token;
        QVERIFY(!organiser.empty());
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    const std::string stateRoute = "/meetings/" + number.toStdString() + "/state";
    const size_t asked = m_http->requestsTo(stateRoute).size();
    if (!verb.isEmpty()) {
        QCOMPARE(restStatus(verb, resource, organiser), 204);
    }

    if (ends) {
        checkEndedWithTheMeeting(ended, errors);
        return;
    }
    // A second question after the end came means the first answer was read,
    // and the call goes on.
    QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
    QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestHttpBackend::queueEndsWithTheMeeting_data()
{
    QTest::addColumn<QByteArray>("number");
    // How the organiser ends the meeting while the caller waits; empty: it runs on.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("serverCannotSay");
    // Queues long enough that only the end of the meeting ends them in time.
    QTest::newRow("terminated while waiting")
        << QByteArray("70005") << QByteArray("PUT") << QString("meetings/5/control/terminate") << false;
    QTest::newRow("deleted while waiting")
        << QByteArray("70006") << QByteArray("DELETE") << QString("meetings/6") << false;
    QTest::newRow("still running") << QByteArray("70004") << QByteArray() << QString() << false;
    QTest::newRow("server cannot say") << QByteArray("70004") << QByteArray() << QString() << true;
}

// A caller waiting in a meeting's queue never gets into a meeting that is
// over: the dial ends as the meeting did, without a call; a meeting that runs
// on is asked about before the call begins, and only the server's word ends it.
void TestHttpBackend::queueEndsWithTheMeeting()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, verb);
    QFETCH(QString, resource);
    QFETCH(bool, serverCannotSay);
    prepare(false);
    const std::string organiser = signIn("alice", "Alice2026!").token;
    QVERIFY(!organiser.empty());
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    QSignalSpy waiting(m_manager, &CKDSdkManager::eventWaitQueue);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->dialOut(number.constData(), true));
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), kdtest::kStateWaitMs);

    if (!verb.isEmpty()) {
        QCOMPARE(restStatus(verb, resource, organiser), 204);
        checkEndedWithTheMeeting(ended, errors);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(connected.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QCOMPARE(ended.count(), 0);
    // The call's first request about its meeting is its network rating; the
    // question whether the meeting still runs came before the call began.
    // The rating is asked for from the engine's own thread once the call is
    // connected: it may come after the event.
    const QString meeting = "/meetings/" + QString::fromLatin1(number);
    QStringList asked;
    const auto ratedAfterJoin = [&] {
        asked.clear();
        for (const std::string &target : m_http->requestsTo(meeting.toStdString())) {
            const QString path = QString::fromStdString(target).section('?', 0, 0);
            asked << path.mid(path.indexOf(meeting) + meeting.size());
        }
        const int joined = asked.indexOf("/join");
        return joined >= 0 && asked.indexOf(QString(), joined) > joined;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ratedAfterJoin(), qPrintable(asked.join(' ')), kdtest::kStateWaitMs);
    const int rated = asked.indexOf(QString(), asked.indexOf("/join"));
    QCOMPARE(asked.at(rated - 1), QString("/state"));
    QVERIFY(m_manager->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
}

void TestHttpBackend::ringFromTheServer_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("password"); // the answer's
    QTest::addColumn<bool>("serverCannotSay");
    QTest::addColumn<bool>("terminated"); // the organiser ends the meeting while it rings
    QTest::addColumn<bool>("answered");
    // How the call ends: 0 it connects, else the error's type and code.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    using namespace kd::sdk;
    const int call = KD_ERROR_TYPE_CALL;
    const int server = KD_ERROR_TYPE_SERVER;
    const int ended = KD_CALL_END_MEETING_ENDED;
    QTest::newRow("answered: joins its meeting") << QByteArray("70001") << "" << false << false << true << 0 << 0;
    QTest::newRow("answered: the join's own refusal") << QByteArray("70002") << "" << false << false << true << server
                                                      << int(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED);
    QTest::newRow("answered with the meeting's password")
        << QByteArray("70002") << "4711" << false << false << true << 0 << 0;
    QTest::newRow("answered with a wrong password") << QByteArray("70002") << "1234" << false << false << true << server
                                                    << int(KD_SERVER_ERROR_WRONG_MEETING_PASSWORD);
    QTest::newRow("its meeting ends while it rings")
        << QByteArray("70001") << "" << false << true << false << call << ended;
    QTest::newRow("answered after its meeting ended")
        << QByteArray("70001") << "" << false << true << true << call << ended;
    // Only the server's word ends a ring; the answer hears what the join hears.
    QTest::newRow("server cannot say") << QByteArray("70001") << "" << true << true << true << call << ended;
}

// A ring from the server invites into a meeting: answering it joins the
// meeting there as a dial does, and a meeting that ends takes its ring along.
void TestHttpBackend::ringFromTheServer()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, password);
    QFETCH(bool, serverCannotSay);
    QFETCH(bool, terminated);
    QFETCH(bool, answered);
    QFETCH(int, type);
    QFETCH(int, code);
    prepare(false);
    // Alice organises the meetings and is in none of them yet.
    QVERIFY(!signIn("alice", "Alice2026!").token.empty());
    if (serverCannotSay) {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    }
    QSignalSpy incoming(m_manager, &CKDSdkManager::eventCallIncoming);
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    const QJsonObject ring{{"account", "alice"}, {"from", "Bob Brand"}, {"number", QString::fromLatin1(number)}};
    QVERIFY(!m_store.ring(QJsonDocument(ring).toJson()).isError());
    QTRY_COMPARE_WITH_TIMEOUT(incoming.count(), 1, kdtest::kStateWaitMs);
    const QStringList before = participantsOf(QString::fromLatin1(number));

    if (terminated) {
        const std::string stateRoute = "/meetings/" + number.toStdString() + "/state";
        const size_t asked = m_http->requestsTo(stateRoute).size();
        QVERIFY(m_store.terminateMeeting(m_store.issueToken(1), "1").noContent);
        if (serverCannotSay) {
            // Asked twice since: the first answer was read, and it rings on.
            QTRY_VERIFY_WITH_TIMEOUT(m_http->requestsTo(stateRoute).size() >= asked + 2, kdtest::kStateWaitMs);
            QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(ended.count(), 0);
        }
    }
    if (answered) {
        // Its meeting may have been seen to end first: then there is nothing
        // to answer. A password goes with a dial into the ringing meeting.
        if (password.isEmpty()) {
            m_manager->acceptCall(true);
        } else {
            m_manager->dialOut(QByteArray(number + '*' + password.toUtf8()).constData(), true);
        }
    }
    if (type == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
        const KDCallInfo call = connected.at(0).at(0).value<KDCallInfo>();
        QCOMPARE(call.peer, std::string(number == "70001" ? "Standup" : "Board"));
        QCOMPARE(participantsOf(QString::fromLatin1(number)), before + QStringList{"Alice Archer"});
        QVERIFY(m_manager->hangUp());
        QTRY_COMPARE_WITH_TIMEOUT(participantsOf(QString::fromLatin1(number)), before, kdtest::kStateWaitMs);
        QCOMPARE(errors.count(), 0);
        return;
    }
    checkEndedWith(ended, errors, type, code);
    QCOMPARE(connected.count(), 0);
    QVERIFY(!participantsOf(QString::fromLatin1(number)).contains("Alice Archer"));
}

void TestHttpBackend::rejoinOfAnEndedMeeting_data()
{
    QTest::addColumn<bool>("guest");
    QTest::addColumn<bool>("joinedBefore");
    // What the server has forgotten since: "meeting" what it kept of the
    // meeting (not its number), "number" that too.
    QTest::addColumn<QString>("forgotten");
    // "state" the server cannot say whether it ended; "answer" it answers the
    // dial as for a number it never had (4205), once.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    using namespace kd::sdk;
    const int call = KD_ERROR_TYPE_CALL;
    const int ended = KD_CALL_END_MEETING_ENDED;
    const int server = KD_ERROR_TYPE_SERVER;
    const int missing = KD_SERVER_ERROR_MEETING_UNAVAILABLE;
    QTest::newRow("member") << false << true << ""
                            << "" << call << ended;
    QTest::newRow("member, meeting forgotten") << false << true << "meeting"
                                               << "" << call << ended;
    QTest::newRow("guest") << true << true << ""
                           << "" << call << ended;
    QTest::newRow("guest, meeting forgotten") << true << true << "meeting"
                                              << "" << call << ended;
    // After a restart of the client: the server's word alone tells.
    QTest::newRow("never joined") << false << false << ""
                                  << "" << call << ended;
    QTest::newRow("guest, never joined") << true << false << "meeting"
                                         << "" << call << ended;
    QTest::newRow("server cannot say") << false << true << ""
                                       << "state" << call << ended;
    QTest::newRow("answered as no meeting, joined before") << false << true << ""
                                                           << "answer" << call << ended;
    // Nobody can tell any more: the user reads the server's words.
    QTest::newRow("answered as no meeting") << false << false << ""
                                            << "answer" << server << missing;
    QTest::newRow("number forgotten") << false << false << "number"
                                      << "" << server << missing;
    QTest::newRow("number forgotten, joined before") << false << true << "number"
                                                     << "" << server << missing;
}

// Dialling a meeting again after it ended: the user hears that it ended,
// whether the server still keeps it or not, and no call begins.
void TestHttpBackend::rejoinOfAnEndedMeeting()
{
    QFETCH(bool, guest);
    QFETCH(bool, joinedBefore);
    QFETCH(QString, forgotten);
    QFETCH(QString, fault);
    QFETCH(int, type);
    QFETCH(int, code);
    prepare(false);
    QByteArray number = "70001";
    if (guest) {
        AVFeature feature;
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
        number += "@127.0.0.1:" + QByteArray::number(m_http->port());
    } else {
        QVERIFY(!signIn("bob", "Bob2026!").token.empty());
    }
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    if (joinedBefore) {
        QVERIFY(m_manager->dialOut(number.constData(), true));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
        QVERIFY(m_manager->hangUp());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kdtest::kStateWaitMs);
        // It has left the meeting at the server: a fault below is for the dial.
        QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    }
    const QString organiser = m_store.issueToken(1);
    QVERIFY(m_store.terminateMeeting(organiser, "1").noContent);
    if (!forgotten.isEmpty()) {
        // Another meeting of the organiser ends, and only the newest ended one is kept.
        m_store.setEndedMeetingsKept(1, 1);
        if (forgotten == "number") {
            m_store.setEndedNumbersKept(1);
        }
        QVERIFY(m_store.terminateMeeting(organiser, "4").noContent);
        QCOMPARE(m_store.terminateMeeting(organiser, "1").errorCode, confserver::codes::kMeetingMissing);
    }
    if (fault == "state") {
        m_http->addFault(CFault{"/state", CFault::Kind::Http500, 0, -1});
    } else if (fault == "answer") {
        m_http->addFault(
            CFault{"/meetings/70001", CFault::Kind::ErrorCode, kd::sdk::KD_SERVER_ERROR_MEETING_UNAVAILABLE, 1});
    }
    ended.clear();
    errors.clear();

    QVERIFY(m_manager->dialOut(number.constData(), true));
    checkEndedWith(ended, errors, type, code);
    QCOMPARE(connected.count(), joinedBefore ? 1 : 0);
    if (type == kd::sdk::KD_ERROR_TYPE_SERVER && fault.isEmpty()) {
        QCOMPARE(errors.at(0).at(0).value<KDError>().msg, std::string("The meeting does not exist"));
    }
}

// While a meeting's password is being guessed, a guest who knows it is
// refused for a while and hears from the server how long; a member of the
// meeting, signed in, is not held back.
void TestHttpBackend::guessedPasswordTellsWhenToTryAgain()
{
    prepare(false);
    m_http->setPasswordAttemptLimit(2, 5, std::chrono::minutes(1));
    AVFeature feature;
    QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    const QByteArray server = "@127.0.0.1:" + QByteArray::number(m_http->port());
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    for (const char *guess : {"1111", "2222"}) {
        QVERIFY(m_manager->dialOut(QByteArray("70002*" + QByteArray(guess) + server).constData(), true));
        checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_SERVER, kd::sdk::KD_SERVER_ERROR_WRONG_MEETING_PASSWORD);
        ended.clear();
        errors.clear();
    }
    QVERIFY(m_manager->dialOut(QByteArray("70002*4711" + server).constData(), true));
    checkEndedWith(ended, errors, kd::sdk::KD_ERROR_TYPE_SERVER, kd::sdk::KD_SERVER_ERROR_TOO_MANY_ATTEMPTS);
    for (const KDError &reason : {ended.at(0).at(0).value<KDCallInfo>().err, errors.at(0).at(0).value<KDError>()}) {
        QCOMPARE(reason.params.size(), size_t(1));
        const int seconds = QString::fromStdString(reason.params.front()).toInt();
        QVERIFY2(seconds >= 1 && seconds <= 60, reason.params.front().c_str());
    }

    QVERIFY(!signIn("bob", "Bob2026!").token.empty());
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    QVERIFY(m_manager->dialOut("70002*4711", true));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kdtest::kStateWaitMs);
    QVERIFY(m_manager->hangUp());
}

// Ids and limits that no integer of the engine holds read as missing (0),
// never as whatever an out-of-range conversion gives.
void TestHttpBackend::numbersOutOfRangeReadAsMissing_data()
{
    QTest::addColumn<QByteArray>("numbers"); // the account's "id" and "endpointId"
    QTest::addColumn<QByteArray>("limits");  // the password policy's lengths
    QTest::addColumn<qulonglong>("userId");
    QTest::addColumn<qulonglong>("deviceId");
    QTest::addColumn<int>("minLength");
    QTest::newRow("in range") << QByteArray(R"("id": 42, "endpointId": 1042)")
                              << QByteArray(R"("minLength": 8, "maxLength": 32)") << 42ull << 1042ull << 8;
    QTest::newRow("negative id") << QByteArray(R"("id": -1, "endpointId": -1042)")
                                 << QByteArray(R"("minLength": -1e300, "maxLength": 32)") << 0ull << 0ull << 0;
    QTest::newRow("beyond 64 bits") << QByteArray(R"("id": 1e30, "endpointId": 1.8446744073709552e19)")
                                    << QByteArray(R"("minLength": 1e300, "maxLength": 4294967296)") << 0ull << 0ull
                                    << 0;
    QTest::newRow("largest exact") << QByteArray(R"("id": 9007199254740992, "endpointId": 0)")
                                   << QByteArray(R"("minLength": 2147483647, "maxLength": 1)") << 9007199254740992ull
                                   << 0ull << 2147483647;
}

void TestHttpBackend::numbersOutOfRangeReadAsMissing()
{
    QFETCH(QByteArray, numbers);
    QFETCH(QByteArray, limits);
    QFETCH(qulonglong, userId);
    QFETCH(qulonglong, deviceId);
    QFETCH(int, minLength);
    CCannedServer canned({{"/api/engine/v1/login", R"({"token": "t0k3n", "user": {"name": "zed", )" + numbers + "}}"},
                          {"/api/engine/v1/passwordPolicy", "{" + limits + "}"}});
    QVERIFY(canned.start());
    prepare(false);
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QVERIFY(m_manager->avlogin("127.0.0.1", canned.port(), "zed", m_manager->encryptPassword(1, "pw").c_str()));
    QVERIFY(logins.wait(kdtest::kStateWaitMs) || !logins.isEmpty());
    const KDUserInfo user = logins.at(0).at(0).value<KDUserInfo>();
    QCOMPARE(qulonglong(user.userId), userId);
    QCOMPARE(qulonglong(user.deviceId), deviceId);
    QCOMPARE(m_manager->getPasswordPolicy().minLength, minLength);
}

bool TestHttpBackend::guestIn(const CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles)
{
    prepare(false);
    remote.resize(320, 180);
    remote.show();
    QSignalSpy connected(m_manager, &CKDSdkManager::eventCallConnected);
    // The server in the dial: a feature query would wait on this thread, which serves it.
    const QByteArray dial = "70001@127.0.0.1:" + QByteArray::number(scripted.port());
    if (!m_manager->dialOut(dial.constData(), true) ||
        !(connected.wait(kdtest::kStateWaitMs) || !connected.isEmpty()) ||
        !m_manager->setRemoteVideoWindow(remote.winId())) {
        return false;
    }
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    *tiles = [control, &remote] {
        const kd::sdk::KDRenderStats stats = control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        return stats.window == uint64_t(remote.winId()) && stats.framesPainted > 0 ? stats.tiles : -1;
    };
    return true;
}

bool TestHttpBackend::guestSeesOne(CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles)
{
    return scripted.start() && guestIn(scripted, remote, tiles) &&
           QTest::qWaitFor([tiles] { return (*tiles)() == 1; }, kdtest::kStateWaitMs);
}

void TestHttpBackend::oddParticipantsLeaveTheOthersShown_data()
{
    QTest::addColumn<QByteArray>("participants");
    QTest::addColumn<int>("shown");
    QTest::newRow("half a character, escaped")
        << QByteArray(R"([{"name": "Ann"}, {"name": "a\ud83d"}, {"name": "Bo"}])") << 3;
    QTest::newRow("a second half alone, and a key cut so")
        << QByteArray(R"([{"name": "\udc00z"}, {"name": "Bo", "\ud83d": 1}])") << 2;
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("[{\"name\": \"Ann\"}, {\"name\": \"a\xf0\x9f\"}, {\"name\": \"\xff\xc0\xaf\xed\xa0\x80\"}]")
        << 3;
    QTest::newRow("entries of the wrong types")
        << QByteArray(R"([{"name": "Ann"}, {"name": 42}, "Cy", null, [], {"name": {"first": "Di"}},
                          {"name": "Bo", "self": "no"}])")
        << 2;
}

// One participant's broken name, or an entry that is no participant, never
// costs the others their join or their view of the meeting.
void TestHttpBackend::oddParticipantsLeaveTheOthersShown()
{
    QFETCH(QByteArray, participants);
    QFETCH(int, shown);
    CScriptedServer scripted(participants, CScriptedServer::Endless::None);
    QVERIFY(scripted.start());
    QWidget remote;
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    std::function<int()> tiles;
    QVERIFY(guestIn(scripted, remote, &tiles));
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), shown, kdtest::kStateWaitMs);

    // Read again while in the call: still the same people.
    const QByteArray list = "/api/engine/v1/meetings/70001/participants";
    const int asked = scripted.requestsTo(list);
    QTRY_VERIFY_WITH_TIMEOUT(scripted.requestsTo(list) >= asked + 2, kdtest::kStateWaitMs);
    QCOMPARE(tiles(), shown);
    QVERIFY(ended.isEmpty());
    QVERIFY(m_manager->hangUp());
}

void TestHttpBackend::endlessAnswersEndAtTheirBounds_data()
{
    QTest::addColumn<int>("endless");
    QTest::newRow("chunked without end") << int(CScriptedServer::Endless::Chunked);
    QTest::newRow("a length of a petabyte") << int(CScriptedServer::Endless::HugeLength);
    QTest::newRow("until the server closes") << int(CScriptedServer::Endless::UntilClosed);
    QTest::newRow("headers without end") << int(CScriptedServer::Endless::Headers);
    // A few bytes every 100 ms: never silent for as long as the request's limit.
    QTest::newRow("time-out") << int(CScriptedServer::Endless::Trickle);
}

// A participant list that never ends fails at its route's bound (size or
// time) and the call's watch goes on asking; what the engine reads stays
// within that bound, and the picture stays as it was.
void TestHttpBackend::endlessAnswersEndAtTheirBounds()
{
    QFETCH(int, endless);
    CScriptedServer scripted(R"([{"name": "Ann"}])", CScriptedServer::Endless(endless));
    QWidget remote;
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    std::function<int()> tiles;
    QVERIFY(guestSeesOne(scripted, remote, &tiles));

    const QByteArray list = "/api/engine/v1/meetings/70001/participants";
    QTRY_VERIFY_WITH_TIMEOUT(scripted.requestsTo(list) >= 3, 2 * kdtest::kStateWaitMs);
    // The bound is 4 MiB; the sockets' buffers on both sides hold some more.
    QVERIFY2(scripted.mostSentInOneAnswer() < 64ll * 1024 * 1024,
             qPrintable(QString::number(scripted.mostSentInOneAnswer())));
    QCOMPARE(tiles(), 1);
    QVERIFY(ended.isEmpty());
    QVERIFY(m_manager->hangUp());
}

void TestHttpBackend::resetAfterAnAnswer_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<bool>("whole");
    QTest::newRow("to the close") << int(CScriptedServer::Framing::Close) << false;
    QTest::newRow("of a given length") << int(CScriptedServer::Framing::Length) << true;
    QTest::newRow("chunked to its last chunk") << int(CScriptedServer::Framing::Chunked) << true;
}

// A list that ends with the connection is whole only when the server closes
// the connection; reset, it may be cut anywhere, here where what came reads
// as a list of its own. A list whose end the answer marked stands, reset
// after or not.
void TestHttpBackend::resetAfterAnAnswer()
{
    QFETCH(int, framing);
    QFETCH(bool, whole);
    CScriptedServer scripted(R"([{"name": "Ann"}])", CScriptedServer::Endless::None);
    QWidget remote;
    QSignalSpy ended(m_manager, &CKDSdkManager::eventCallEnd);
    std::function<int()> tiles;
    QVERIFY(guestSeesOne(scripted, remote, &tiles));

    scripted.resetAfterList(R"([{"name": "Ann"}, {"name": "Bo"}])", CScriptedServer::Framing(framing));
    const QByteArray list = "/api/engine/v1/meetings/70001/participants";
    if (whole) {
        QTRY_COMPARE_WITH_TIMEOUT(tiles(), 2, kdtest::kStateWaitMs);
    } else {
        const int asked = scripted.requestsTo(list);
        QTRY_VERIFY_WITH_TIMEOUT(scripted.requestsTo(list) >= asked + 3, 2 * kdtest::kStateWaitMs);
        QCOMPARE(tiles(), 1);
    }
    QVERIFY(ended.isEmpty());
    QVERIFY(m_manager->hangUp());
}

QTEST_MAIN(TestHttpBackend)
#include "tst_httpbackend.moc"
