/*
 * Tests the engine's avatar download and upload and its feedback-archive uploads against the
 * fixture's HTTP servers. Each test calls prepare, usually signs in, starts an operation on
 * m_manager and waits on signal spies for its end event. It then checks the files written and what
 * m_store holds. m_http->addFault makes the feedback or avatar endpoint fail or stall, to test
 * refusals, time-outs and ordering. CRecordingRelay sits between engine and server to show that a
 * token issued over https never crosses it as plain bytes.
 */
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "httpbackendfixture.h"

using namespace kd::engine;
using confserver::CFault;
using kd_app::models::CKDSdkManager;

namespace {

// Someone on the path between the engine and a server: passes every
// connection on to the server and keeps what the engine sent.
class CRecordingRelay : public QObject
{
public:
    // Each accepted connection gets its own upstream socket to m_target on localhost. The upstream
    // socket is a child of the client socket, so Qt deletes it along with the client.
    explicit CRecordingRelay(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // drains them until nextPendingConnection returns null.
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                auto *upstream = new QTcpSocket(client);
                // What the engine sends before the server is reached waits in its socket.
                const auto forward = [this, client, upstream] {
                    // Bytes that arrive before the upstream connects stay unread in the client
                    // socket; the connected hook below runs this same lambda and flushes them.
                    if (upstream->state() == QAbstractSocket::ConnectedState) {
                        const QByteArray bytes = client->readAll();
                        // Only the engine-to-server direction is recorded, and it accumulates
                        // across every connection the relay has handled.
                        m_seen += bytes;
                        upstream->write(bytes);
                    }
                };
                connect(client, &QTcpSocket::readyRead, upstream, forward);
                connect(upstream, &QTcpSocket::connected, upstream, forward);
                // Server replies go back to the engine unrecorded.
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                // A close by the server is passed on to the engine; the client's deleteLater after
                // its own disconnect also disposes of the upstream child.
                connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                upstream->connectToHost(QHostAddress::LocalHost, m_target);
            }
        });
    }
    // listen without a port lets the system pick a free one, which port() then reports.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray seen() const { return m_seen; }

private:
    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_seen;
};

} // namespace

// The engine downloads and uploads the member's picture and sends feedback
// archives, to the server of its sign-in or to an address; a token goes
// only to the server that issued it.
class TestUploads : public CHttpBackendFixture
{
    Q_OBJECT

private slots:
    void avatarDownloadWritesTheServersPicture();
    void avatarUpload_data();
    void avatarUpload();
    void feedbackUpload_data();
    void feedbackUpload();
    void feedbackUploadsKeepTheirOrder();
    void feedbackTokenStaysWithItsServer_data();
    void feedbackTokenStaysWithItsServer();
};

void TestUploads::avatarDownloadWritesTheServersPicture()
{
    prepare(false);
    const KDUserInfo alice = signIn(kdtest::kAlice.name, kdtest::kAlice.password);
    QVERIFY(!alice.token.empty());
    const QString path = m_dir.filePath("1_header.jpg");
    QSignalSpy done(m_manager, &CKDSdkManager::eventDownloadUserImageComplete);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(path).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kdtest::kStateWaitMs);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The saved file must match, byte for byte, the avatar the store keeps for Alice's token.
    QCOMPARE(written.readAll(), m_store.avatarOfToken(QString::fromStdString(alice.token)));
    QVERIFY(!QImage(path).isNull());

    // A server failing the download leaves an error event and no half file.
    const QString second = m_dir.filePath("1_again.jpg");
    m_http->addFault(CFault{"/api/engine/v1/avatar", CFault::Kind::Http500, 0, -1});
    QSignalSpy errors(m_manager, &CKDSdkManager::eventError);
    QVERIFY(m_manager->downloadUserImage(QFile::encodeName(second).constData()));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kdtest::kStateWaitMs);
    // The error event's first argument is a KDError whose action names the failed operation.
    QCOMPARE(errors.at(0).at(0).value<KDError>().action, std::string("downloadUserImage"));
    // A failed download must not leave the target file behind.
    QVERIFY(!QFile::exists(second));
}

void TestUploads::avatarUpload_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture") << true;
    QTest::newRow("not a picture") << false;
}

