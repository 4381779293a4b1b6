#include <algorithm>
#include <csignal>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "childprocesses.h"
#include "heldport.h"
#include "statewait.h"

namespace {

// How long a wait on the processes of a run may take: a server, its front and
// a display starting or ending on a loaded machine of two cores, beside other
// builds and tests. A wait ends as soon as its state is there.
constexpr int kProcessWaitMs = 2 * kdtest::kStateWaitMs;

// A process as it was seen: its pid may serve another one once it ended.
struct SeenProcess
{
    qint64 pid = 0;
    QByteArray started;
    QByteArray name;
};

QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = stat.readAll();
    // After the name: the state first, the start time 20th.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

QList<SeenProcess> seenBelow(qint64 root)
{
    QList<SeenProcess> seen;
    for (qint64 pid : descendants(root)) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 19 && name.open(QIODevice::ReadOnly)) {
            seen.append({pid, fields.at(19), name.readAll().trimmed()});
        }
    }
    return seen;
}

bool isAlive(const SeenProcess &process)
{
    const QList<QByteArray> fields = statFields(process.pid);
    return fields.size() > 19 && fields.at(0) != "Z" && fields.at(19) == process.started;
}

QString aliveOnes(const QList<SeenProcess> &processes)
{
    QStringList alive;
    for (const SeenProcess &process : processes) {
        if (isAlive(process)) {
            alive << QStringLiteral("%1 (%2)").arg(process.pid).arg(QString::fromLatin1(process.name));
        }
    }
    return alive.join(QStringLiteral(", "));
}

bool connects(const QString &address, int port)
{
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    return socket.waitForConnected(kProcessWaitMs);
}

bool runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool done =
        tool.waitForFinished(kProcessWaitMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!done) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << tool.readAll();
    }
    return done;
}

// A checkout whose install and build steps do nothing: its tools are the
// real ones beside them, its build folder holds the built server and
// certificates, and its client is a stand-in that says it started and waits
// to be ended.
class Checkout
{
public:
    bool make()
    {
        const QString source = qEnvironmentVariable("KD_TEST_SOURCE_DIR");
        const QString built = QCoreApplication::applicationDirPath();
        QDir root(m_root.path());
        if (!m_root.isValid() || !root.mkpath(QStringLiteral("tools")) || !root.mkpath(QStringLiteral("build/bin")) ||
            !root.mkpath(QStringLiteral("build/confserver")) ||
            !QFile::link(source + QStringLiteral("/confserver"), path(QStringLiteral("confserver")))) {
            return false;
        }
        for (const QFileInfo &tool : QDir(source + QStringLiteral("/tools")).entryInfoList(QDir::Files)) {
            if (tool.fileName() != QLatin1String("install-deps.sh") && tool.fileName() != QLatin1String("build.sh") &&
                !QFile::link(tool.filePath(), path(QStringLiteral("tools/") + tool.fileName()))) {
                return false;
            }
        }
        return script(QStringLiteral("tools/install-deps.sh"), "exit 0\n") &&
               script(QStringLiteral("tools/build.sh"), "exit 0\n") &&
               script(QStringLiteral("build/bin/parvela"), "echo $$ >\"$KD_APPDATA/client.pid\"\nexec sleep 600\n") &&
               QFile::link(built + QStringLiteral("/confserver"), path(QStringLiteral("build/bin/confserver"))) &&
               QFile::link(built + QStringLiteral("/kd_signin_name"),
                           path(QStringLiteral("build/bin/kd_signin_name"))) &&
               QFile::link(built + QStringLiteral("/rootca.pem"), path(QStringLiteral("build/bin/rootca.pem"))) &&
               QFile::link(built + QStringLiteral("/../confserver/tls"), path(QStringLiteral("build/confserver/tls")));
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }

    // The client opens a link as it starts: a browser of the user's, which
    // gets every descriptor the client has, as Qt passes them on.
    bool clientOpensALink()
    {
        return script(QStringLiteral("build/bin/parvela"), "sleep 600 >/dev/null 2>&1 &\n"
                                                           "echo $! >\"$KD_APPDATA/browser.pid\"\n"
                                                           "echo $$ >\"$KD_APPDATA/client.pid\"\nexec sleep 600\n");
    }

