#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include "bodies/cjsonbody.h"
#include "serverfixture.h"

using confserver::CConfStore;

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

// The bodies the server reads: refused from the head when no route takes
// them, read by their length only, parsed as JSON at a small cost, and kept
// within the lengths of their texts.
class TestRequestBodies : public CServerFixture
{
    Q_OBJECT

private slots:
    void refusedBodies_data();
    void refusedBodies();
    void bodilessRequestIsNotReadOn();
    void jsonBodies_data();
    void jsonBodies();
    void jsonBodiesCostASmallMultiple_data();
    void jsonBodiesCostASmallMultiple();
    void largestMeetingIsTaken();
    void storedTextsAreBounded_data();
    void storedTextsAreBounded();
};

void TestRequestBodies::refusedBodies_data()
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
void TestRequestBodies::bodilessRequestIsNotReadOn()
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

void TestRequestBodies::refusedBodies()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QCOMPARE(rawStatus(head), status);
}

void TestRequestBodies::jsonBodies_data()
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
    QTest::newRow("not an object") << QByteArray(R"([kdtest::kAlice.name,kdtest::kAlice.password])") << 1020;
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

void TestRequestBodies::jsonBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);
    QCOMPARE(call("POST", "/api/engine/v1/login", body).errorCode(), errorCode);
}

void TestRequestBodies::jsonBodiesCostASmallMultiple_data()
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
void TestRequestBodies::jsonBodiesCostASmallMultiple()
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
void TestRequestBodies::largestMeetingIsTaken()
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

void TestRequestBodies::storedTextsAreBounded_data()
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
void TestRequestBodies::storedTextsAreBounded()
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

QTEST_GUILESS_MAIN(TestRequestBodies)
#include "tst_requestbodies.moc"
