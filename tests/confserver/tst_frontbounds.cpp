#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "frontfixture.h"

// What the front takes and keeps of a request and its answer: each route's
// bodies within its bound, feedback bodies within a total, and the answers
// it holds for slow readers in files of bounded size.
class TestFrontBounds : public CFrontFixture
{
    Q_OBJECT

private slots:
    void bodiesAreBoundedPerRoute_data();
    void bodiesAreBoundedPerRoute();
    void slowReadersHoldBoundedFiles();
    void slowBoardReadersHoldNoWorker();
    void feedbackBodiesHaveATotal();
};

void TestFrontBounds::bodiesAreBoundedPerRoute_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("refused");
    // Sign-in bodies of a mebibyte were read whole, 160 of them at once,
    // and parsed at 35 times their size.
    QTest::newRow("sign-in beyond a few fields") << QByteArray("/api/engine/v1/login") << 4097 << true;
    QTest::newRow("join beyond a few fields") << QByteArray("/api/engine/v1/meetings/80001/join") << 4097 << true;
    QTest::newRow("largest meeting") << QByteArray("/api/rest/v2.0/meetings?token=x") << 65536 << false;
    QTest::newRow("meeting beyond its members") << QByteArray("/api/rest/v2.0/meetings/1?token=x") << 65537 << true;
    QTest::newRow("largest stroke") << QByteArray("/acs/strokes") << 524288 << false;
    QTest::newRow("stroke beyond its points") << QByteArray("/acs/strokes") << 524289 << true;
    QTest::newRow("largest probe") << QByteArray("/api/engine/v1/ping") << 131072 << false;
    QTest::newRow("probe beyond the engine's") << QByteArray("/api/engine/v1/ping") << 131073 << true;
    QTest::newRow("picture") << QByteArray("/api/engine/v1/avatar?token=x") << 4 * 1024 * 1024 << false;
}

// Each route takes what its largest requests carry, at the front as behind
// it; beyond that the front refuses the body from its head.
void TestFrontBounds::bodiesAreBoundedPerRoute()
{
    QFETCH(QByteArray, target);
    QFETCH(int, bytes);
    QFETCH(bool, refused);
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    CRawConnection connection(server.port(), "127.0.0.33");
    const QByteArray whole = request("POST", target, QByteArray(bytes, 'x'));
    // Refused, the body is never sent: the answer comes from the head alone.
    QVERIFY(connection.send(refused ? whole.left(whole.indexOf("\r\n\r\n") + 4) : whole));
    const int status = answerOf(connection, kdtest::kStateWaitMs);
    QVERIFY2(status != 0, "no answer");
    QCOMPARE(status == 413, refused);
}

namespace {

// The largest size each of the front's answer files has reached while
// looked at. A file lasts as long as its slow reader's connection, which
// the front ends when nothing could be written for a while: on a loaded
// machine the answers of several readers may come further apart than
// that, so each file is taken as seen, not all at once.
class CAnswerFilesSeen
{
public:
    explicit CAnswerFilesSeen(const CFrontedServer &server) : m_server(server) {}

    // Looks again; the number of files seen beyond `bytes`.
    int beyond(qint64 bytes)
    {
        const QMap<QString, qint64> now = m_server.answerFileSizes();
        for (auto file = now.begin(); file != now.end(); ++file) {
            m_largest[file.key()] = std::max(m_largest.value(file.key()), file.value());
        }
        const QList<qint64> sizes = m_largest.values();
        return int(std::count_if(sizes.begin(), sizes.end(), [bytes](qint64 size) { return size > bytes; }));
    }
    qint64 largest() const
    {
        const QList<qint64> sizes = m_largest.values();
        return sizes.isEmpty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    }
    // For a failure's message.
    QString sizes() const
    {
        QStringList texts;
        for (qint64 size : m_largest) {
            texts.append(QString::number(size));
        }
        return QStringLiteral("answer files seen: [%1]").arg(texts.join(QStringLiteral(", ")));
    }

private:
    const CFrontedServer &m_server;
    QMap<QString, qint64> m_largest;
};

} // namespace

