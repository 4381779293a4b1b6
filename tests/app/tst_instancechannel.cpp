/*
 * Tests the local-socket channel through which a second start hands a message to the running
 * program, all in one process except for the stranger cases. Each case gets a fresh temporary
 * folder from init and listens at m_path inside it. Messages are sent either through
 * CInstanceChannel::send or as raw bytes by writeRaw, both on pool threads, so the test thread's
 * event loop stays free to let the channel accept and read. A QSignalSpy on messageAvailable
 * records what arrives, and expectDelivery runs after the hostile cases to show the channel still
 * serves. The stranger cases run a helper program under another user id through setpriv.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include "statewait.h"
#include "../engine/clogcapture.h"
#include "app/cinstancechannel.h"
#include "app/cplatform.h"

using kd_app::CInstanceChannel;
using kd_app::CPlatform;

namespace {

// Writes the bytes as a peer that is not the program would, and waits until
// either side ends the connection; true when it ended.
bool writeRaw(const QString &path, const QByteArray &data, bool close)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kdtest::kStateWaitMs)) {
        return false;
    }
    socket.write(data);
    // Loops because one waitForBytesWritten may flush only part of a large buffer; it stops once
    // the other side drops the connection, or when 5 s pass without progress.
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(5000)) {
            break;
        }
    }
    // With close false the sender never ends the connection, so a true result then means the
    // channel itself cut it off.
    if (close) {
        socket.disconnectFromServer();
    }
    // A socket that is already unconnected counts as ended without waiting; otherwise the peer
    // waits up to 10 s for the other side to close.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(10000);
}

QFuture<bool> sendInBackground(const QString &path, const QString &message)
{
    // Sends from a pool thread because the server runs on the test thread, and a blocking send
    // there would stall the event loop that must accept the connection.
    return QtConcurrent::run([path, message] { return CInstanceChannel::send(path, message, 5000); });
}

} // namespace

// The channel from a second start to the running program, in one process:
// what arrives, what is refused, and that no peer can hold the thread up.
class TestInstanceChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void delivers_data();
    void delivers();
    void refusesOverlongMessages_data();
    void refusesOverlongMessages();
    void silentPeersDoNotBlock();
    void staleSocketOfOursIsReplaced();
    void serverPlace_data();
    void serverPlace();
    void strangers_data();
    void strangers();

private:
    void expectDelivery(CInstanceChannel &channel, const QString &message);
    bool runAsStranger(QProcess &process, const QStringList &arguments);

    // Recreated by init for every case, so each case's socket file lives in its own empty folder
    // and finds no file left by an earlier case.
    QScopedPointer<QTemporaryDir> m_dir;
    // Socket path used by listen and by the senders; strangers() points it at its shared folder
    // before reusing expectDelivery.
    QString m_path;
};

void TestInstanceChannel::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("channel"));
}

void TestInstanceChannel::expectDelivery(CInstanceChannel &channel, const QString &message)
{
    // The spy is made before the send starts, so a delivery that arrives quickly is not missed.
    QSignalSpy received(&channel, &CInstanceChannel::messageAvailable);
    const QFuture<bool> sent = sendInBackground(m_path, message);
    // wait runs this thread's event loop, and that loop is where the channel accepts and reads.
    QVERIFY(received.wait(kdtest::kStateWaitMs));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), message);
    // result() blocks until send returns, and send must report success.
    QVERIFY(sent.result());
}

void TestInstanceChannel::delivers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("received");
    const QString link = QStringLiteral("--url=brivana://joinmeeting/3003/0/pässwörd/sip.例子.example");
    QTest::newRow("activate") << QByteArray("Activate") << "Activate";
    QTest::newRow("link, UTF-8 both ways") << link.toUtf8() << link;
    // Exactly m_nMaxMessageBytes is still accepted; the refusal case uses one byte more.
    QTest::newRow("largest message") << QByteArray(CInstanceChannel::m_nMaxMessageBytes, 'x')
                                     << QString(CInstanceChannel::m_nMaxMessageBytes, QLatin1Char('x'));
    // The 13 bytes are Activate, a zero byte and tail; only the text before the zero reaches
    // messageAvailable.
    QTest::newRow("text ends at a zero byte") << QByteArray("Activate\0tail", 13) << "Activate";
}

void TestInstanceChannel::delivers()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, received);
    CInstanceChannel channel;
    QVERIFY(channel.listen(m_path));
    QSignalSpy messages(&channel, &CInstanceChannel::messageAvailable);
    // The bytes are written from a pool thread so that messages.wait can run this thread's loop;
    // close true makes the peer end the connection after its last byte.
    const QFuture<bool> written = QtConcurrent::run([this, sent] { return writeRaw(m_path, sent, true); });
    QVERIFY(messages.wait(kdtest::kStateWaitMs));
    QCOMPARE(messages.first().first().toString(), received);
    // The writer must also see the connection end, from either side.
    QVERIFY(written.result());
}

// A message larger than any link is dropped as soon as it is too long; the
// channel goes on serving.
void TestInstanceChannel::refusesOverlongMessages_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("close");
    QTest::newRow("one byte too many") << CInstanceChannel::m_nMaxMessageBytes + 1 << true;
    // The sender never closes, so writeRaw reports true only if the channel drops the peer itself.
    QTest::newRow("16 MiB, the sender never stops") << 16 * 1024 * 1024 << false;
}

void TestInstanceChannel::refusesOverlongMessages()
{
    QFETCH(int, size);
    QFETCH(bool, close);
    // Captures the program's log, because a refused message shows only as a log line and emits no
    // signal.
    CLogCapture log;
    CInstanceChannel channel;
    QVERIFY(channel.listen(m_path));
    QSignalSpy messages(&channel, &CInstanceChannel::messageAvailable);
    const QByteArray data(size, 'a');
    const QFuture<bool> written = QtConcurrent::run([this, data, close] { return writeRaw(m_path, data, close); });
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Instance message too long")), kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(written.isFinished(), kdtest::kStateWaitMs);
    QVERIFY(written.result());
    // Nothing may be delivered, not even a cut-off prefix.
    QCOMPARE(messages.size(), 0);
    // The channel must still take a normal message after the refusal.
    expectDelivery(channel, QStringLiteral("Activate"));
}

// Peers that connect and say nothing neither hold up the thread nor keep
// the next start from being heard, and are dropped after the time-out.
void TestInstanceChannel::silentPeersDoNotBlock()
{
    CInstanceChannel channel;
    // A 1.5 s time-out keeps the twenty silent peers' removal well within kStateWaitMs.
    channel.setPeerTimeout(1500);
    QVERIFY(channel.listen(m_path));
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    // Twenty connections that never write; the vector keeps them alive so that none closes on its
    // own.
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(m_path);
        QVERIFY(silent.back()->waitForConnected(kdtest::kStateWaitMs));
    }
    // The longest pause of this thread's event loop while the channel works.
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    // Ticks every 10 ms, and restart returns the time since the previous tick, so longestPause
    // grows only when something blocks this event loop.
    connect(&ticker, &QTimer::timeout, this, [&] { longestPause = qMax(longestPause, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(10);

    // The real message must arrive while all silent peers are still connected.
    expectDelivery(channel, QStringLiteral("Activate"));
    for (const auto &socket : silent) {
        // The channel must drop each silent peer itself once the time-out passes.
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, kdtest::kStateWaitMs);
    }
    ticker.stop();
    // Generous for a loaded machine; blocking reads wait a second a peer.
    QVERIFY2(longestPause < 3000, qPrintable(QString::number(longestPause)));
}

// An instance that ended without removing its socket leaves the file
// behind; the next first instance listens there all the same.
void TestInstanceChannel::staleSocketOfOursIsReplaced()
{
    // A Unix socket bound to the path and closed without unlinking leaves a socket file with no
    // listener behind it.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(stale >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(m_path);
    // qstrncpy always ends the copy with a zero byte, cutting a path longer than sun_path.
    qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
    QCOMPARE(bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Closing does not remove the file, as the next check shows.
    close(stale);
    QVERIFY(QFileInfo::exists(m_path));

    CInstanceChannel channel;
    // listen must succeed even though a file already exists at the path.
    QVERIFY(channel.listen(m_path));
    expectDelivery(channel, QStringLiteral("Activate"));
}

void TestInstanceChannel::serverPlace_data()
{
    QTest::addColumn<QString>("runtimeMode"); // "" unset, "700", "755"
    QTest::addColumn<QString>("userMode");
    QTest::addColumn<QString>("expected"); // "runtime", "user", "fallback"
    QTest::newRow("runtime folder") << "700"
                                    << "700"
                                    << "runtime";
    // A runtime folder that group or others may read is passed over for the per-user folder.
    QTest::newRow("runtime folder open to others") << "755"
                                                   << "700"
                                                   << "user";
    QTest::newRow("no runtime folder") << ""
                                       << "700"
                                       << "user";
    // A per-user folder open to others is not used either, and the socket goes to a per-uid folder
    // in the temp folder.
    QTest::newRow("per-user folder open to others") << ""
                                                    << "755"
                                                    << "fallback";
    // A folder name of 120 characters makes the full socket path too long for a socket address, so
    // the fallback is expected.
    QTest::newRow("per-user folder too deep for a socket") << ""
                                                           << "deep"
                                                           << "fallback";
}

void TestInstanceChannel::serverPlace()
{
    QFETCH(QString, runtimeMode);
    QFETCH(QString, userMode);
    QFETCH(QString, expected);
    const QString runtime = m_dir->filePath(QStringLiteral("run"));
    QString user = m_dir->filePath(QStringLiteral("user"));
    if (userMode == QLatin1String("deep")) {
        // The deep folder is made private, so only its length can rule it out.
        user += QLatin1Char('/') + QString(120, QLatin1Char('d'));
        userMode = QStringLiteral("700");
    }
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QDir().mkpath(user));
    // 0x7700 gives the owner read, write and execute only; 0x7755 also lets group and others read
    // and enter.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(runtimeMode == "755" ? 0x7755 : 0x7700)));
    QVERIFY(QFile::setPermissions(user, QFileDevice::Permissions(userMode == "755" ? 0x7755 : 0x7700)));
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The guard puts the variable back even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([&savedRuntime] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
    if (runtimeMode.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    const QString path = CPlatform::instanceServerPath(QStringLiteral("name"), user);
    // The expected fallback is the temp folder with parvela- and the effective user id appended.
    const QString fallback = QDir::tempPath() + QStringLiteral("/parvela-") + QString::number(geteuid());
    const QString folder = expected == "runtime" ? runtime : expected == "user" ? user : fallback;
    QCOMPARE(path, folder + QStringLiteral("/name"));
    // Whatever folder is chosen must have no group or other permission bits.
    QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(CPlatform::isOwnedByThisUser(folder));
}

bool TestInstanceChannel::runAsStranger(QProcess &process, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv starts instancepeer with real and effective user and group ids of 65534 and no
    // supplementary groups, so it runs as a user other than the test's.
    process.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                                         QCoreApplication::applicationDirPath() + "/instancepeer"} +
                                                 arguments);
    // Only the start is awaited; the caller decides how long the peer may run.
    return process.waitForStarted(kdtest::kStateWaitMs);
}

// Another user on the same machine can neither send to the program nor
// take the place a second start sends to. Each side is checked on its own,
// in a folder both users can enter, which the program never listens in.
void TestInstanceChannel::strangers_data()
{
    QTest::addColumn<bool>("strangerListens");
    QTest::newRow("stranger sends a link") << false;
    QTest::newRow("stranger listens first") << true;
}

void TestInstanceChannel::strangers()
{
    QFETCH(bool, strangerListens);
    // Running a process under another user id needs root.
    if (geteuid() != 0) {
        QSKIP("Needs root to run a peer as another user");
    }
    QProcess probe;
    // A run with no arguments must finish with exit code 1; any other outcome means the peer
    // cannot run as the other user here, so the case is skipped rather than failed.
    if (!runAsStranger(probe, {}) || !probe.waitForFinished(10000) || probe.exitCode() != 1) {
        QSKIP("Cannot run a process as another user here");
    }
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    // The temporary folder and shared must let the other user enter, and shared is writable by all
    // so the stranger can create its socket there.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    const QString path = shared + QStringLiteral("/channel");
    const QString link = QStringLiteral("--url=brivana://joinmeeting/3003/0/Secret-77");

    if (strangerListens) {
        QProcess stranger;
        QVERIFY(runAsStranger(stranger, {"listen", path}));
        QByteArray output;
        // Reads the merged output until the peer reports that it listens, keeping everything read
        // so far.
        QTRY_VERIFY_WITH_TIMEOUT((output += stranger.readAll()).contains("listening"), kdtest::kStateWaitMs);
        // A send to a socket the other user created must fail.
        QVERIFY(!CInstanceChannel::send(path, link, 3000));
        // Gives the peer time to print anything it might have received before it is killed.
        QTest::qWait(300);
        stranger.kill();
        stranger.waitForFinished();
        output += stranger.readAll();
        // The password part of the link must not show up in anything the stranger printed.
        QVERIFY2(!output.contains("Secret-77"), output.constData());
        return;
    }

    CInstanceChannel channel;
    QVERIFY(channel.listen(path));
    // As if the socket had been left open to everyone.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
    QSignalSpy messages(&channel, &CInstanceChannel::messageAvailable);
    QProcess stranger;
    QVERIFY(runAsStranger(stranger, {"send", path, link}));
    QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QProcess::NotRunning, kdtest::kStateWaitMs);
    // Without sent in its output the stranger never reached the socket, and the case would show
    // nothing about the channel.
    QVERIFY2(stranger.readAll().contains("sent"), "the stranger could not even connect");
    // Connections are taken in order: once ours is heard, the stranger's
    // was dealt with before it.
    m_path = path;
    expectDelivery(channel, QStringLiteral("Activate"));
    // Exactly one message, ours: the stranger's link never reached messageAvailable.
    QCOMPARE(messages.size(), 1);
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