void TestUploads::avatarUpload()
{
    QFETCH(bool, picture);
    prepare(false);
    const KDUserInfo alice = signIn(kdtest::kAlice.name, kdtest::kAlice.password);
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
    // The sum lets both rows share one wait: the picture row ends on the completion event, the
    // text row on the error event.
    QTRY_COMPARE_WITH_TIMEOUT(done.count() + errors.count(), 1, kdtest::kStateWaitMs);
    const QByteArray after = m_store.avatarOfToken(QString::fromStdString(alice.token));
    if (!picture) {
        const KDError error = errors.at(0).at(0).value<KDError>();
        QCOMPARE(error.action, std::string("uploadUserImage"));
        // The server's own refusal, in its own words.
        QCOMPARE(error.type, int(kd::sdk::KD_ERROR_TYPE_SERVER));
        QCOMPARE(error.code, 1020);
        QCOMPARE(error.msg, std::string("The body is not an image"));
        // A refused upload leaves the stored avatar unchanged.
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(done.count(), 1);
    // Reads the centre pixel of the 64x64 upload and checks it with margins rather than exact
    // values; on failure qPrintable shows the colour name.
    const QColor stored = QImage::fromData(after).pixelColor(32, 32);
    QVERIFY2(stored.red() > 200 && stored.green() < 60, qPrintable(stored.name()));
}

void TestUploads::feedbackUpload_data()
{
    QTest::addColumn<int>("faultKind"); // -1: none
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("withAddress");
    // An empty uploader means no feedback record is expected, and "-" means a record with an empty
    // user.
    QTest::addColumn<QString>("uploader"); // empty: refused, "-": anonymous

    QTest::newRow("to the signed-in server") << -1 << true << false << "alice";
    QTest::newRow("to an address") << -1 << true << true << "alice";
    QTest::newRow("to an address without sign-in") << -1 << false << true << "-";
    QTest::newRow("neither sign-in nor address") << -1 << false << false << "";
    // Both faulted rows are signed in yet expect no record and a final negative progress value.
    QTest::newRow("server error") << int(CFault::Kind::Http500) << true << false << "";
    QTest::newRow("time-out") << int(CFault::Kind::Delay) << true << false << "";
}

void TestUploads::feedbackUpload()
{
    QFETCH(int, faultKind);
    QFETCH(bool, signedIn);
    QFETCH(bool, withAddress);
    QFETCH(QString, uploader);
    // uploaded is true for exactly the three rows with a non-empty uploader.
    const bool uploaded = !uploader.isEmpty();

    prepare(false);
    if (signedIn) {
        QVERIFY(!signIn(kdtest::kAlice.name, kdtest::kAlice.password).token.empty());
    } else {
        // The server is known (the sign-in page asked it), but nobody signed in.
        kd::engine::AVFeature feature;
        // Gives the engine a known server without any token, so only the address variant can
        // succeed.
        QVERIFY(m_manager->getFeature("127.0.0.1", unsigned(m_http->port()), feature));
    }
    if (faultKind >= 0) {
        m_http->addFault(CFault{"/api/engine/v1/feedback", CFault::Kind(faultKind), kStallMs, -1});
    }
    const QString archive = m_dir.filePath("appLog.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The archive is 1 MiB of 'z', so its stored size can be compared exactly.
    file.write(QByteArray(1024 * 1024, 'z'));
    file.close();
    const int before = m_store.feedbackCount();

    QSignalSpy progress(m_manager, &CKDSdkManager::eventUploadFeedback);
    QVERIFY(withAddress ? m_manager->uploadFeedbackFilesWithAddress(archive, "alice@example.org", "no sound & more",
                                                                    m_http->baseUrl())
                        : m_manager->uploadFeedbackfile(archive, "alice@example.org", "no sound & more"));
    // The wait ends on a terminal progress value: 100 for success, anything negative for failure.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() &&
                                 (progress.last().at(0).toInt() == 100 || progress.last().at(0).toInt() < 0),
                             kdtest::kStateWaitMs);
    QCOMPARE(progress.last().at(0).toInt() == 100, uploaded);
    QCOMPARE(m_store.feedbackCount(), before + (uploaded ? 1 : 0));
    if (uploaded) {
        const confserver::CFeedbackRecord record = m_store.feedbacks().back();
        // A "-" uploader maps to an empty user, as for an upload made without sign-in.
        QCOMPARE(record.user, uploader == "-" ? QString() : uploader);
        QCOMPARE(record.contact, QString("alice@example.org"));
        QCOMPARE(record.description, QString("no sound & more"));
        QCOMPARE(record.archive.size(), 1024 * 1024);
    }
    // Progress only grows, and 100 comes once the server has the archive.
    int previous = -1;
    // Every event before the last must rise strictly and stay below 100. For example, 10, 40, 100
    // passes, while 10, 10, 100 or 10, 100, 100 fails.
    for (int i = 0; i + 1 < progress.count(); ++i) {
        const int value = progress.at(i).at(0).toInt();
        QVERIFY(value > previous && value < 100);
        previous = value;
    }
}

void TestUploads::feedbackUploadsKeepTheirOrder()
{
    prepare(false);
    QVERIFY(!signIn(kdtest::kAlice.name, kdtest::kAlice.password).token.empty());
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
    // finals is rebuilt on each poll because the spy keeps growing; only terminal values (100 or
    // negative) are collected.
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
    // Both uploads must succeed, and the records' contacts must show they reached the store in
    // call order.
    QCOMPARE(finals, (QList<int>{100, 100}));
    const std::vector<confserver::CFeedbackRecord> records = m_store.feedbacks();
    QCOMPARE(records.size(), before + 2);
    QCOMPARE(records.at(before).contact, QString("first"));
    QCOMPARE(records.at(before + 1).contact, QString("second"));
}

void TestUploads::feedbackTokenStaysWithItsServer_data()
{
    QTest::addColumn<bool>("signInTls");
    // QString::replace fills %1 and %2 later; each row uses only one of them.
    QTest::addColumn<QString>("address");  // %1: the relay's port, %2: the other server's
    QTest::addColumn<QString>("uploader"); // empty: nothing arrived, "-": anonymous

    QTest::newRow("the issuing server, plain as issued") << false << "http://127.0.0.1:%1"
                                                         << "alice";
    QTest::newRow("the issuing server, secure as issued") << true << "https://127.0.0.1:%1"
                                                          << "alice";
    // The same server addressed as localhost is not treated as the issuer, so the archive arrives
    // anonymously.
    QTest::newRow("the issuing server, by its name") << true << "localhost:%1"
                                                     << "-";
    // The relay is a byte pipe, so plain http sent through it to the TLS server cannot be
    // understood and nothing is stored.
    QTest::newRow("issued over https, sent over http") << true << "http://127.0.0.1:%1"
                                                       << "";
    // %2 is the server of the other protocol, which receives the upload without the token and
    // stores it anonymously.
    QTest::newRow("another server") << false << "https://127.0.0.1:%2"
                                    << "-";
}

void TestUploads::feedbackTokenStaysWithItsServer()
{
    QFETCH(bool, signInTls);
    QFETCH(QString, address);
    QFETCH(QString, uploader);

    prepare(signInTls);
    // The engine signs in through the relay's port, so the token is issued for the relay's
    // address, and every later request to that port passes through m_seen.
    CRecordingRelay relay(quint16(server(signInTls).port()));
    QVERIFY(relay.start());
    QSignalSpy logins(m_manager, &CKDSdkManager::eventLoginSucceed);
    QVERIFY(m_manager->avlogin("127.0.0.1", relay.port(), kdtest::kAlice.name,
                               m_manager->encryptPassword(1, kdtest::kAlice.password).c_str()));
    // The login event may fire before wait starts, so an event already in the spy also counts.
    QVERIFY(logins.wait(kdtest::kStateWaitMs) || !logins.isEmpty());
    // The relay's recorded bytes are searched for the token in its percent-encoded form.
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
    // The replace calls fill both placeholders.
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
        // Under TLS the relay forwards only encrypted bytes, so any row that shows the token in
        // m_seen has sent it in clear text. That includes the http-to-https row. Plain rows are
        // not checked, because there the token is issued in clear text.
        QVERIFY(!relay.seen().contains(token));
    }
}

// QTEST_MAIN builds the application object and runs every private slot, once for each data row.
QTEST_MAIN(TestUploads)
#include "tst_uploads.moc"
