#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "statewait.h"
#include "pictures/cavatarimage.h"
#include "pictures/cdecodeturns.h"
#include "pictures/cpicturestructure.h"
#include "hostilepictures.h"
#include "serverfixture.h"

using confserver::CAvatarImage;
using confserver::CDecodeTurns;
using confserver::CPictureStructure;
using kdtest::pngHeaderOnly;

namespace {

QByteArray picture(const QSize &size, const char *format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(pixels).save(&buffer, format);
    return data;
}

} // namespace

// Avatars uploaded: pictures decoded only within their bounds, one user's
// behind his own and not before others', and kept at the size the client
// shows them.
class TestAvatarUploads : public CServerFixture
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void dataPastTheRowsIsNotInflated();
    void oneUsersPicturesHoldNoOthers_data();
    void oneUsersPicturesHoldNoOthers();
    void avatarsAreKeptAtTheClientsSize_data();
    void avatarsAreKeptAtTheClientsSize();

private:
    // Files of the machine the server runs on, that no upload may show.
    QTemporaryDir m_serverFiles;
};

void TestAvatarUploads::pictures_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("huge picture, no token") << false << pngHeaderOnly(20000, 20000) << 1010;
    QTest::newRow("huge picture, signed in") << true << pngHeaderOnly(20000, 20000) << 1020;
    QTest::newRow("one side too long") << true << pngHeaderOnly(4097, 16) << 1020;
    QTest::newRow("largest allowed") << true << picture(QSize(4096, 8), "PNG") << 0;
    QTest::newRow("ordinary picture") << true << picture(QSize(200, 120), "PNG") << 0;
    QTest::newRow("JPEG") << true << picture(QSize(200, 120), "JPEG") << 0;
    QTest::newRow("another format") << true << picture(QSize(200, 120), "BMP") << 1020;
    // Texts (and profiles) are not what the avatar shows: they are passed
    // over, not inflated, and the picture is taken.
    QTest::newRow("PNG of compressed texts") << true << kdtest::pngWithTexts(4, 1024 * 1024) << 0;
    // Each chunk and each scan is work for the decoder: a picture of more
    // than any needs is refused before it is decoded.
    const int chunks = CPictureStructure::kMaxPngChunks - 3; // besides its header, data and end
    QTest::newRow("PNG of as many chunks as allowed") << true << kdtest::pngWithChunks(chunks, "tEXt", "a\0b") << 0;
    QTest::newRow("PNG of one chunk more") << true << kdtest::pngWithChunks(chunks + 1, "tEXt", "a\0b") << 1020;
    QTest::newRow("JPEG of as many scans as allowed")
        << true << kdtest::jpegOfScans(CPictureStructure::kMaxJpegScans) << 0;
    QTest::newRow("JPEG of one scan more") << true << kdtest::jpegOfScans(CPictureStructure::kMaxJpegScans + 1) << 1020;
    // Of the largest size, each scan decodes a quarter of a million blocks.
    const int largestScans = int(CPictureStructure::kMaxJpegBlocks / (512 * 512));
    QTest::newRow("large JPEG of as many scans as allowed") << true << kdtest::jpegOfScans(largestScans, 4096) << 0;
    QTest::newRow("large JPEG of one scan more") << true << kdtest::jpegOfScans(largestScans + 1, 4096) << 1020;
    // The rows of every kind and depth, and of every pass of an interlaced
    // picture, are what its image data holds; not a byte more.
    QTest::newRow("PNG of 1 bit") << true << picture(QSize(37, 23), "PNG", QImage::Format_Mono) << 0;
    QTest::newRow("PNG of a palette") << true << picture(QSize(37, 23), "PNG", QImage::Format_Indexed8) << 0;
    QTest::newRow("PNG of 16-bit grey") << true << picture(QSize(37, 23), "PNG", QImage::Format_Grayscale16) << 0;
    QTest::newRow("PNG of 16-bit colour and alpha")
        << true << picture(QSize(37, 23), "PNG", QImage::Format_RGBA64) << 0;
    QTest::newRow("interlaced PNG") << true << kdtest::pngWithZerosPastRows(13, 0, true) << 0;
    QTest::newRow("PNG of a byte past its rows") << true << kdtest::pngWithZerosPastRows(13, 1) << 1020;
    QTest::newRow("interlaced PNG of a byte past its rows")
        << true << kdtest::pngWithZerosPastRows(13, 1, true) << 1020;
    // A document that draws a file of the server's: the avatar would hand
    // that file to anybody.
    const QString secret = m_serverFiles.filePath("secret.png");
    QImage shown(32, 32, QImage::Format_RGB32);
    shown.fill(Qt::red);
    shown.save(secret);
    QTest::newRow("SVG showing a server file")
        << true
        << QString(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                   R"(width="96" height="96"><image width="96" height="96" xlink:href="%1"/></svg>)")
               .arg(secret)
               .toUtf8()
        << 1020;
}

