#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "smallquarantine.h"
#include "updateserver.h"
#include "views/upgrade/cdownloadmanager.h"

using kd_app::views::CDownloadManager;

namespace {

const char kPackagePath[] = "/pub/parvela_2.9.0_all.deb";
const char kChecksumPath[] = "/pub/parvela_2.9.0_all.deb.sha256";
constexpr int kStallMs = 5000;
// A least rate that any sound transfer here keeps, and that a trickled one
// misses as soon as its grace ends.
constexpr int kRateGraceMs = 5000;
constexpr qint64 kMinBytesPerSecond = 100;

// The highest resident memory of this process since the last reset, in bytes.
qint64 peakResidentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return -1;
}

// From now on the peak counts from the present resident memory.
bool resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

// The package download against update servers that misbehave: it takes a
// package only over HTTPS, only from a 200 answer, only up to its size
// limit and while bytes keep coming at a least rate, and checks it against
// a checksum that is one; whatever fails leaves nothing on disk.
class TestPackageDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void download_data();
    void download();
    void floodKeepsMemoryBounded_data();
    void floodKeepsMemoryBounded();
    void deadline_data();
    void deadline();

private:
    QTemporaryDir m_dir;
    QByteArray m_package;
};

void TestPackageDownload::initTestCase()
{
    QVERIFY(QDir().mkpath(m_dir.filePath("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("tmp")));
    m_package.resize(200 * 1024);
    for (char &byte : m_package) {
        byte = char(QRandomGenerator::global()->generate());
    }
}

void TestPackageDownload::download_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<CAnswer>("package");
    QTest::addColumn<CAnswer>("checksum");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("taken");

    const QByteArray line =
        QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex() + "  parvela_2.9.0_all.deb\n";
    const CAnswer package{200, m_package, CAnswer::Kind::Whole};
    const CAnswer checksum{200, line, CAnswer::Kind::Whole};
    const qint64 limit = CDownloadManager::kMaxPackageBytes;

    QTest::newRow("a sound package") << true << package << checksum << limit << true;
    QTest::newRow("exactly as large as allowed") << true << package << checksum << qint64(m_package.size()) << true;
    // Anyone on the path could give both the package and its checksum.
    QTest::newRow("over plain http") << false << package << checksum << limit << false;
    QTest::newRow("the package answered 203")
        << true << CAnswer{203, m_package, CAnswer::Kind::Whole} << checksum << limit << false;
    QTest::newRow("the package answered 302")
        << true << CAnswer{302, m_package, CAnswer::Kind::Whole} << checksum << limit << false;
    QTest::newRow("the checksum answered 203")
        << true << package << CAnswer{203, line, CAnswer::Kind::Whole} << limit << false;
    QTest::newRow("a checksum followed by a megabyte")
        << true << package << CAnswer{200, line + QByteArray(1024 * 1024, ' '), CAnswer::Kind::Whole} << limit << false;
    QTest::newRow("an endless package") << true << CAnswer{200, QByteArray(), CAnswer::Kind::Endless} << checksum
                                        << qint64(1024 * 1024) << false;
    QTest::newRow("more announced than allowed")
        << true << package << checksum << qint64(m_package.size() - 1) << false;
    QTest::newRow("stalled after its first bytes")
        << true << CAnswer{200, m_package, CAnswer::Kind::Stalled} << checksum << limit << false;
    // Never silent for long, yet it would take minutes.
    QTest::newRow("trickled a byte at a time")
        << true << CAnswer{200, m_package.left(1000), CAnswer::Kind::Trickle} << checksum << limit << false;
}

void TestPackageDownload::download()
{
    QFETCH(bool, tls);
    QFETCH(CAnswer, package);
    QFETCH(CAnswer, checksum);
    QFETCH(qint64, limit);
    QFETCH(bool, taken);

    CUpdateServer server(tls);
    server.setAnswer(kPackagePath, package);
    server.setAnswer(kChecksumPath, checksum);
    CDownloadManager manager;
    manager.setLimits(limit, kStallMs);
    manager.setMinimumRate(kRateGraceMs, kMinBytesPerSecond);
    const QUrl origin(QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(server.port()));
    manager.setUpdateServer(origin);
    QSignalSpy finished(&manager, &CDownloadManager::signal_finished);
    manager.addDownload(origin.resolved(QUrl(kPackagePath)));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), taken);

    const QString path = manager.getPackagePath();
    const QStringList folders = QDir(QDir::tempPath()).entryList({"parvela-upgrade-*"}, QDir::Dirs);
    if (taken) {
        QCOMPARE(QFileInfo(path).fileName(), QString("parvela_2.9.0_all.deb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_package);
        file.close();
        CDownloadManager::removePackage(path);
    } else {
        // Nothing of it is left: neither the file nor its folder.
        QVERIFY2(folders.isEmpty(), qPrintable(folders.join(", ")));
        QVERIFY(!manager.checksumDiffered());
    }
    if (!tls) {
        QCOMPARE(server.requests(), 0);
    }
}

void TestPackageDownload::floodKeepsMemoryBounded_data()
{
    QTest::addColumn<bool>("gzip");
    // Inflated by the network layer, it would come far faster than it is taken.
    QTest::newRow("gzip") << true;
    QTest::newRow("identity") << false;
}

void TestPackageDownload::floodKeepsMemoryBounded()
{
    QFETCH(bool, gzip);
    // Far more than the client may hold; the server stops at kFloodBytes.
    constexpr qint64 limit = 128 * 1024 * 1024;
    constexpr qint64 allowedGrowth = 64 * 1024 * 1024;

    CUpdateServer server(true);
    server.setAnswer(kPackagePath, CAnswer{200, QByteArray(), CAnswer::Kind::Flood, gzip});
    CDownloadManager manager;
    manager.setLimits(limit, kStallMs);
    const QUrl origin(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
    manager.setUpdateServer(origin);
    QSignalSpy finished(&manager, &CDownloadManager::signal_finished);
    qint64 received = 0;
    connect(&manager, &CDownloadManager::signal_downloadProgress, this,
            [&received](qlonglong bytesReceived) { received = qMax<qint64>(received, bytesReceived); });
    QVERIFY(resetPeakResident());
    const qint64 before = peakResidentBytes();
    manager.addDownload(origin.resolved(QUrl(kPackagePath)));
    QVERIFY(finished.wait(120000));
    const qint64 growth = peakResidentBytes() - before;

    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY2(growth <= allowedGrowth, qPrintable(QString("grew by %1 bytes").arg(growth)));
    if (!gzip) {
        // Given up at the limit, not before.
        QVERIFY2(received >= limit, qPrintable(QString::number(received)));
    }
    const QStringList folders = QDir(QDir::tempPath()).entryList({"parvela-upgrade-*"}, QDir::Dirs);
    QVERIFY2(folders.isEmpty(), qPrintable(folders.join(", ")));
}

void TestPackageDownload::deadline_data()
{
    QTest::addColumn<CAnswer>("package");
    QTest::addColumn<qint64>("limit");
    // A byte every 200 ms keeps clear of the stall limit, and far below any
    // least rate; the rate's grace is longer than the test waits, so that
    // only the deadline can end the transfer: 1000 bytes at 1000 bytes/s,
    // plus the margin.
    QTest::newRow("announced") << CAnswer{200, m_package.left(1000), CAnswer::Kind::Trickle}
                               << CDownloadManager::kMaxPackageBytes;
    // Nothing announced: the deadline of the size limit.
    QTest::newRow("unannounced") << CAnswer{200, QByteArray(), CAnswer::Kind::TrickleUnannounced} << qint64(1000);
}

void TestPackageDownload::deadline()
{
    QFETCH(CAnswer, package);
    QFETCH(qint64, limit);
    constexpr int graceMs = 10 * 60 * 1000;

    CUpdateServer server(true);
    server.setAnswer(kPackagePath, package);
    CDownloadManager manager;
    manager.setLimits(limit, kStallMs);
    manager.setMinimumRate(graceMs, 1000);
    manager.setDeadlineMargin(500);
    const QUrl origin(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
    manager.setUpdateServer(origin);
    QSignalSpy finished(&manager, &CDownloadManager::signal_finished);
    manager.addDownload(origin.resolved(QUrl(kPackagePath)));
    // Far less than the trickle (200 s for the announced row) or the grace takes.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), false);
    const QStringList folders = QDir(QDir::tempPath()).entryList({"parvela-upgrade-*"}, QDir::Dirs);
    QVERIFY2(folders.isEmpty(), qPrintable(folders.join(", ")));
}

QTEST_MAIN(TestPackageDownload)
#include "tst_packagedownload.moc"
