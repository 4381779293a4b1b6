/*
 * Uses the openssl command line to test which leaf certificates the root authority behind the
 * demo's certificates can sign so that they verify. For each row, a new key and signing request
 * are made in a temporary directory. The request is signed with the authority's key and a given
 * subjectAltName, then checked against the authority. Signing must succeed for every row. Only the
 * verify step differs: it passes for localhost and loopback addresses, and fails for any other
 * name, alone or beside a local one.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cconfserver.h"

using confserver::CConfServer;

// The authority the demo's certificates come from signs only names of
// this machine: trusted by a client, it vouches for no other host.
class TestTestAuthority : public QObject
{
    Q_OBJECT

private slots:
    void testAuthoritySignsOnlyLocalNames_data();
    void testAuthoritySignsOnlyLocalNames();
};

// Each row gives a subjectAltName and whether the signed leaf must verify. A local name listed
// with a foreign one makes the whole certificate fail.
void TestTestAuthority::testAuthoritySignsOnlyLocalNames_data()
{
    QTest::addColumn<QString>("subjectAltName");
    QTest::addColumn<bool>("valid");
    QTest::newRow("localhost") << "DNS:localhost" << true;
    QTest::newRow("loopback v4") << "IP:127.0.0.1" << true;
    QTest::newRow("loopback v6") << "IP:::1" << true;
    QTest::newRow("another host") << "DNS:bank.example" << false;
    QTest::newRow("another address") << "IP:10.0.0.1" << false;
    QTest::newRow("local and foreign") << "DNS:localhost,DNS:bank.example" << false;
}

void TestTestAuthority::testAuthoritySignsOnlyLocalNames()
{
    QFETCH(QString, subjectAltName);
    QFETCH(bool, valid);
    const QString ca = QString::fromStdString(CConfServer::rootCaPath());
    // The authority's key is looked up as rootca.key in the same directory as its certificate.
    const QString caKey = QFileInfo(ca).dir().filePath("rootca.key");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto openssl = [&dir](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start("openssl", arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    QVERIFY(openssl(
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr", "-subj", "/O=Somebody"}));
    QFile extensions(dir.filePath("leaf.ext"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=" + subjectAltName.toUtf8() + "\n");
    extensions.close();
    // The serial file goes into the temporary directory, so signing writes nothing beside the
    // authority's own files.
    QVERIFY(openssl({"x509", "-req", "-in", "leaf.csr", "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-CAserial",
                     dir.filePath("ca.srl"), "-days", "1", "-extfile", "leaf.ext", "-out", "leaf.pem"}));
    // A refused name shows up here as openssl verify exiting non-zero, since the signing above
    // succeeded.
    QCOMPARE(openssl({"verify", "-CAfile", ca, "leaf.pem"}), valid);
}

QTEST_GUILESS_MAIN(TestTestAuthority)
#include "tst_testauthority.moc"