    // The machine's name, for the run, is name, which resolves to 127.0.0.1:
    // its hostname and getent say so and hand every other question on.
    bool nameMachine(const QString &name)
    {
        const QByteArray hostname = QStandardPaths::findExecutable(QStringLiteral("hostname")).toLocal8Bit();
        const QByteArray getent = QStandardPaths::findExecutable(QStringLiteral("getent")).toLocal8Bit();
        const QByteArray machine = name.toLatin1();
        m_path = path(QStringLiteral("machine"));
        return !hostname.isEmpty() && !getent.isEmpty() && QDir(m_root.path()).mkpath(QStringLiteral("machine")) &&
               script(QStringLiteral("machine/hostname"),
                      "case \"$*\" in '' | -f) echo " + machine + " ;; *) exec " + hostname + " \"$@\" ;; esac\n") &&
               script(QStringLiteral("machine/getent"), "[ \"$*\" = 'ahosts " + machine +
                                                            "' ] && exec echo '127.0.0.1 STREAM " + machine +
                                                            "'\nexec " + getent + " \"$@\"\n");
    }

    // nginx, for the run, starts and neither listens nor ends, as on a
    // machine too loaded for it; the run gives it seconds to listen. Its pid
    // goes to machine/nginx.pid.
    bool frontNeverListens(int seconds)
    {
        m_path = path(QStringLiteral("machine"));
        m_frontSeconds = seconds;
        return QDir(m_root.path()).mkpath(QStringLiteral("machine")) &&
               script(QStringLiteral("machine/nginx"),
                      "echo $$ >\"" + path(QStringLiteral("machine/nginx.pid")).toLocal8Bit() + "\"\nexec sleep 600\n");
    }

    // Starts tools/run.sh, its client's settings in appdata; in a process
    // group of its own with ownGroup, as a shell at a terminal starts it.
    QProcess *start(const QStringList &arguments, bool withDisplay = false, bool ownGroup = false)
    {
        auto *run = new QProcess;
        m_runs.emplace_back(run);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KD_BUILD_DIR"));
        // Without a display the script starts a virtual one of its own.
        if (withDisplay) {
            environment.remove(QStringLiteral("DISPLAY"));
        } else {
            environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":stand-in"));
        }
        environment.insert(QStringLiteral("KD_APPDATA"), path(QStringLiteral("appdata")));
        if (!m_path.isEmpty()) {
            environment.insert(QStringLiteral("PATH"), m_path + ':' + environment.value(QStringLiteral("PATH")));
        }
        if (m_frontSeconds > 0) {
            environment.insert(QStringLiteral("KD_FRONT_START_SECONDS"), QString::number(m_frontSeconds));
        }
        run->setProcessEnvironment(environment);
        QFile::remove(path(QStringLiteral("appdata/client.pid")));
        if (ownGroup) {
            // Ctrl-C reaches a shell's foreground job, which does not ignore it
            // as a job started in the background does.
            run->start(QStringLiteral("setsid"),
                       QStringList{"env", "--default-signal=INT", path(QStringLiteral("tools/run.sh"))} + arguments);
        } else {
            run->start(path(QStringLiteral("tools/run.sh")), arguments);
        }
        return run;
    }

    // Waits until the run's client started: the server and the front are up.
    bool serving(QProcess *run)
    {
        const QString started = path(QStringLiteral("appdata/client.pid"));
        kdtest::waitForState([&] { return QFile::exists(started) || run->state() == QProcess::NotRunning; },
                             kProcessWaitMs);
        if (!QFile::exists(started)) {
            qWarning().noquote() << run->readAllStandardOutput() << run->readAllStandardError();
            return false;
        }
        m_seen << seenBelow(run->processId());
        return true;
    }

    QString settingsFile() const { return path(QStringLiteral("appdata/parvela/Brivana/Config/config.ini")); }

    // The client's setting key, which the run wrote.
    QVariant setting(const QString &key) const { return QSettings(settingsFile(), QSettings::IniFormat).value(key); }

    // The front's port.
    int port() const { return setting(QStringLiteral("Config/port")).toInt(); }

    ~Checkout()
    {
        // What a failing run left: nothing of it outlives the test.
        for (const std::unique_ptr<QProcess> &run : m_runs) {
            if (run->state() == QProcess::Running) {
                m_seen << seenBelow(run->processId());
            }
        }
        for (const SeenProcess &process : qAsConst(m_seen)) {
            if (isAlive(process)) {
                ::kill(pid_t(process.pid), SIGKILL);
            }
        }
    }

