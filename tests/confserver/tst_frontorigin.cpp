#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "statewait.h"
#include "routes/cupgraderoutes.h"
#include "upgrade/cupgradepackage.h"
#include "crequestgate.h"
#include "limitedserver.h"

using confserver::CConfServer;
using confserver::CRequestGate;
using confserver::CServerLimits;

// Behind the front, what the server learns of a client from the front's
// word alone: its address, its scheme, where a package is sent from, and
// the host it came to.
class TestFrontOrigin : public QObject
{
    Q_OBJECT

private slots:
    void frontNamesTheClient_data();
    void frontNamesTheClient();
    void frontNamesTheScheme_data();
    void frontNamesTheScheme();
    void packageIsTheFrontsToSend_data();
    void packageIsTheFrontsToSend();
    void whiteboardIsWhereTheClientCame_data();
    void whiteboardIsWhereTheClientCame();
    void frontAsksWhomARequestIsFor_data();
    void frontAsksWhomARequestIsFor();
    void frontsCountStandsOverAnEndedToken();
};

void TestFrontOrigin::frontNamesTheClient_data()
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
    // One host holds a whole /64: its addresses are one client.
    QTest::newRow("two addresses of one IPv6 /64")
        << front << forwarded("2001:db8:1:2::5") << front << forwarded("2001:db8:1:2:ffff:1:2:3") << true;
    QTest::newRow("two IPv6 /64s") << front << forwarded("2001:db8:1:2::5") << front << forwarded("2001:db8:1:3::5")
                                   << false;
    QTest::newRow("an IPv4 client on a socket of both kinds")
        << front << forwarded("::ffff:127.0.0.9") << front << forwarded("127.0.0.9") << true;
    // The front names the client after whatever the client said itself.
    // The key the front counts a client by in its own shares: a local user, whatever his address.
    const auto counted = [&forwarded](const QByteArray &client, const QByteArray &key) {
        return forwarded(client) + "\r\nX-Confserver-Client: " + key;
    };
    QTest::newRow("two local users at one address")
        << front << counted("127.0.0.1", "uid:1000") << front << counted("127.0.0.1", "uid:1001") << false;
    QTest::newRow("one local user at two addresses")
        << front << counted("127.0.0.9", "uid:1000") << front << counted("127.0.0.10", "uid:1000") << true;
    QTest::newRow("the front's key, sent by a process without the secret")
        << front << QByteArray("X-Confserver-Client: uid:1000") << front << QByteArray("X-Confserver-Client: uid:1001")
        << true;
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
void TestFrontOrigin::frontNamesTheClient()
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

void TestFrontOrigin::frontNamesTheScheme_data()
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
void TestFrontOrigin::frontNamesTheScheme()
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

void TestFrontOrigin::packageIsTheFrontsToSend_data()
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
void TestFrontOrigin::packageIsTheFrontsToSend()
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

void TestFrontOrigin::whiteboardIsWhereTheClientCame_data()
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
void TestFrontOrigin::whiteboardIsWhereTheClientCame()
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

void TestFrontOrigin::frontAsksWhomARequestIsFor_data()
{
    // The request's target and fields, as the front asks about them; the
    // account answered ("u" for a sign-in's, "b" for a whiteboard token's).
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("account");
    // @TOKEN@ and @JWT@: alice's live sign-in and whiteboard token.
    QTest::newRow("a live sign-in") << QByteArray("/api/rest/v2.0/meetings?token=@TOKEN@") << QByteArray()
                                    << QByteArray("u1");
    QTest::newRow("percent-encoded, as the route reads it")
        << QByteArray("/api/rest/v2.0/meetings?%74oken=@TOKEN@") << QByteArray() << QByteArray("u1");
    QTest::newRow("no token") << QByteArray("/api/rest/v2.0/meetings") << QByteArray() << QByteArray();
    QTest::newRow("made up") << QByteArray("/api/rest/v2.0/meetings?token=0123") << QByteArray() << QByteArray();
    QTest::newRow("made up with the account's key")
        << QByteArray("/api/rest/v2.0/meetings?token=@KEY@-0123456789abcdef0123456789abcdef") << QByteArray()
        << QByteArray();
    QTest::newRow("named twice") << QByteArray("/api/rest/v2.0/meetings?token=@TOKEN@&token=x") << QByteArray()
                                 << QByteArray();
    QTest::newRow("in another case besides")
        << QByteArray("/api/rest/v2.0/meetings?token=@TOKEN@&TOKEN=x") << QByteArray() << QByteArray();
    QTest::newRow("a whiteboard token") << QByteArray("/acs/board") << QByteArray("Authorization: Bearer @JWT@")
                                        << QByteArray("b1");
    QTest::newRow("a whiteboard token in the query")
        << QByteArray("/acs/board?jwt=@JWT@") << QByteArray() << QByteArray("b1");
    QTest::newRow("a whiteboard token after a tab")
        << QByteArray("/acs/board") << QByteArray("Authorization: Bearer\t@JWT@") << QByteArray();
    QTest::newRow("a sign-in on the whiteboard's routes")
        << QByteArray("/acs/board?token=@TOKEN@") << QByteArray() << QByteArray();
    // The upload reads its cookie alone.
    QTest::newRow("the upload's cookie") << QByteArray("/acs/upload") << QByteArray("Cookie: jwt=@JWT@")
                                         << QByteArray("b1");
    QTest::newRow("the upload's bearer") << QByteArray("/acs/upload") << QByteArray("Authorization: Bearer @JWT@")
                                         << QByteArray();
}

