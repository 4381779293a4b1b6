#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"

// The run script's own options, before it installs, builds or starts
// anything: a word it does not know stops it with its usage, so that a
// mistyped option never starts a server other than the one asked for.
class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void options_data();
    void options();

private:
    QTemporaryDir m_dir;
    QString m_unbuildable;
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
}

void TestRunScript::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KD_BUILD_DIR"), m_unbuildable);
    script.setProcessEnvironment(environment);
    script.start(qEnvironmentVariable("KD_TEST_SOURCE_DIR") + QStringLiteral("/tools/run.sh"), arguments);
    QVERIFY(script.waitForStarted());
    QVERIFY(script.waitForFinished(kdtest::kStateWaitMs));
    const QString output = QString::fromLocal8Bit(script.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(script.readAllStandardError());
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QVERIFY2(script.exitCode() == exitCode, qPrintable(errors));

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

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