private:
    bool script(const QString &relative, const QByteArray &body)
    {
        QFile file(path(relative));
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + body) > 0 &&
               file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<QProcess>> m_runs;
    QList<SeenProcess> m_seen;
    QString m_path;
    int m_frontSeconds = 0;
};

// What a run keeps in its files: each file's inode, time and contents.
QMap<QString, QByteArray> filesOf(const QStringList &paths)
{
    QMap<QString, QByteArray> state;
    for (const QString &path : paths) {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            state.insert(path, "missing");
            continue;
        }
        QFile file(path);
        const QByteArray contents = S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : "";
        state.insert(path, QByteArray::number(qulonglong(info.st_ino)) + ' ' +
                               QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' +
                               QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ' ' +
                               QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex());
    }
    return state;
}

// The process whose pid the file holds, as it is now.
SeenProcess processIn(const QString &pidFile)
{
    QFile file(pidFile);
    const qint64 pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    const QList<QByteArray> fields = statFields(pid);
    return pid > 0 && fields.size() > 19 ? SeenProcess{pid, fields.at(19), QFileInfo(pidFile).baseName().toLatin1()}
                                         : SeenProcess{};
}

// Whether xdpyinfo opens display with the authority file xauthority.
bool opensDisplay(const QString &display, const QString &xauthority)
{
    QProcess xdpyinfo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XAUTHORITY"), xauthority);
    xdpyinfo.setProcessEnvironment(environment);
    xdpyinfo.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
    return xdpyinfo.waitForFinished(kProcessWaitMs) && xdpyinfo.exitStatus() == QProcess::NormalExit &&
           xdpyinfo.exitCode() == 0;
}

void endRun(QProcess *run)
{
    if (run->state() == QProcess::NotRunning) {
        return;
    }
    ::kill(pid_t(run->processId()), SIGTERM);
    QVERIFY(run->waitForFinished(kProcessWaitMs));
}

} // namespace

// The run script: its options, before it installs, builds or starts
// anything, so that a mistyped option never starts a server other than the
// one asked for; and the life of a run, which owns its checkout's server,
// front and display while it lives, and takes them with it however it ends.
class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void options_data();
    void options();
    void listenAccepted_data();
    void listenAccepted();
    void killedRunTakesEverythingWithIt();
    void secondRunLeavesTheLiveOneAlone();
    void runStartsOverWhatAHardKillLeft();
    void frontThatNeverListensEndsTheRun();
    void runEndsWhenItsClientEndsAsItIsStopped();
    void browserOfTheClientOutlivesTheRun_data();
    void browserOfTheClientOutlivesTheRun();
    void virtualDisplayTakesOnlyTheRunsCookie();
    void tlsClientSignsInToANameTheCertificateNames_data();
    void tlsClientSignsInToANameTheCertificateNames();

private:
    QProcess *runUnbuildable(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_unbuildable;
    std::unique_ptr<QProcess> m_script;
};

