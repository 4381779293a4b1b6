/*
 * Runs the built program as separate processes against a temporary data folder and checks its
 * logs, config file and exit. initTestCase starts one first instance that every slot shares
 * through m_first; QtTest runs the slots in declaration order, so the start-up checks and the
 * second-start rows run while it is alive. crashLeavesOneDump ends that instance, so it has to
 * stay the last slot. Settings reach the program through config.ini, written with
 * setUserConfigLine, and results come back only through the log files under parvela/.
 */
#include <csignal>

#include <sys/types.h>

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "userconfigfile.h"

namespace {

// The meeting id 3003 matches the running-meeting rows of secondStart_data, and Secret-77 is the
// text secondStart checks never reaches a log.
const QString kLink = QStringLiteral("--url=brivana://joinmeeting/3003/0/Secret-77/127.0.0.1:1");

} // namespace

// The program as a user starts it: the first start brings up the login
// window and the engine; a second start hands its request over and ends.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartRunsTheDelayedStartUp();
    void secondStart_data();
    void secondStart();
    void dataFolderFromEnvironment_data();
    void dataFolderFromEnvironment();
    void crashLeavesOneDump();

private:
    static QString fileText(const QString &path);
    QString logText(const QString &name) const;
    // Only the first instance's log; the second instance's prompts are counted in app-conflict.log
    // instead.
    QString firstLog() const { return logText(QStringLiteral("app.log")); }
    // A failing QVERIFY inside this helper returns from the helper only, so the calling test goes
    // on after the failure has been recorded.
    void setConfigValue(const QByteArray &section, const QByteArray &line);

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    // Started once in initTestCase and killed by the SIGSEGV in crashLeavesOneDump;
    // cleanupTestCase kills it only if it is still running by then.
    QProcess m_first;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("appdata"), m_dir.path());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_first.setProcessEnvironment(m_environment);
    m_first.setStandardOutputFile(QProcess::nullDevice());
    // What the instances say on their error channel (a sanitizer's report)
    // belongs in the test's output.
    m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_first.start(QCoreApplication::applicationDirPath() + "/parvela", QStringList());
    QVERIFY(m_first.waitForStarted());
}

void TestStartup::cleanupTestCase()
{
    m_first.kill();
    m_first.waitForFinished();
}

QString TestStartup::fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString TestStartup::logText(const QString &name) const
{
    return fileText(m_dir.filePath(QStringLiteral("parvela/") + name));
}

void TestStartup::setConfigValue(const QByteArray &section, const QByteArray &line)
{
    QVERIFY(setUserConfigLine(m_dir.filePath(QStringLiteral("parvela/Brivana/Config/config.ini")), section, line));
}

void TestStartup::firstStartRunsTheDelayedStartUp()
{
    // The first instance found no other running copy, so it became the one later starts hand their
    // requests to.
    QTRY_VERIFY_WITH_TIMEOUT(firstLog().contains("There is no app running. Go ahead."), kdtest::kStateWaitMs);
    // The login window's delayed start-up: engine, window manager, no link,
    // then the automatic login is tried and the resource monitor started.
    QTRY_VERIFY_WITH_TIMEOUT(firstLog().contains("UrlJoinConfProtocol: 0"), kdtest::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(firstLog().contains("CResourceUsageMonitor::startMonitor"), kdtest::kStateWaitMs);
    QVERIFY(firstLog().contains("CMainDlgManager::initialize"));
    QVERIFY(firstLog().contains("CLoginDlg::showEvent"));
    QCOMPARE(m_first.state(), QProcess::Running);
}

void TestStartup::secondStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("loginStatus");
    QTest::addColumn<QByteArray>("runningConf"); // empty: not in a meeting
    QTest::addColumn<QString>("prompt");         // empty: no box
    QTest::addColumn<QString>("received");       // empty: nothing reaches the first instance

    // "Activate" is what the first instance logs when a start without a link only raises it.
    QTest::newRow("no arguments") << QStringList() << QByteArray("NotLogin") << QByteArray() << QString() << "Activate";
    QTest::newRow("link while logging in") << QStringList{kLink} << QByteArray("LoggingIn") << QByteArray()
                                           << "Another process of the application is logging in." << QString();
    QTest::newRow("link for the running meeting")
        << QStringList{kLink} << QByteArray("LoggedIn") << QByteArray("3003") << QString() << "Activate";
    QTest::newRow("link for the running meeting dialled with its server")
        << QStringList{kLink} << QByteArray("AnonymousLoggingIn") << QByteArray("3003@127.0.0.1:1") << QString()
        << "Activate";
    QTest::newRow("link for another meeting") << QStringList{kLink} << QByteArray("LoggedIn") << QByteArray("4004")
                                              << "Another meeting is running on the application." << QString();
    // Here the whole link is received, but the log shows only its length, so the password stays
    // out of it.
    QTest::newRow("link while idle") << QStringList{kLink} << QByteArray("NotLogin") << QByteArray() << QString()
                                     << kLink;
}

