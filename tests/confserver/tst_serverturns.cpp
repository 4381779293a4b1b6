#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "statewait.h"
#include "whiteboard/cwhiteboards.h"
#include "limitedserver.h"

using confserver::CServerLimits;

namespace {

// The status of an answer's head; 0 without one.
int statusOf(const QByteArray &head)
{
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

// One request on a connection of its own from `source`, closed after the
// answer: the answer's status, 0 without one or when the connection stays
// open, and its body.
int ask(quint16 port, const char *source, const QByteArray &request, QByteArray *body = nullptr)
{
    CRawConnection connection(port, source);
    const int status = connection.send(request) ? statusOf(connection.head(30000)) : 0;
    if (!connection.ends(30000)) {
        return 0;
    }
    if (body) {
        *body = connection.read(std::numeric_limits<int>::max(), 0);
    }
    return status;
}

QByteArray closingGet(const QString &path)
{
    return "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

} // namespace

// One member's requests take turns among themselves at the server: a
// flood of his leaves another member his pace.
class TestServerTurns : public QObject
{
    Q_OBJECT

private slots:
    void oneMembersFloodLeavesOthersTheirPace_data();
    void oneMembersFloodLeavesOthersTheirPace();
    void aTurnGoesBackWithItsAnswer();
    void aWaitingPollHoldsNoTurn();
};

void TestServerTurns::oneMembersFloodLeavesOthersTheirPace_data()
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
void TestServerTurns::oneMembersFloodLeavesOthersTheirPace()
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
    std::atomic<int> asked{0};
    std::vector<std::thread> flood;
    // The flood ends, and its threads are joined, however the test leaves.
    const auto stopFlood = [&done, &flood] {
        done = true;
        for (std::thread &thread : flood) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    };
    const auto stopped = qScopeGuard(stopFlood);
    for (int i = 0; i < connections; ++i) {
        const QByteArray source = "127.0.1." + QByteArray::number(10 + i % addresses);
        flood.emplace_back([&, source] {
            while (!done) {
                CRawConnection connection(port, source.constData());
                const bool sent = connection.send(request);
                ++asked;
                const int status = sent ? statusOf(connection.head(30000)) : 0;
                connection.ends(30000);
                // Refused, he asks again at the pace the front lets an address ask.
                if (status == 429) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    }
    // The flood is under way once every connection has asked: the server
    // then holds all of it, whatever its pace (under the sanitizers on a
    // loaded machine, 128 of the largest lists take longer than a wait).
    QTRY_VERIFY_WITH_TIMEOUT(asked >= connections, kdtest::kStateWaitMs);

    const QByteArray signIn = kdtest::kBob.signInBody();
    const QByteArray login = "POST /api/engine/v1/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(signIn.size()) + "\r\n\r\n" + signIn;
    // The answer's body, empty unless its status is 200.
    const auto fetch = [port](const QByteArray &head) {
        QByteArray body;
        return ask(port, "127.0.0.2", head, &body) == 200 ? body : QByteArray();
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
    stopFlood();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    std::sort(rounds.begin(), rounds.end());
    const qint64 median = rounds[rounds.size() / 2];
    const qint64 worst = rounds.back();
    qInfo("another member's %d rounds beside the flood: median %lld ms, worst %lld ms", int(rounds.size()), median,
          worst);
    // A round waits at most for the flood's two turns at the store: tens of
    // milliseconds, a few hundred on a loaded machine, seconds now and then
    // under the sanitizers on two busy cores (once 20 s for the largest
    // lists, beside three other test runs). One that waited behind all of
    // the flood's answers took tens of seconds, every round, up to 53 s.
    QVERIFY2(median < 5000, qPrintable(QStringLiteral("median %1 ms").arg(median)));
    QVERIFY2(worst < 30000, qPrintable(QStringLiteral("worst %1 ms").arg(worst)));
}

// The turn goes back as the answer goes out, while the connection stays
// open for its next request: a party of one turn and no waiting place
// asks again at once from another connection.
void TestServerTurns::aTurnGoesBackWithItsAnswer()
{
    CServerLimits limits;
    limits.turnsAtOnce = 1;
    limits.turnsWaiting = 0;
    CLimitedServer server{limits};
    QVERIFY(server.started);
    CRawConnection kept(server.port());
    QVERIFY(kept.send(kFeaturesRequest));
    QCOMPARE(statusOf(kept.head(kdtest::kStateWaitMs)), 200);
    CRawConnection next(server.port());
    QVERIFY(next.send(kFeaturesRequest));
    QCOMPARE(statusOf(next.head(kdtest::kStateWaitMs)), 200);
}

// A member's whiteboard poll holds none of his turns while it waits for a
// change: his other requests run meanwhile, and once the poll is answered
// his turns are all free again.
void TestServerTurns::aWaitingPollHoldsNoTurn()
{
    CServerLimits limits;
    limits.turnsAtOnce = 1;
    // A poll counts as waiting a moment before it sets its turn aside.
    limits.turnsWaiting = 1;
    limits.longestTurnWait = std::chrono::minutes(1);
    CLimitedServer server{limits};
    QVERIFY(server.started);
    const quint16 port = server.port();
    const QString token = server.store.issueToken(1);
    const QString jwt = server.store.acsToken(token, "70002", "1").value.toObject().value("acsJsonWebToken").toString();
    QVERIFY(!jwt.isEmpty());
    confserver::CWhiteboards &boards = server.server.whiteboards();
    const QJsonObject board = boards.board(70002, 0, QString());
    CRawConnection poll(port);
    QVERIFY(poll.send(closingGet(QStringLiteral("/acs/board?jwt=%1&since=%2&epoch=%3&wait=20000")
                                     .arg(jwt)
                                     .arg(qint64(board.value("revision").toDouble()))
                                     .arg(board.value("epoch").toString()))));
    QTRY_COMPARE_WITH_TIMEOUT(boards.waiting(), 1, kdtest::kStateWaitMs);

    const QByteArray users = closingGet(QStringLiteral("/api/rest/v2.0/users?token=%1").arg(token));
    QCOMPARE(ask(port, "127.0.0.1", users), 200);
    QCOMPARE(boards.waiting(), 1);

    const QByteArray stroke = R"({"tool":"pencil","width":1,"color":{"r":1,"g":2,"b":3,"a":1},"points":[1,1]})";
    QCOMPARE(ask(port, "127.0.0.1",
                 "POST /acs/strokes?jwt=" + jwt.toLatin1() +
                     " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(stroke.size()) + "\r\n\r\n" + stroke),
             200);
    QCOMPARE(statusOf(poll.head(kdtest::kStateWaitMs)), 200);
    QCOMPARE(ask(port, "127.0.0.1", users), 200);
}

QTEST_GUILESS_MAIN(TestServerTurns)
#include "tst_serverturns.moc"