void TestRunScript::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A build folder below a plain file cannot be made: a script that went
    // on past its options would stop at once at the build, not build.
    const QString file = m_dir.filePath(QStringLiteral("file"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    m_unbuildable = file + QStringLiteral("/build");
}

QProcess *TestRunScript::runUnbuildable(const QStringList &arguments)
{
    m_script = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KD_BUILD_DIR"), m_unbuildable);
    m_script->setProcessEnvironment(environment);
    m_script->start(qEnvironmentVariable("KD_TEST_SOURCE_DIR") + QStringLiteral("/tools/run.sh"), arguments);
    m_script->waitForStarted(kProcessWaitMs);
    m_script->waitForFinished(kProcessWaitMs);
    return m_script.get();
}

void TestRunScript::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // first on the error channel; empty: nothing there

    QTest::newRow("misspelt --tls") << QStringList{"--tsl"} << 2 << "unknown option --tsl";
    QTest::newRow("misspelt --portal after a known option")
        << QStringList{"--tls", "--portl"} << 2 << "unknown option --portl";
    QTest::newRow("client's option before --")
        << QStringList{"--url=brivana://joinmeeting/80001"} << 2 << "unknown option --url=brivana://joinmeeting/80001";
    QTest::newRow("client's word before --")
        << QStringList{"80001"} << 2 << "the client's arguments go after --: 80001";
    QTest::newRow("option without its value") << QStringList{"--tls", "--listen"} << 2 << "--listen takes ADDRESS:PORT";
    QTest::newRow("help") << QStringList{"--help"} << 0 << QString();

    const QString noPort = QStringLiteral("--listen: the port must be 1-65535, not \"%1\"");
    const QString noAddress =
        QStringLiteral("--listen: \"%1\" is no address (an IPv4 address, [an IPv6 one] or a name)");
    QTest::newRow("port above 65535") << QStringList{"--listen", "127.0.0.1:99999"} << 2 << noPort.arg("99999");
    QTest::newRow("port 0") << QStringList{"--listen", "0.0.0.0:0"} << 2 << noPort.arg("0");
    QTest::newRow("port too long for a number")
        << QStringList{"--listen", "127.0.0.1:184467440737095516170"} << 2 << noPort.arg("184467440737095516170");
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1:"} << 2 << noPort.arg("");
    QTest::newRow("no address") << QStringList{"--listen", ":8443"} << 2 << noAddress.arg("");
    QTest::newRow("octet above 255") << QStringList{"--listen", "127.0.0.256:8443"} << 2
                                     << noAddress.arg("127.0.0.256");
    QTest::newRow("IPv6 without brackets") << QStringList{"--listen", "::1:8443"} << 2 << noAddress.arg("::1");
    QTest::newRow("two ports") << QStringList{"--listen", "127.0.0.1:80:8443"} << 2 << noAddress.arg("127.0.0.1:80");
    QTest::newRow("a word with a space") << QStringList{"--listen", "my host:8443"} << 2 << noAddress.arg("my host");
    QTest::newRow("IPv6 of one colon") << QStringList{"--listen", "[:]:20290"} << 2 << noAddress.arg("[:]");
    QTest::newRow("IPv6 of three colons") << QStringList{"--listen", "[:::]:8443"} << 2 << noAddress.arg("[:::]");
    QTest::newRow("IPv6 with two gaps") << QStringList{"--listen", "[::1::2]:8443"} << 2 << noAddress.arg("[::1::2]");
    QTest::newRow("IPv6 of nine groups") << QStringList{"--listen", "[1:2:3:4:5:6:7:8:9]:8443"} << 2
                                         << noAddress.arg("[1:2:3:4:5:6:7:8:9]");
    QTest::newRow("IPv6 of eight groups and a gap")
        << QStringList{"--listen", "[1:2:3:4:5:6:7:8::]:8443"} << 2 << noAddress.arg("[1:2:3:4:5:6:7:8::]");
    QTest::newRow("IPv6 group of five digits")
        << QStringList{"--listen", "[12345::]:8443"} << 2 << noAddress.arg("[12345::]");
    QTest::newRow("IPv6 group that is no number")
        << QStringList{"--listen", "[g::1]:8443"} << 2 << noAddress.arg("[g::1]");
    QTest::newRow("IPv6 ending in three octets")
        << QStringList{"--listen", "[::1.2.3]:8443"} << 2 << noAddress.arg("[::1.2.3]");
    QTest::newRow("IPv4 in brackets") << QStringList{"--listen", "[192.0.2.7]:8443"} << 2
                                      << noAddress.arg("[192.0.2.7]");
    QTest::newRow("empty brackets") << QStringList{"--listen", "[]:8443"} << 2 << noAddress.arg("[]");
    QTest::newRow("three octets") << QStringList{"--listen", "1.2.3:80"} << 2 << noAddress.arg("1.2.3");
    QTest::newRow("first octet above 255")
        << QStringList{"--listen", "300.1.1.1:80"} << 2 << noAddress.arg("300.1.1.1");
    QTest::newRow("IPv6 without the colon before the port")
        << QStringList{"--listen", "[::1]8080"} << 2 << "--listen takes ADDRESS:PORT, such as 0.0.0.0:8443";
    QTest::newRow("port 65536") << QStringList{"--listen", "127.0.0.1:65536"} << 2 << noPort.arg("65536");
    const QString plain = m_dir.filePath(QStringLiteral("file"));
    QTest::newRow("key that cannot be read")
        << QStringList{"--tls", "--cert", plain, "--key", "/nonexistent/machine.key"} << 2
        << "--key: cannot read /nonexistent/machine.key";
    QTest::newRow("certificate that is none")
        << QStringList{"--tls", "--cert", plain, "--key", plain} << 2 << "--cert: " + plain + " is no PEM certificate";
}