// Every answer the front keeps for a slow reader has a bound. A user's
// meetings, each with its members, may be a large answer: it is taken whole
// into a larger file (at most 8 MiB), so that the slow reader holds the
// front, not a confserver worker, where an ordinary answer's file stops at
// 256 KiB.
void TestFrontBounds::slowReadersHoldBoundedFiles()
{
    // A list of meetings of a mebibyte and more.
    CFrontedServer server({"--generate-meetings", "5000"}, false);
    QVERIFY(server.isRunning());
    // Two sign-ins, each with as many readers as a token may have.
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (int i = 0; i < 2; ++i) {
        const QByteArray token = signedIn(server.port(), "127.0.0.35");
        QVERIFY(!token.isEmpty());
        for (auto &reader :
             slowReaders(server.port(), "127.0.0.35", 2, "/api/rest/v2.0/meetings?joinMode=TORVE&token=" + token)) {
            readers.push_back(std::move(reader));
        }
    }
    // nginx writes a file 32 KiB at a time.
    constexpr qint64 kOrdinaryBound = 256 * 1024;
    constexpr qint64 kLargeBound = 8 * 1024 * 1024;
    constexpr qint64 kWrite = 32 * 1024;
    CAnswerFilesSeen files(server);
    QTRY_VERIFY2_WITH_TIMEOUT(files.beyond(kOrdinaryBound + kWrite) == 4, qPrintable(files.sizes()),
                              kdtest::kStateWaitMs);
    QVERIFY2(files.largest() <= kLargeBound + kWrite, qPrintable(files.sizes()));
}

// A meeting's board may hold answers of a mebibyte and more: a member's
// slow readers of it had the rest of each answer come from confserver at
// their pace, a worker each. The board is taken whole into a file of its
// own bound.
void TestFrontBounds::slowBoardReadersHoldNoWorker()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    const QByteArray token = signedIn(server.port(), "127.0.0.40");
    QVERIFY(!token.isEmpty());
    // The readers each with a whiteboard token of their own (another device).
    QByteArray jwts[4];
    for (int i = 0; i < 4; ++i) {
        jwts[i] = boardToken(server.port(), "127.0.0.40", token, 40 + i);
        QVERIFY(!jwts[i].isEmpty());
    }
    QVERIFY(drawLargeBoard(server.port(), "127.0.0.40", jwts[0]));
    std::vector<std::unique_ptr<CRawConnection>> readers;
    for (const QByteArray &jwt : jwts) {
        auto reader = slowReaders(server.port(), "127.0.0.41", 1, "/acs/board?since=0&jwt=" + jwt);
        readers.push_back(std::move(reader.front()));
    }
    // More than an ordinary answer's file holds, and no more than the board's.
    constexpr qint64 kOrdinaryBound = 256 * 1024;
    constexpr qint64 kBoardBound = 4 * 1024 * 1024;
    constexpr qint64 kWrite = 32 * 1024;
    CAnswerFilesSeen files(server);
    QTRY_VERIFY2_WITH_TIMEOUT(files.beyond(kOrdinaryBound + kWrite) == 4, qPrintable(files.sizes()),
                              kdtest::kStateWaitMs);
    QVERIFY2(files.largest() <= kBoardBound + kWrite, qPrintable(files.sizes()));
}

