/*
 * Checks the upgrade's rules by calling static functions of CDownloadThread, CDownloadManager and
 * CUpdateProgress directly, with no server, network or window involved. Each rule is a pair of
 * slots: the _data slot lists rows of inputs and expected results, and QtTest runs the slot of the
 * same name once per row, fetching that row and comparing the answer of one call. Only
 * queryAddresses touches the disk, and only through a settings file in a temporary folder that
 * lasts for its row. No row shares state with another, so rows may be added or removed freely.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "helpers/cappconfigutils.h"
#include "views/upgrade/cdownloadmanager.h"
#include "views/upgrade/cdownloadthread.h"
#include "views/upgrade/cupdateprogress.h"

using kd_app::helpers::CAppConfigUtils;
using kd_app::views::CDownloadManager;
using kd_app::views::CDownloadThread;
using kd_app::views::CUpdateProgress;

// The upgrade's rules without any server or window: which version is
// newer, which addresses are asked, where a package is saved and how its
// progress reads.
class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    void newerVersion_data();
    void newerVersion();
    void versionText_data();
    void versionText();
    void packageAddress_data();
    void packageAddress();
    void queryAddresses_data();
    void queryAddresses();
    void packageFileName_data();
    void packageFileName();
    void packageOrigin_data();
    void packageOrigin();
    void speedText_data();
    void speedText();
    void transferDeadline_data();
    void transferDeadline();
    void progressBar_data();
    void progressBar();
};

// The rows show how versions compare: parts are read left to right as numbers, and a part that is
// no number counts as 0. When one list is a prefix of the other, the longer one is newer, even if
// its extra part is 0.
void TestUpdateRules::newerVersion_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("newer");

    QTest::newRow("last part higher") << "2.8.0.174" << true;
    QTest::newRow("third part higher, fewer parts") << "2.8.1" << true;
    QTest::newRow("major only") << "3" << true;
    QTest::newRow("one part more") << "2.8.0.173.0" << true;
    QTest::newRow("the same") << "2.8.0.173" << false;
    QTest::newRow("shorter, same start") << "2.8.0" << false;
    QTest::newRow("lower") << "2.7.99.999" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a part that is no number reads as 0") << "2.8.0.17x" << false;
    // The fourth part reads as 0, and 0 < 173 settles the answer as older before the fifth part is
    // read.
    QTest::newRow("the fourth part decides first") << "2.8.0.x.1" << false;
    // Compared as text, "10" would sort below "8"; compared as numbers, 10 > 8, so the version is
    // newer.
    QTest::newRow("numbers, not text, compare") << "2.10.0.0" << true;
}

void TestUpdateRules::newerVersion()
{
    QFETCH(QString, remote);
    QFETCH(bool, newer);
    // Every row is compared against the fixed local version 2.8.0.173.
    QCOMPARE(CDownloadThread::isNewerVersion(remote, "2.8.0.173"), newer);
}

// Text is taken as a version only if it is dot-separated parts of ASCII digits with no empty part
// and nothing around it. These rows are what keep markup or other text from a reply out of the
// version shown to the user.
void TestUpdateRules::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("taken");

    QTest::newRow("four numbers") << "2.9.0.12" << true;
    QTest::newRow("one number") << "3" << true;
    QTest::newRow("markup after a number") << "99.0<br><b style=\"color:red\">Your account is locked</b>" << false;
    QTest::newRow("a letter in a part") << "2.8.0.17x" << false;
    QTest::newRow("two dots in a row") << "2..9" << false;
    QTest::newRow("a leading dot") << ".2.9" << false;
    QTest::newRow("a trailing dot") << "2.9." << false;
    QTest::newRow("blanks") << " 2.9" << false;
    QTest::newRow("a line break") << "2.9\n" << false;
    QTest::newRow("digits of another script") << QString::fromUtf8("\u0663.\u0661") << false;
    // Forty-one parts and 81 characters, each part valid on its own, are still refused.
    QTest::newRow("longer than any version") << QString("1.").repeated(40) + "1" << false;
}

void TestUpdateRules::versionText()
{
    QFETCH(QString, version);
    QFETCH(bool, taken);
    QCOMPARE(CDownloadThread::isVersionText(version), taken);
}

void TestUpdateRules::packageAddress_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<bool>("appInfo");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("address");

    QTest::newRow("whole https address") << "https://get.example/p.deb" << false << false
                                         << "https://get.example/p.deb";
    QTest::newRow("whole http address") << "http://get.example/p.deb" << false << true << "http://get.example/p.deb";
    QTest::newRow("a path of the server")
        << "/download/p.deb" << false << true << "https://conf.example:8443/download/p.deb";
    QTest::newRow("a path, plain http") << "/download/p.deb" << false << false
                                        << "http://conf.example:8443/download/p.deb";
    // Because the prefix test is case-sensitive, the upper-case address is treated as a path and
    // glued onto the server's origin.
    QTest::newRow("upper-case scheme is no whole address")
        << "HTTPS://get.example/p.deb" << false << true << "https://conf.example:8443HTTPS://get.example/p.deb";
    QTest::newRow("app-info form: as it is") << "/download/p.deb" << true << true << "/download/p.deb";
}

void TestUpdateRules::packageAddress()
{
    QFETCH(QString, downloadUrl);
    QFETCH(bool, appInfo);
    QFETCH(bool, https);
    QFETCH(QString, address);
    QCOMPARE(CDownloadThread::packageAddress(downloadUrl, appInfo, https, "conf.example", 8443), address);
}

// The query address joins Address/Flag/BundleId/AppInfo. When a prefix is set, it goes before
// AppInfo, joined by a dot.
void TestUpdateRules::queryAddresses_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("address");

    QTest::newRow("with a prefix") << QByteArray(
                                          "SoftwareUpdateAddress=https://up.example/appinfo\r\n"
                                          "SoftwareUpdateFlag=stable\r\nSoftwareUpdateBundleId=parvela\r\n"
                                          "SoftwareUpdateAppInfoPrefix=desktop\r\nSoftwareUpdateAppInfo=linux\r\n")
                                   << "https://up.example/appinfo/stable/parvela/desktop.linux";
    QTest::newRow("without a prefix") << QByteArray("SoftwareUpdateAddress=https://up.example/appinfo\r\n"
                                                    "SoftwareUpdateFlag=stable\r\nSoftwareUpdateBundleId=parvela\r\n"
                                                    "SoftwareUpdateAppInfo=linux\r\n")
                                      << "https://up.example/appinfo/stable/parvela/linux";
    // Keys that are absent read as empty, and their slashes remain, giving three slashes in a row.
    QTest::newRow("empty values keep their places")
        << QByteArray("SoftwareUpdateAddress=https://up.example\r\n") << "https://up.example///";
}

void TestUpdateRules::queryAddresses()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, address);
    // The folder and the file are removed when dir leaves scope at the end of the row, after both
    // uses of config.
    QTemporaryDir dir;
    QFile file(dir.filePath("app-config.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The rows carry only the keys; the [Config] header is written first so the keys fall under
    // that group.
    file.write("[Config]\r\n" + settings);
    file.close();
    const CAppConfigUtils config(file.fileName());
    QCOMPARE(CDownloadThread::appInfoQueryAddress(config), address);
    QCOMPARE(CDownloadThread::serverQueryAddress(true, "conf.example", 443),
             QString("https://conf.example:443/api/rest/v2.0/latestAppVersion?appType=linux"));
    // An IPv6 host is put in brackets so that its colons are not read as the start of the port.
    QCOMPARE(CDownloadThread::serverQueryAddress(false, "::1", 8443),
             QString("http://[::1]:8443/api/rest/v2.0/latestAppVersion?appType=linux"));
    // No server, no address.
    QCOMPARE(CDownloadThread::serverQueryAddress(false, "", 80), QString());
}

// Only the decoded last path segment can become the file name, and only when it is a plain name
// ending in lower-case ".deb" with something before the ending. Any other case falls back to
// download.deb.
void TestUpdateRules::packageFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("a file") << "https://get.example/pub/parvela_2.9.0_amd64.deb"
                            << "parvela_2.9.0_amd64.deb";
    QTest::newRow("a query is no part of it") << "https://get.example/p.deb?token=1"
                                              << "p.deb";
    QTest::newRow("encoded blank") << "https://get.example/my%20package.deb"
                                   << "my package.deb";
    QTest::newRow("a folder") << "https://get.example/pub/"
                              << "download.deb";
    QTest::newRow("no path") << "https://get.example"
                             << "download.deb";
    QTest::newRow("an encoded slash climbing out") << "https://get.example/pub/%2F.."
                                                   << "download.deb";
    // %2F decodes to a slash, so only "evil.deb", the part after it, is kept as the name.
    QTest::newRow("an encoded slash before a name") << "https://get.example/pub/..%2Fevil.deb"
                                                    << "evil.deb";
    QTest::newRow("a dot") << "https://get.example/pub/."
                           << "download.deb";
    QTest::newRow("a backslash") << "https://get.example/a%5C..%5Cb.deb"
                                 << "download.deb";
    // The opener starts what it is given: only a package gets its own name.
    QTest::newRow("a desktop entry") << "https://get.example/run.desktop"
                                     << "download.deb";
    QTest::newRow("a script") << "https://get.example/install.sh"
                              << "download.deb";
    QTest::newRow("deb without its dot") << "https://get.example/package-deb"
                                         << "download.deb";
    QTest::newRow("another ending after .deb") << "https://get.example/p.deb.desktop"
                                               << "download.deb";
    QTest::newRow("upper-case ending") << "https://get.example/P.DEB"
                                       << "download.deb";
    QTest::newRow("only the ending, hidden") << "https://get.example/.deb"
                                             << "download.deb";
    QTest::newRow("a line break") << "https://get.example/a%0Ab.deb"
                                  << "download.deb";
}

void TestUpdateRules::packageFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    // TolerantMode lets the odd addresses parse, so their escapes reach targetFileName; the
    // expected names show them decoded.
    QCOMPARE(CDownloadManager::targetFileName(QUrl(address, QUrl::TolerantMode)), name);
}

// refusalOf(package, reply) accepts a package only over https, only when the reply was fetched
// over https, and only from the reply's host and port. Host case is ignored, and an explicit 443
// matches https with no port written.
void TestUpdateRules::packageOrigin_data()
{
    using Refusal = CDownloadManager::Refusal;
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("reply"); // where the version reply came from
    QTest::addColumn<Refusal>("refusal");

    const QString query = "https://conf.example:8443/api/rest/v2.0/latestAppVersion?appType=linux";
    QTest::newRow("the server's own origin") << "https://conf.example:8443/download/p.deb" << query << Refusal::None;
    QTest::newRow("host names ignore case") << "https://Conf.Example:8443/download/p.deb" << query << Refusal::None;
    QTest::newRow("the default port written out") << "https://up.example:443/p.deb"
                                                  << "https://up.example/appinfo/stable/parvela/linux" << Refusal::None;
    QTest::newRow("a package over plain http")
        << "http://conf.example:8443/download/p.deb" << query << Refusal::NotHttps;
    QTest::newRow("another host") << "https://evil.example/download/p.deb" << query << Refusal::NotTheUpdateServer;
    // With no port written, the package uses https's 443, which differs from the reply's 8443.
    QTest::newRow("another port") << "https://conf.example/download/p.deb" << query << Refusal::NotTheUpdateServer;
    QTest::newRow("the same host over http")
        << "https://conf.example:8443/download/p.deb"
        << "http://conf.example:8443/api/rest/v2.0/latestAppVersion" << Refusal::AnnouncedOverHttp;
    // A plain-http reply is refused as such even when the hosts differ, so that check ranks above
    // the host check.
    QTest::newRow("another host named by a plain reply")
        << "https://evil.example/download/evil.deb"
        << "http://conf.example/api/rest/v2.0/latestAppVersion" << Refusal::AnnouncedOverHttp;
    // An empty reply address counts as not announced over https.
    QTest::newRow("no reply yet") << "https://conf.example:8443/download/p.deb"
                                  << "" << Refusal::AnnouncedOverHttp;
}

void TestUpdateRules::packageOrigin()
{
    QFETCH(QString, package);
    QFETCH(QString, reply);
    QFETCH(CDownloadManager::Refusal, refusal);
    QCOMPARE(CDownloadManager::refusalOf(QUrl(package), QUrl(reply)), refusal);
}

void TestUpdateRules::speedText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("bytes") << qint64(512) << qint64(1000) << "512.0 bytes/s";
    QTest::newRow("kilobytes") << qint64(1536) << qint64(1000) << "1.5 kB/s";
    QTest::newRow("megabytes") << qint64(3145728) << qint64(2000) << "1.5 MB/s";
    QTest::newRow("narrow number") << qint64(5) << qint64(1000) << "5.0 bytes/s";
    QTest::newRow("no time yet") << qint64(1500) << qint64(0) << "0.0 bytes/s";
    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "0.0 bytes/s";
}

void TestUpdateRules::speedText()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(CUpdateProgress::speedText(bytes, ms), text);
}

// The deadline is the time needed to move the size at the least rate, plus the margin.
void TestUpdateRules::transferDeadline_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("deadline");

    constexpr qint64 margin = CDownloadManager::kDeadlineMarginMs;
    constexpr qint64 rate = CDownloadManager::kMinBytesPerSecond;
    constexpr qint64 limit = CDownloadManager::kMaxPackageBytes;
    // 100 × rate bytes at rate bytes/s take 100 s, so the deadline is 100000 ms plus the margin.
    QTest::newRow("announced package") << qint64(100 * rate) << limit << 100 * 1000 + margin;
    QTest::newRow("announced empty") << qint64(0) << limit << margin;
    // The size limit at the least rate would be more than a day.
    QTest::newRow("unannounced package") << qint64(-1) << limit << CDownloadManager::kUnannouncedDeadlineMs;
    // With no size announced, the limit takes the size's place: 10 × rate bytes at rate bytes/s
    // take 10 s, plus the margin.
    QTest::newRow("unannounced, small limit") << qint64(-1) << qint64(10 * rate) << 10 * 1000 + margin;
}

void TestUpdateRules::transferDeadline()
{
    QFETCH(qint64, announced);
    QFETCH(qint64, limit);
    QFETCH(qint64, deadline);
    QCOMPARE(CDownloadManager::deadlineMs(announced, limit, CDownloadManager::kMinBytesPerSecond,
                                          CDownloadManager::kDeadlineMarginMs),
             deadline);
}

// Bar values must fit in an int. A total above that range is scaled down together with the
// received count. An unknown total gives a 0/0 busy bar, and a received count above the total is
// held at the total.
void TestUpdateRules::progressBar_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    QTest::newRow("within the int range") << qint64(300) << qint64(1000) << 1000 << 300;
    // 6 GiB is 6442450944 and exceeds the int range. Divided by 4 it becomes 1610612736, and 3 GiB
    // divided by 4 is 805306368, so the bar still reads half.
    QTest::newRow("half of 6 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 1610612736
                                   << 805306368;
    QTest::newRow("unknown total: busy") << qint64(4096) << qint64(-1) << 0 << 0;
    QTest::newRow("more than announced") << qint64(1200) << qint64(1000) << 1000 << 1000;
}

void TestUpdateRules::progressBar()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    const CUpdateProgress::Bar bar = CUpdateProgress::bar(received, total);
    QCOMPARE(bar.maximum, maximum);
    QCOMPARE(bar.value, value);
}

QTEST_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