// The front counts a request's places under the account confserver reads
// from it, asked before the body is read: one reading, the route's own, of
// every token however it is written.
void TestFrontOrigin::frontAsksWhomARequestIsFor()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, account);
    CLimitedServer server(CServerLimits(), "127.0.0.1");
    QVERIFY(server.started);
    const QString token = server.store.issueToken(kdtest::kAlice.id);
    QJsonObject grant = server.store.acsToken(token, "70002", "7", "127.0.0.1").value.toObject();
    const QByteArray jwt = grant.value("acsJsonWebToken").toString().toLatin1();
    QVERIFY(!jwt.isEmpty());
    const auto filled = [&](QByteArray text) {
        return text.replace("@TOKEN@", token.toLatin1())
            .replace("@KEY@", token.toLatin1().left(16))
            .replace("@JWT@", jwt);
    };
    CRawConnection connection(server.port(), "127.0.0.1");
    QVERIFY(connection.send("GET " + filled(target) + " HTTP/1.1\r\nHost: x\r\n" + kFrontProof +
                            CRequestGate::kWhoHeader + ": 1\r\n" +
                            (fields.isEmpty() ? QByteArray() : filled(fields) + "\r\n") + "\r\n"));
    const QByteArray head = connection.head(kdtest::kStateWaitMs);
    QCOMPARE(head.split(' ').value(1), QByteArray("204"));
    const QByteArray field = "\r\n" + QByteArray(CRequestGate::kAccountHeader) + ": ";
    const int at = head.indexOf(field);
    QVERIFY(at > 0);
    QCOMPARE(head.mid(at + field.size(), head.indexOf("\r\n", at + 2) - at - field.size()), account);
    // Asked without the front's secret, it is an ordinary request.
    CRawConnection client(server.port(), "127.0.0.3");
    QVERIFY(
        client.send("GET " + filled(target) + " HTTP/1.1\r\nHost: x\r\n" + CRequestGate::kWhoHeader + ": 1\r\n\r\n"));
    QVERIFY(client.status(kdtest::kStateWaitMs) != 204);
}

// The front counted a request under the account of a sign-in that has
// ended by the time the request arrives whole: it is served as made without
// one, never under the account the front no longer counts it for.
void TestFrontOrigin::frontsCountStandsOverAnEndedToken()
{
    CLimitedServer server(CServerLimits(), "127.0.0.1");
    QVERIFY(server.started);
    const QString alice = server.store.issueToken(kdtest::kAlice.id);
    const auto meetings = [&server](const QString &token, const QByteArray &counted) {
        CRawConnection connection(server.port(), "127.0.0.1");
        connection.send("GET /api/rest/v2.0/meetings?token=" + token.toLatin1() + " HTTP/1.1\r\nHost: x\r\n" +
                        kFrontProof + CRequestGate::kCountedHeader + ": " + counted + "\r\n\r\n");
        return connection.status(kdtest::kStateWaitMs);
    };
    QCOMPARE(meetings(alice, "u1"), 200);
    // Counted for another account, or for none.
    QCOMPARE(meetings(alice, "u2"), 401);
    QCOMPARE(meetings(alice, "-"), 401);
}

QTEST_GUILESS_MAIN(TestFrontOrigin)
#include "tst_frontorigin.moc"
