#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

#include "httpbackendfixture.h"

using namespace kd::engine;
using kd_app::models::CKDSdkManager;

namespace {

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

// Servers that answer what no real one does: numbers out of range, odd
// participants, answers without end or cut short by a reset. The engine
// reads within its bounds, and what it shows stays sound.
class TestHostileServers : public CHttpBackendFixture
{
    Q_OBJECT

public:
    // These servers are the test's own: the local one is not started.
    TestHostileServers() : CHttpBackendFixture(false) {}

private slots:
    void numbersOutOfRangeReadAsMissing_data();
    void numbersOutOfRangeReadAsMissing();
    void oddParticipantsLeaveTheOthersShown_data();
    void oddParticipantsLeaveTheOthersShown();
    void endlessAnswersEndAtTheirBounds_data();
    void endlessAnswersEndAtTheirBounds();
    void resetAfterAnAnswer_data();
    void resetAfterAnAnswer();

private:
    // Makes the client a guest in the scripted server's meeting, its remote
    // video in the window; tiles tells how many people that video shows
    // (-1: nothing painted yet).
    bool guestIn(const CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles);
    // Starts the scripted server of one participant, makes the client a
    // guest there and waits until its video shows that one.
    bool guestSeesOne(CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles);
};

bool TestHostileServers::guestIn(const CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles)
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

bool TestHostileServers::guestSeesOne(CScriptedServer &scripted, QWidget &remote, std::function<int()> *tiles)
{
    return scripted.start() && guestIn(scripted, remote, tiles) &&
           QTest::qWaitFor([tiles] { return (*tiles)() == 1; }, kdtest::kStateWaitMs);
}

// Ids and limits that no integer of the engine holds read as missing (0),
// never as whatever an out-of-range conversion gives.
void TestHostileServers::numbersOutOfRangeReadAsMissing_data()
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

void TestHostileServers::numbersOutOfRangeReadAsMissing()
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

void TestHostileServers::oddParticipantsLeaveTheOthersShown_data()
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
void TestHostileServers::oddParticipantsLeaveTheOthersShown()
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

void TestHostileServers::endlessAnswersEndAtTheirBounds_data()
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
void TestHostileServers::endlessAnswersEndAtTheirBounds()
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

void TestHostileServers::resetAfterAnAnswer_data()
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
void TestHostileServers::resetAfterAnAnswer()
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

QTEST_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