void TestRunScript::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    QProcess *script = runUnbuildable(arguments);
    QCOMPARE(script->state(), QProcess::NotRunning);
    const QString output = QString::fromLocal8Bit(script->readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(script->readAllStandardError());
    QCOMPARE(script->exitStatus(), QProcess::NormalExit);
    QVERIFY2(script->exitCode() == exitCode, qPrintable(errors));

    const QString usage = QStringLiteral("usage: tools/run.sh [OPTION]... [-- CLIENT-ARGUMENT...]");
    if (said.isEmpty()) {
        QVERIFY2(output.startsWith(usage), qPrintable(output));
        QCOMPARE(errors, QString());
        return;
    }
    QVERIFY2(errors.startsWith(QStringLiteral("tools/run.sh: ") + said + QLatin1Char('\n') + usage),
             qPrintable(errors));
    QCOMPARE(output, QString());
}

// Addresses nginx takes go on to the build (which cannot be made here).
void TestRunScript::listenAccepted_data()
{
    QTest::addColumn<QString>("listen");
    QTest::newRow("every IPv4 address, highest port") << "0.0.0.0:65535";
    QTest::newRow("IPv6 loopback") << "[::1]:8443";
    QTest::newRow("every IPv6 address") << "[::]:1";
    QTest::newRow("a name") << "localhost:8443";
    QTest::newRow("IPv4 loopback") << "127.0.0.1:8080";
    QTest::newRow("every IPv4 address") << "0.0.0.0:8443";
    QTest::newRow("IPv6 loopback, port 8080") << "[::1]:8080";
    QTest::newRow("every IPv6 address, port 8443") << "[::]:8443";
    QTest::newRow("one IPv4 address") << "192.0.2.7:8443";
    QTest::newRow("IPv6 of eight groups") << "[2001:db8:0:0:0:0:0:7]:8443";
    QTest::newRow("IPv6 of seven groups and a gap") << "[2001:db8:1:2:3:4:5::]:8443";
    QTest::newRow("IPv6 ending in an IPv4 address") << "[::ffff:192.0.2.7]:8443";
}

void TestRunScript::listenAccepted()
{
    QFETCH(QString, listen);
    QProcess *script = runUnbuildable({QStringLiteral("--listen"), listen});
    QCOMPARE(script->state(), QProcess::NotRunning);
    const QString errors = QString::fromLocal8Bit(script->readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("usage:")), qPrintable(errors));
    QVERIFY2(script->exitCode() != 2 && script->exitCode() != 0, qPrintable(errors));
}