// Anonymous feedback bodies of 64 MiB, held one byte short from 16
// addresses, took 3.3 GiB of the front's files, and more with every
// address. Anonymous bodies are smaller, and bodies of each kind are held
// only so many at once in all: a signed-in member's upload has places of
// its own.
void TestFrontBounds::feedbackBodiesHaveATotal()
{
    CFrontedServer &server = sharedFront();
    QVERIFY(server.isRunning());
    // The head of an upload that waits for the front's word before its body.
    const auto upload = [&server](const char *source, const QByteArray &query, int bytes) {
        auto connection = std::make_unique<CRawConnection>(server.port(), source);
        connection->send("POST /api/engine/v1/feedback" + query +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: " +
                         QByteArray::number(bytes) + "\r\n\r\n");
        return connection;
    };
    // The front's last word so far: 100 while it waits for the body. A
    // refusal comes after the 100 at once (the front discards the body).
    const auto statusOfHead = [](CRawConnection &connection, int refusalMs = 0) {
        const int status = connection.head(kdtest::kStateWaitMs).split(' ').value(1).toInt();
        const QByteArray next = status == 100 ? connection.head(refusalMs) : QByteArray();
        return next.isEmpty() ? status : next.split(' ').value(1).toInt();
    };
    // Uploads that contend for a last place: the front's edge says 100
    // before the request reaches the places that count it, in whatever order
    // they come there, so the one refused may be any of them. The contender
    // joins those held from `first` on; the status of the first refusal
    // among them is the answer, and the one refused is no longer held.
    const auto contend = [](std::vector<std::unique_ptr<CRawConnection>> &held, size_t first,
                            std::unique_ptr<CRawConnection> contender) {
        const int status = contender->head(kdtest::kStateWaitMs).split(' ').value(1).toInt();
        if (status != 100) {
            return status;
        }
        held.push_back(std::move(contender));
        int refused = 0;
        QTest::qWaitFor(
            [&held, first, &refused] {
                for (size_t i = first; i < held.size(); ++i) {
                    const QByteArray head = held[i]->head(0);
                    if (!head.isEmpty()) {
                        refused = head.split(' ').value(1).toInt();
                        held.erase(held.begin() + std::ptrdiff_t(i));
                        return true;
                    }
                }
                return false;
            },
            kdtest::kStateWaitMs);
        return refused;
    };
    constexpr int kAnonymousBytes = 16 * 1024 * 1024;
    {
        auto beyond = upload("127.0.0.63", "?contact=x", kAnonymousBytes + 1);
        QCOMPARE(statusOfHead(*beyond), 413);
    }
    std::vector<std::unique_ptr<CRawConnection>> held;
    constexpr int kAnonymousPlaces = 16;
    for (int i = 0; i < kAnonymousPlaces; ++i) {
        held.push_back(upload(loopbackAddress(70, i).constData(), "?contact=x", kAnonymousBytes));
        QCOMPARE(statusOfHead(*held.back()), 100);
    }
    QCOMPARE(contend(held, 0, upload(loopbackAddress(70, kAnonymousPlaces).constData(), "?contact=x", kAnonymousBytes)),
             429);

    // A member's upload meanwhile, larger; the same token is held once.
    const QByteArray token = signedIn(server.port(), "127.0.0.64");
    QVERIFY(!token.isEmpty());
    held.push_back(upload("127.0.0.64", "?token=" + token, 4 * kAnonymousBytes));
    QCOMPARE(statusOfHead(*held.back()), 100);
    QCOMPARE(contend(held, held.size() - 1, upload("127.0.0.65", "?token=" + token, kAnonymousBytes)), 429);
    // A made-up token is nobody's: it waits for the places of uploads without
    // a sign-in, all held, and takes none of the members'.
    auto madeUp = upload("127.0.0.66", "?token=made-up", kAnonymousBytes);
    QCOMPARE(statusOfHead(*madeUp, kdtest::kStateWaitMs), 429);
    auto madeUpWithKey = upload("127.0.0.67", "?token=" + token.left(17) + QByteArray(32, '0'), kAnonymousBytes);
    QCOMPARE(statusOfHead(*madeUpWithKey, kdtest::kStateWaitMs), 429);
    const QByteArray other = signedIn(server.port(), "127.0.0.68", kOtherSignIn);
    QVERIFY(!other.isEmpty());
    held.push_back(upload("127.0.0.68", "?token=" + other, kAnonymousBytes));
    QCOMPARE(statusOfHead(*held.back()), 100);
    // Those let in were never refused.
    for (const auto &upload : held) {
        QVERIFY(upload->take(4096) && upload->head(0).isEmpty());
    }
}

KD_FRONT_TEST_MAIN(TestFrontBounds)
#include "tst_frontbounds.moc"
