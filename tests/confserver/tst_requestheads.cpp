#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <limits>

#include "statewait.h"
#include "serverfixture.h"
#include "slowclients.h"

using confserver::CServerLimits;

// A request's head as the server reads it: within bounds of size, and
// answered whole and at once.
class TestRequestHeads : public CServerFixture
{
    Q_OBJECT

private slots:
    void headsAreBounded_data();
    void headsAreBounded();
    void rangesGetWholeAnswers_data();
    void rangesGetWholeAnswers();
    void keptAliveAnswersComeAtOnce();
};

void TestRequestHeads::headsAreBounded_data()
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
void TestRequestHeads::headsAreBounded()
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

void TestRequestHeads::rangesGetWholeAnswers_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("one part") << QByteArray("bytes=0-9");
    // The library built every part in memory at once: 2,700 of them took gigabytes.
    QTest::newRow("many parts") << "bytes=0-" + QByteArray(",0-").repeated(40);
}

// The server serves no parts of answers: a Range is answered with the
// whole answer, once.
void TestRequestHeads::rangesGetWholeAnswers()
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

// An answer's head and body went out apart, and on a connection kept
// alive the body waited for the client's acknowledgement of the head,
// which a client delays by 40 ms and more when it has nothing to send.
void TestRequestHeads::keptAliveAnswersComeAtOnce()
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

QTEST_GUILESS_MAIN(TestRequestHeads)
#include "tst_requestheads.moc"
