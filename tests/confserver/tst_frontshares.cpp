#include <QtTest>

#include <memory>
#include <vector>

#include "frontfixture.h"

// The front's places for large answers, the board and joins, shared out by
// address, sign-in and account: one member, however many his connections,
// sign-ins or made-up tokens, leaves others theirs.
class TestFrontShares : public CFrontFixture
{
    Q_OBJECT

private slots:
    void largeAnswersAreFewAtOnce();
    void guestsLeaveMembersTheirJoins();
    void oneMemberLeavesOthersLargeAnswers();
    void oneMemberLeavesOthersTheBoard();
    void decoyTokensMakeNoNewMember();
    void anAccountsSignInsShareItsPlaces_data();
    void anAccountsSignInsShareItsPlaces();
    void aTricklingReaderGivesItsPlaceBack();
};

// The answers that may be larger are kept whole in larger files, so few of
// them at once: an address beyond its 8 is refused, each reader with a sign-in of
// its own.
void TestFrontShares::largeAnswersAreFewAtOnce()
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
void TestFrontShares::guestsLeaveMembersTheirJoins()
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
    // The joins are all asked before any answer is read, so that a slow
    // machine asks them within the rate's time as a hurried client does.
    const auto joinsAtOnce = [&server, &join](const char *source, const auto &tokenOf) {
        std::vector<std::unique_ptr<CRawConnection>> connections;
        for (int i = 0; i < 25; ++i) {
            const QByteArray token = tokenOf(i);
            const QByteArray query = token.isEmpty() ? QByteArray() : "?token=" + token;
            connections.push_back(std::make_unique<CRawConnection>(server.port(), source));
            connections.back()->send(request("POST", "/api/engine/v1/meetings/80001/join" + query, join));
        }
        QList<int> answers;
        for (const auto &connection : connections) {
            answers << answerOf(*connection, kdtest::kStateWaitMs);
        }
        return answers;
    };
    const QList<int> guests = joinsAtOnce("127.0.0.36", [](int) { return QByteArray(); });
    QVERIFY2(guests.contains(429), "the guests' rate did not hold");
    const QByteArray token = signedIn(server.port(), "127.0.0.36");
    QVERIFY(!token.isEmpty());
    QCOMPARE(joinFrom("127.0.0.36", token), 200);

    const QList<int> madeUp = joinsAtOnce("127.0.0.37", [](int i) { return "made-up-" + QByteArray::number(i); });
    QVERIFY2(madeUp.contains(429), "made-up tokens passed every limit");
}

// One member's 1.25-MB meetings list, read slowly from 16 addresses, 8
// connections each, took every place of the large answers: another
// member's meetings and users lists were refused for as long as he read.
// A sign-in holds a small share of them.
void TestFrontShares::oneMemberLeavesOthersLargeAnswers()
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
void TestFrontShares::oneMemberLeavesOthersTheBoard()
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
void TestFrontShares::decoyTokensMakeNoNewMember()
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

void TestFrontShares::anAccountsSignInsShareItsPlaces_data()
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
void TestFrontShares::anAccountsSignInsShareItsPlaces()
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
void TestFrontShares::aTricklingReaderGivesItsPlaceBack()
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

KD_FRONT_TEST_MAIN(TestFrontShares)
#include "tst_frontshares.moc"