void TestRunScript::killedRunTakesEverythingWithIt()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    QProcess *run = checkout.start({}, true);
    QVERIFY(checkout.serving(run));
    const QList<SeenProcess> started = seenBelow(run->processId());
    QStringList names;
    for (const SeenProcess &process : started) {
        names << QString::fromLatin1(process.name);
    }
    for (const char *expected : {"confserver", "nginx", "Xvfb", "sleep"}) {
        QVERIFY2(names.contains(QLatin1String(expected)), qPrintable(names.join(QLatin1Char(' '))));
    }
    const int port = checkout.port();
    QVERIFY(connects(QStringLiteral("127.0.0.1"), port));

    ::kill(pid_t(run->processId()), SIGKILL);
    QVERIFY(run->waitForFinished(kProcessWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(aliveOnes(started).isEmpty(), qPrintable(aliveOnes(started)), kProcessWaitMs);
    QVERIFY(!connects(QStringLiteral("127.0.0.1"), port));

    // The checkout is free for the next run.
    QProcess *next = checkout.start({});
    QVERIFY(checkout.serving(next));
    QVERIFY(connects(QStringLiteral("127.0.0.1"), checkout.port()));
    endRun(next);
    QCOMPARE(next->exitCode(), 143);
}

void TestRunScript::secondRunLeavesTheLiveOneAlone()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    QProcess *live = checkout.start({});
    QVERIFY(checkout.serving(live));
    const QStringList kept{checkout.path(QStringLiteral("build/front/nginx.pid")),
                           checkout.path(QStringLiteral("build/front/nginx.conf")),
                           checkout.path(QStringLiteral("build/front/front.secret")),
                           checkout.path(QStringLiteral("build/front/http.sock")), checkout.settingsFile()};
    const QMap<QString, QByteArray> before = filesOf(kept);
    const int port = checkout.port();

    QProcess *second = checkout.start({QStringLiteral("--tls")});
    QVERIFY(second->waitForFinished(kProcessWaitMs));
    const QString errors = QString::fromLocal8Bit(second->readAllStandardError());
    QCOMPARE(second->exitCode(), 1);
    const QString pid = QString::number(live->processId());
    QVERIFY2(errors.contains(QStringLiteral("this checkout is running already (tools/run.sh, pid ") + pid + ')') &&
                 errors.contains(QStringLiteral("Stop it with: kill ") + pid),
             qPrintable(errors));

    QCOMPARE(filesOf(kept), before);
    QCOMPARE(live->state(), QProcess::Running);
    QVERIFY(connects(QStringLiteral("127.0.0.1"), port));
    endRun(live);
}

void TestRunScript::runStartsOverWhatAHardKillLeft()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    QProcess *first = checkout.start({}, true);
    QVERIFY(checkout.serving(first));
    // Everything at once, as a crash of the session would: nothing is left
    // to clean up after the run but its files.
    const QList<SeenProcess> started = seenBelow(first->processId());
    ::kill(pid_t(first->processId()), SIGKILL);
    for (const SeenProcess &process : started) {
        ::kill(pid_t(process.pid), SIGKILL);
    }
    QVERIFY(first->waitForFinished(kProcessWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(aliveOnes(started).isEmpty(), qPrintable(aliveOnes(started)), kProcessWaitMs);
    QVERIFY(QFile::exists(checkout.path(QStringLiteral("build/front/http.sock"))));

    QProcess *next = checkout.start({});
    QVERIFY(checkout.serving(next));
    QVERIFY(connects(QStringLiteral("127.0.0.1"), checkout.port()));
    endRun(next);
}

// A front that neither listens nor ends within its time ends the run, which
// says so at once instead of waiting for it without a word, and takes it along.
void TestRunScript::frontThatNeverListensEndsTheRun()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    QVERIFY(checkout.frontNeverListens(2));
    QProcess *run = checkout.start({});
    QVERIFY(run->waitForFinished(kProcessWaitMs));
    const QString errors = QString::fromLocal8Bit(run->readAllStandardError());
    QCOMPARE(run->exitCode(), 1);
    QVERIFY2(errors.contains(QStringLiteral("The front did not start on 127.0.0.1:")) &&
                 errors.contains(QStringLiteral(" within 2 s.")),
             qPrintable(errors));
    QVERIFY(!QFile::exists(checkout.path(QStringLiteral("appdata/client.pid"))));

    // On a loaded machine the time may be up before front.sh came to start
    // nginx: then there is no stand-in to look for, and front.sh went.
    QFile pidFile(checkout.path(QStringLiteral("machine/nginx.pid")));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const pid_t front = pid_t(pidFile.readAll().trimmed().toInt());
        QVERIFY(front > 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(front, 0) != 0 || statFields(front).value(0) == "Z", kProcessWaitMs);
    }
}

