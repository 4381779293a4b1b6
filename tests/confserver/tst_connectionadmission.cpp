#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "statewait.h"
#include "whiteboard/cwhiteboards.h"
#include "slowclients.h"

using confserver::CServerLimits;

// What the server lets its connections hold: places for large bodies per
// address and in all, workers for waiting whiteboard polls, a queue that
// sheds what it cannot hold.
class TestConnectionAdmission : public QObject
{
    Q_OBJECT

private slots:
    void largeBodiesAreFewAtOnce();
    void anonymousBodiesLeavePlacesToSignedIn();
    void slowBodiesLeaveTheirPlaces();
    void loadIsShedWhenTheQueueIsFull();
    void waitingPollsLeaveWorkersForOthers_data();
    void waitingPollsLeaveWorkersForOthers();
};

// Each large body is held in memory while it is handled: only a few are
// read at once, from one address and in all. Beyond them a request is
// refused from its head, and once a body has been handled another is read.
void TestConnectionAdmission::largeBodiesAreFewAtOnce()
{
    CServerLimits limits;
    limits.largeBodiesPerAddress = 2;
    limits.largeBodies = 3;
    // All the uploads are one member's: his turns are not what is counted here.
    limits.turnsAtOnce = 8;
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
void TestConnectionAdmission::anonymousBodiesLeavePlacesToSignedIn()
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
void TestConnectionAdmission::slowBodiesLeaveTheirPlaces()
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

// With every worker busy and the queue full, a connection is closed at
// once instead of waiting behind the others.
void TestConnectionAdmission::loadIsShedWhenTheQueueIsFull()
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

void TestConnectionAdmission::waitingPollsLeaveWorkersForOthers_data()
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
void TestConnectionAdmission::waitingPollsLeaveWorkersForOthers()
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

QTEST_GUILESS_MAIN(TestConnectionAdmission)
#include "tst_connectionadmission.moc"
