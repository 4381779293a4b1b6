#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "frontfixture.h"

// Packages through the front, served over HTTP and HTTPS: the address it
// hands out names the front, and the front sends the package from its file.
class TestFrontDownloads : public CFrontFixture
{
    Q_OBJECT

private slots:
    void upgradeComesThroughTheFront_data();
    void upgradeComesThroughTheFront();
    void packagesAreSentFromTheirFile();
};

void TestFrontDownloads::upgradeComesThroughTheFront_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// The front serves HTTPS while confserver behind it speaks HTTP: the
// package's address names the front and its scheme, and the package comes
// whole through it, as a client that takes packages over HTTPS only needs.
void TestFrontDownloads::upgradeComesThroughTheFront()
{
    QFETCH(bool, tls);
    QTemporaryDir folder;
    const QString packagePath = folder.filePath("parvela_9.0.0_amd64.deb");
    QFile package(packagePath);
    QVERIFY(package.open(QIODevice::WriteOnly));
    const QByteArray bytes = QByteArray("!<arch>\n") + QByteArray(3 * 1024 * 1024, 'd');
    package.write(bytes);
    package.close();
    CFrontedServer server({"--publish-version", "9.0.0", "--package", packagePath, "--absolute-download-url"}, tls);
    QVERIFY(server.isRunning());

    QNetworkAccessManager manager;
    QSslConfiguration authority = QSslConfiguration::defaultConfiguration();
    authority.setCaCertificates(
        QSslCertificate::fromPath(QString::fromStdString(confserver::CConfServer::rootCaPath())));
    const auto get = [&](const QString &address, QByteArray *body) {
        QNetworkRequest asked{QUrl(address)};
        asked.setSslConfiguration(authority);
        std::unique_ptr<QNetworkReply> reply(manager.get(asked));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(kdtest::kStateWaitMs)) {
            return false;
        }
        *body = reply->readAll();
        return reply->error() == QNetworkReply::NoError;
    };
    QByteArray offer;
    QVERIFY(get(server.baseUrl() + "/api/rest/v2.0/latestAppVersion?appType=linux", &offer));
    const QString address = QJsonDocument::fromJson(offer).object().value("downloadUrl").toString();
    QCOMPARE(address, server.baseUrl() + "/download/parvela_9.0.0_amd64.deb");
    QByteArray downloaded;
    QVERIFY(get(address, &downloaded));
    QCOMPARE(downloaded.size(), bytes.size());
    QVERIFY(downloaded == bytes);
}

// Slow downloads of a package cost the front a temporary copy of it each,
// 60 of them 2.9 GiB of disk. The front sends it from its file instead.
void TestFrontDownloads::packagesAreSentFromTheirFile()
{
    QTemporaryDir folder;
    const QString packagePath = folder.filePath("parvela_9.0.0_amd64.deb");
    QFile package(packagePath);
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write(QByteArray("!<arch>\n") + QByteArray(4 * 1024 * 1024, 'd'));
    package.close();
    CFrontedServer server({"--publish-version", "9.0.0", "--package", packagePath}, false);
    QVERIFY(server.isRunning());
    const auto readers = slowReaders(server.port(), "127.0.0.34", 4, "/download/parvela_9.0.0_amd64.deb");
    const auto sendingFromTheFile = [&server, &packagePath] {
        const auto files = server.openFiles();
        return std::count_if(files.begin(), files.end(),
                             [&packagePath](const QPair<QString, qint64> &file) { return file.first == packagePath; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(sendingFromTheFile(), 4, kdtest::kStateWaitMs);
    QCOMPARE(server.answerFiles(), QList<qint64>());
}

KD_FRONT_TEST_MAIN(TestFrontDownloads)
#include "tst_frontdownloads.moc"