// The client may end at the moment the run is told to end (its window closed
// as Ctrl-C is pressed, or the terminal closing ends the server with the
// script): the run still ends, and its virtual display with it.
void TestRunScript::runEndsWhenItsClientEndsAsItIsStopped()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    // The two ends meet at the same moment only now and then: a few tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess *run = checkout.start({}, true);
        QVERIFY(checkout.serving(run));
        const QList<SeenProcess> started = seenBelow(run->processId());
        const SeenProcess client = processIn(checkout.path(QStringLiteral("appdata/client.pid")));
        QVERIFY(isAlive(client));

        ::kill(pid_t(client.pid), SIGKILL);
        ::kill(pid_t(run->processId()), SIGTERM);
        QVERIFY2(run->waitForFinished(kProcessWaitMs), qPrintable(aliveOnes(started)));
        QTRY_VERIFY2_WITH_TIMEOUT(aliveOnes(started).isEmpty(), qPrintable(aliveOnes(started)), kProcessWaitMs);
    }
}

// A browser the client starts for a link is the user's: the run's end, by
// Ctrl-C at the terminal, its closing, TERM or SIGKILL, ends the run's own
// processes and leaves it, and a later run neither waits for it nor takes it
// for the run's.
void TestRunScript::browserOfTheClientOutlivesTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("toGroup"); // as a terminal sends Ctrl-C: to the script's process group
    QTest::newRow("Ctrl-C") << int(SIGINT) << true;
    // The terminal closed: its server and front end at the script's moment.
    QTest::newRow("HUP") << int(SIGHUP) << true;
    QTest::newRow("TERM") << int(SIGTERM) << false;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void TestRunScript::browserOfTheClientOutlivesTheRun()
{
    QFETCH(int, signal);
    QFETCH(bool, toGroup);

    Checkout checkout;
    QVERIFY(checkout.make());
    QVERIFY(checkout.clientOpensALink());
    QProcess *run = checkout.start({}, true, true);
    QVERIFY(checkout.serving(run));
    const SeenProcess browser = processIn(checkout.path(QStringLiteral("appdata/browser.pid")));
    QVERIFY(isAlive(browser));
    QList<SeenProcess> started = seenBelow(run->processId());
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [&](const SeenProcess &process) { return process.pid == browser.pid; }),
                  started.end());
    const int port = checkout.port();

    ::kill(pid_t(toGroup ? -run->processId() : run->processId()), signal);
    QVERIFY(run->waitForFinished(kProcessWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(aliveOnes(started).isEmpty(), qPrintable(aliveOnes(started)), kProcessWaitMs);
    QVERIFY(!connects(QStringLiteral("127.0.0.1"), port));
    QVERIFY(isAlive(browser));

    QProcess *next = checkout.start({});
    QVERIFY(checkout.serving(next));
    const QString errors = QString::fromLocal8Bit(next->readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("earlier run")), qPrintable(errors));
    QVERIFY(isAlive(browser));
    endRun(next);
    QVERIFY(isAlive(browser));
    ::kill(pid_t(browser.pid), SIGKILL);
}

// The virtual display takes only clients with the run's cookie, which the
// user alone reads: the script's client has it, and so has the command it
// prints for looking at the display.
void TestRunScript::virtualDisplayTakesOnlyTheRunsCookie()
{
    Checkout checkout;
    QVERIFY(checkout.make());
    QProcess *run = checkout.start({}, true);
    QVERIFY(checkout.serving(run));
    QString output;
    const QRegularExpression look(QStringLiteral("Look at it with: XAUTHORITY=(\\S+) import -display (:\\d+) "));
    QRegularExpressionMatch printed;
    QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromLocal8Bit(run->readAllStandardOutput()),
                               printed = look.match(output), printed.hasMatch()),
                              qPrintable(output), kProcessWaitMs);
    const QString xauthority = printed.captured(1);
    const QString display = printed.captured(2);

    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(xauthority).constData(), &info), 0);
    QCOMPARE(info.st_mode & 077, 0u);
    QFile environment(
        QStringLiteral("/proc/%1/environ").arg(processIn(checkout.path(QStringLiteral("appdata/client.pid"))).pid));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environment.readAll().split('\0');
    QVERIFY(variables.contains("XAUTHORITY=" + QFile::encodeName(xauthority)));
    QVERIFY(variables.contains("DISPLAY=" + display.toLatin1()));

    QVERIFY(opensDisplay(display, xauthority));
    const QString empty = checkout.path(QStringLiteral("empty.xauth"));
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    QVERIFY(!opensDisplay(display, empty));
    endRun(run);
    QVERIFY(!QFile::exists(xauthority));
}