void TestAvatarUploads::pictures()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, picture);
    QFETCH(int, errorCode);
    const QString token = signedIn ? login("alice") : QStringLiteral("0123456789abcdef");
    const QByteArray before = call("GET", "/userFiles/avatar/1.jpg").body;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, picture).errorCode(), errorCode);
    // Refusals cost nothing: the picture is not decoded.
    if (errorCode) {
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
    const QImage after = QImage::fromData(call("GET", "/userFiles/avatar/1.jpg").body, "JPEG");
    QVERIFY(!after.isNull());
    QCOMPARE(after == QImage::fromData(before, "JPEG"), errorCode != 0);
}

// Gigabytes of compressed zeros after the last row: inflated, they would
// hold the decode, and every other account's, for seconds.
void TestAvatarUploads::dataPastTheRowsIsNotInflated()
{
    const QString token = login("alice");
    const QByteArray picture = kdtest::pngWithZerosPastRows(1024, qint64(4) << 30);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, picture).errorCode(), 1020);
    // Far less than inflating them takes, on a loaded machine too.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestAvatarUploads::oneUsersPicturesHoldNoOthers_data()
{
    QTest::addColumn<qint64>("alicesBytes");
    QTest::newRow("a small picture of hers decoding") << qint64(0);
    // One that takes all the memory it may, for seconds.
    QTest::newRow("the largest picture of hers decoding") << std::numeric_limits<qint64>::max();
}

// One user's pictures are decoded one after the other; another user's go
// by them, not behind them.
void TestAvatarUploads::oneUsersPicturesHoldNoOthers()
{
    QFETCH(qint64, alicesBytes);
    const QString alice = login("alice");
    const QString bob = login("bob");
    const QByteArray small = picture(QSize(8, 8), "PNG");
    CDecodeTurns &turns = CAvatarImage::decodeTurns();
    // Alice's turn is taken: her pictures wait for it.
    std::optional<CDecodeTurns::CTurn> alicesTurn(turns.take(1, alicesBytes));
    QNetworkAccessManager manager;
    std::vector<std::unique_ptr<QNetworkReply>> alices;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(QUrl(m_server->baseUrl() + "/api/engine/v1/avatar?token=" + alice));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
        alices.emplace_back(manager.post(request, small));
    }
    QTRY_COMPARE_WITH_TIMEOUT(turns.waiting(), 2, kdtest::kStateWaitMs);
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + bob, small).status, 200);
    for (const auto &reply : alices) {
        QVERIFY(!reply->isFinished());
    }
    alicesTurn.reset();
    for (const auto &reply : alices) {
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kdtest::kStateWaitMs);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
}

void TestAvatarUploads::avatarsAreKeptAtTheClientsSize_data()
{
    QTest::addColumn<QSize>("uploaded");
    QTest::addColumn<int>("keptSide");
    QTest::newRow("a large square") << QSize(2048, 2048) << CAvatarImage::kAvatarSide;
    QTest::newRow("a wide photo") << QSize(1200, 800) << CAvatarImage::kAvatarSide;
    QTest::newRow("the client's at scale 2") << QSize(400, 400) << 400;
    QTest::newRow("the client's at scale 1") << QSize(200, 200) << 200;
    QTest::newRow("a small tall one") << QSize(120, 300) << 120;
}

// Every viewer downloads the avatar: it is kept no larger than the client
// shows it, as the middle square of the upload, whole.
void TestAvatarUploads::avatarsAreKeptAtTheClientsSize()
{
    QFETCH(QSize, uploaded);
    QFETCH(int, keptSide);
    // Green beside the middle square, which is four squares of their own
    // colours.
    QImage upload(uploaded, QImage::Format_RGB32);
    upload.fill(Qt::green);
    const int side = qMin(uploaded.width(), uploaded.height());
    const QRect square((uploaded.width() - side) / 2, (uploaded.height() - side) / 2, side, side);
    const QColor quarters[] = {Qt::red, Qt::blue, Qt::yellow, Qt::white};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QPoint corner(square.left() + quarter % 2 * side / 2, square.top() + quarter / 2 * side / 2);
        for (int y = corner.y(); y < corner.y() + side / 2; ++y) {
            for (int x = corner.x(); x < corner.x() + side / 2; ++x) {
                upload.setPixelColor(x, y, quarters[quarter]);
            }
        }
    }
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(upload.save(&buffer, "PNG"));
    const QString token = login("alice");
    QCOMPARE(call("POST", "/api/engine/v1/avatar?token=" + token, body).status, 200);

    const QImage kept = QImage::fromData(call("GET", "/userFiles/avatar/1.jpg").body, "JPEG");
    QCOMPARE(kept.size(), QSize(keptSide, keptSide));
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Away from the edges, where the scaling blends the colours.
        const QPoint inside(keptSide / 8 + quarter % 2 * keptSide / 2, keptSide / 8 + quarter / 2 * keptSide / 2);
        for (const QPoint at : {inside, inside + QPoint(keptSide / 4, keptSide / 4)}) {
            const QColor got = kept.pixelColor(at);
            const QColor want = quarters[quarter];
            QVERIFY2(qAbs(got.red() - want.red()) < 30 && qAbs(got.green() - want.green()) < 30 &&
                         qAbs(got.blue() - want.blue()) < 30,
                     qPrintable(QString("quarter %1 at %2,%3").arg(quarter).arg(at.x()).arg(at.y())));
        }
    }
}

QTEST_GUILESS_MAIN(TestAvatarUploads)
#include "tst_avataruploads.moc"