void TestStartup::secondStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, loginStatus);
    QFETCH(QByteArray, runningConf);
    QFETCH(QString, prompt);
    QFETCH(QString, received);

    // Each row waits for the first instance to finish its delayed start-up before the config is
    // rewritten under it.
    QTRY_VERIFY_WITH_TIMEOUT(firstLog().contains("UrlJoinConfProtocol: 0"), kdtest::kStateWaitMs);
    setConfigValue("Config", "LoginStatus=" + loginStatus);
    // IsConfRunning follows from whether runningConf is empty, and ConfId is then written empty as
    // well.
    setConfigValue("ConfRunningStatus", runningConf.isEmpty() ? "IsConfRunning=0" : "IsConfRunning=1");
    setConfigValue("ConfRunningStatus", "ConfId=" + runningConf);
    // The log line gives "Activate" as it is and anything else by its length: the 56-character
    // kLink is logged as "Received message: ...(56)".
    const QString shown =
        received == QLatin1String("Activate") ? received : QStringLiteral("...(%1)").arg(received.size());
    const QString receivedLine = QStringLiteral("Received message: ") + shown + QLatin1Char('\n');
    // The logs keep growing across rows, so each row counts what was already there and expects
    // exactly one more.
    const int receivedBefore = firstLog().count(receivedLine);
    const QString conflictLog = QStringLiteral("app-conflict.log");
    // Counted so a row with a prompt can show that no join was handed over while the box was up.
    const int linksBefore = firstLog().count(QStringLiteral("Join link, protocol:"));
    const int promptsBefore = logText(conflictLog).count(QStringLiteral("Prompt: ") + prompt);

    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationDirPath() + "/parvela", arguments);
    QVERIFY(second.waitForStarted());
    if (!prompt.isEmpty()) {
        // The box waits for the user; what matters is that it was raised and
        // that nothing was handed over before it was closed.
        QTRY_COMPARE_WITH_TIMEOUT(logText(conflictLog).count(QStringLiteral("Prompt: ") + prompt), promptsBefore + 1,
                                  kdtest::kStateWaitMs);
        QCOMPARE(second.state(), QProcess::Running);
        second.kill();
        second.waitForFinished();
        // Gives a handover that was still on its way time to reach the log before the count is
        // compared.
        QTest::qWait(300);
        QCOMPARE(firstLog().count(QStringLiteral("Join link, protocol:")), linksBefore);
    } else {
        // A whole start of the program, slow under the sanitizers.
        QVERIFY(second.waitForFinished(30000));
        // With no box shown, the second start must end on its own with exit code 0 once it has
        // handed its request over or been refused.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
    if (!received.isEmpty()) {
        // Only rows with a non-empty received expect the first instance to log the message.
        QTRY_COMPARE_WITH_TIMEOUT(firstLog().count(receivedLine), receivedBefore + 1, kdtest::kStateWaitMs);
    }
    QCOMPARE(m_first.state(), QProcess::Running);
    // The link's meeting password reaches neither instance's log.
    const QStringList lines = (firstLog() + logText(conflictLog)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QStringLiteral("Secret-77")), qPrintable(line));
    }
}

void TestStartup::dataFolderFromEnvironment_data()
{
    QTest::addColumn<bool>("oldVariableSet");
    QTest::newRow("KD_APPDATA alone") << false;
    QTest::newRow("KD_APPDATA over appdata") << true;
}

// The folder the README names through KD_APPDATA holds the settings and
// logs of a program started without the run script; the older variable
// still works, but gives way to it.
void TestStartup::dataFolderFromEnvironment()
{
    QFETCH(bool, oldVariableSet);
    // Both folders are removed when the test returns, after the scope guard has stopped the
    // program.
    const QTemporaryDir chosen;
    const QTemporaryDir old;
    QVERIFY(chosen.isValid() && old.isValid());
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("KD_APPDATA"), chosen.path());
    if (oldVariableSet) {
        environment.insert(QStringLiteral("appdata"), old.path());
    } else {
        // m_environment carries appdata set to the shared folder, so removing it leaves KD_APPDATA
        // as the only data folder given.
        environment.remove(QStringLiteral("appdata"));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + "/parvela", QStringList());
    QVERIFY(program.waitForStarted());
    // Stops the program even when a check below fails and returns early.
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    const QString log = chosen.filePath(QStringLiteral("parvela/app.log"));
    QTRY_VERIFY_WITH_TIMEOUT(fileText(log).contains("UrlJoinConfProtocol: 0"), kdtest::kStateWaitMs);
    QVERIFY(QFileInfo::exists(chosen.filePath(QStringLiteral("parvela/Brivana/Config/config.ini"))));
    // With both variables set, the folder named by appdata must stay untouched.
    QVERIFY(!QFileInfo::exists(old.filePath(QStringLiteral("parvela"))));
}

void TestStartup::crashLeavesOneDump()
{
    const QDir folder(m_dir.filePath(QStringLiteral("parvela")));
    // The folder already holds the dumps of earlier runs; only files that appear after the signal
    // count.
    const QStringList before = folder.entryList({"*.dmp"}, QDir::Files);
    // This ends the shared first instance, so no slot after this one can use it.
    QVERIFY(::kill(pid_t(m_first.processId()), SIGSEGV) == 0);
    QVERIFY(m_first.waitForFinished(15000));
    // CrashExit shows the process died of the signal rather than exiting on its own.
    QCOMPARE(m_first.exitStatus(), QProcess::CrashExit);
    QStringList added = folder.entryList({"*.dmp"}, QDir::Files);
    for (const QString &old : before) {
        added.removeAll(old);
    }
    QCOMPARE(added.size(), 1);
    // The pattern allows 36 characters of hex digits and hyphens, the length of a UUID written
    // out; it does not check where the hyphens fall.
    QVERIFY(QRegularExpression("^[0-9a-fA-F-]{36}\\.dmp$").match(added.first()).hasMatch());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