void TestRunScript::tlsClientSignsInToANameTheCertificateNames_data()
{
    QTest::addColumn<QString>("machine"); // the machine's name, which leads to 127.0.0.1
    QTest::addColumn<QString>("names");   // the certificate's
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("warning"); // on the error channel; empty: none

    const QString machine = QStringLiteral("build7.corp.example");
    QTest::newRow("the machine's name alone") << machine << "DNS:" + machine << machine << QString();
    QTest::newRow("the machine's name after another")
        << machine << "DNS:elsewhere.invalid,DNS:" + machine << machine << QString();
    QTest::newRow("the address it listens on, and the name") << machine << "DNS:" + machine + ",IP:127.0.0.1"
                                                             << "127.0.0.1" << QString();
    QTest::newRow("a name the client looks up in its own domain")
        << "build7"
        << "DNS:build7"
        << "127.0.0.1"
        << "names build7, which leads to this front, but the client takes a name with fewer than two dots";
    QTest::newRow("nothing of this machine")
        << machine << "DNS:elsewhere.invalid"
        << "127.0.0.1"
        << "names nothing that leads to this front from here (it names: elsewhere.invalid)";
}

void TestRunScript::tlsClientSignsInToANameTheCertificateNames()
{
    QFETCH(QString, machine);
    QFETCH(QString, names);
    QFETCH(QString, chosen);
    QFETCH(QString, warning);

    Checkout checkout;
    QVERIFY(checkout.make());
    QVERIFY(checkout.nameMachine(machine));
    const QString folder = checkout.path(QString());
    QFile extensions(checkout.path(QStringLiteral("names.ext")));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=" + names.toLatin1() + '\n');
    extensions.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QVERIFY(runTool("openssl",
                    QStringList{"req", "-x509", "-days", "1", "-subj", "/CN=Throwaway authority", "-keyout", "ca.key",
                                "-out", "ca.pem"} +
                        ec,
                    folder));
    QVERIFY(runTool("openssl",
                    QStringList{"req", "-subj", "/CN=" + machine, "-keyout", "machine.key", "-out", "machine.csr"} + ec,
                    folder));
    QVERIFY(runTool("openssl",
                    {"x509", "-req", "-in", "machine.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-days", "1", "-extfile", "names.ext", "-out", "machine.pem"},
                    folder));

    QProcess *run = checkout.start({"--tls", "--listen", "127.0.0.1:" + QString::number(kdtest::heldPort()), "--cert",
                                    checkout.path("machine.pem"), "--key", checkout.path("machine.key")});
    QVERIFY(checkout.serving(run));
    QCOMPARE(checkout.setting(QStringLiteral("Config/Ip")).toString(), chosen);
    const QString output = QString::fromLocal8Bit(run->readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(run->readAllStandardError());
    QVERIFY2(output.contains("Conference server: https://" + chosen + ':' + QString::number(checkout.port())),
             qPrintable(output));
    // The test authority did not sign it: the ring example does not name it.
    QVERIFY2(!output.contains(QStringLiteral("rootca.pem")), qPrintable(output));
    QVERIFY2(errors.contains(warning), qPrintable(errors));
    if (warning.isEmpty()) {
        QVERIFY2(!errors.contains(QStringLiteral("names nothing")) && !errors.contains(QStringLiteral("two dots")),
                 qPrintable(errors));
    }

    if (warning.isEmpty()) {
        // A client that checks the name as this program's does, and trusts the authority.
        QSslSocket client;
        QSslConfiguration configuration = client.sslConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(checkout.path(QStringLiteral("ca.pem"))));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        client.setSslConfiguration(configuration);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(checkout.port()), chosen);
        QVERIFY2(client.waitForEncrypted(kProcessWaitMs), qPrintable(client.errorString()));
    }
    endRun(run);
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
