/*
 * Checks the static helpers of COverlayRules with plain Qt values and no windows. Positions are
 * compared against hand-worked points, and the window shapes are compared pixel by pixel with what
 * QPainter draws into a QImage. Further slots cover reading alpha, comparing a read-back image
 * with the one saved before, parsing colour text and building snapshot paths. Each slot ending in
 * _data fills named rows that QtTest runs one by one through the slot of the same name, which
 * takes them back with QFETCH.
 */
#include <QPainter>
#include <QtTest>

#include "views/sharing/coverlayrules.h"

using kd_app::views::COverlayRules;

// Where the sharing overlay's pop-ups go, what its window keeps of itself
// without a compositor, and how its snapshots are named.
class TestOverlayRules : public QObject
{
    Q_OBJECT

private slots:
    void popupPosition_data();
    void popupPosition();
    void toolMenuPosition_data();
    void toolMenuPosition();
    void pickerPosition_data();
    void pickerPosition();
    void frameRegion();
    void roundedRegion_data();
    void roundedRegion();
    void visiblePixels();
    void stillShowsWhatLeft_data();
    void stillShowsWhatLeft();
    void parseBackground_data();
    void parseBackground();
    void snapshotFileName();
};

void TestOverlayRules::popupPosition_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<QPoint>("expected");

    // The expected points fit a pop-up centred under the button with a 10 pixel gap: x = 500 + (20
    // - 140) / 2 = 440 and y = 20 + 54 + 10 = 84.
    QTest::newRow("wider pop-up") << QRect(500, 20, 20, 54) << QSize(140, 100) << QPoint(440, 84);
    QTest::newRow("narrower pop-up") << QRect(500, 20, 88, 54) << QSize(44, 194) << QPoint(522, 84);
    // (20 - 31) / 2 is -5.5, and the row expects -5, so the half pixel is dropped towards the
    // button's side.
    QTest::newRow("odd difference rounds towards the button") << QRect(0, 0, 20, 10) << QSize(31, 5) << QPoint(-5, 20);
    QTest::newRow("second screen") << QRect(2420, 100, 88, 54) << QSize(88, 60) << QPoint(2420, 164);
}

void TestOverlayRules::popupPosition()
{
    QFETCH(QRect, button);
    QFETCH(QSize, popup);
    QFETCH(QPoint, expected);
    QCOMPARE(COverlayRules::popupPosition(button, popup), expected);
}

void TestOverlayRules::toolMenuPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("menuWidth");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("expected");

    // x centres the menu on the screen, (1920 - 730) / 2 = 595, and y is 80 times the scale.
    QTest::newRow("scale 1") << QRect(0, 0, 1920, 1080) << 730 << 1.0 << QPoint(595, 80);
    // (1920 - 1095) / 2 = 412.5 is cut to 412, and y is 80 * 1.5 = 120.
    QTest::newRow("scale 1.5 truncates") << QRect(0, 0, 1920, 1080) << 1095 << 1.5 << QPoint(412, 120);
    QTest::newRow("scale 2") << QRect(0, 0, 3840, 2160) << 1460 << 2.0 << QPoint(1190, 160);
    // The screen's own origin is added: 1920 + (1280 - 730) / 2 = 2195.
    QTest::newRow("screen right of the primary") << QRect(1920, 0, 1280, 1024) << 730 << 1.0 << QPoint(2195, 80);
    QTest::newRow("screen below the primary") << QRect(0, 1080, 1920, 1080) << 730 << 1.0 << QPoint(595, 1160);
}

void TestOverlayRules::toolMenuPosition()
{
    QFETCH(QRect, screen);
    QFETCH(int, menuWidth);
    QFETCH(double, scale);
    QFETCH(QPoint, expected);
    QCOMPARE(COverlayRules::toolMenuPosition(screen, menuWidth, scale), expected);
}

void TestOverlayRules::pickerPosition_data()
{
    QTest::addColumn<QRect>("menu");
    QTest::addColumn<int>("entryX");
    QTest::addColumn<int>("pickerHeight");
    QTest::addColumn<int>("desktopHeight");
    QTest::addColumn<QPoint>("expected");

    // Below the menu the picker starts at the entry, 595 + 146 = 741, and 10 pixels under the
    // menu's bottom, 80 + 56 + 10 = 146.
    QTest::newRow("menu at the top: below") << QRect(595, 80, 730, 56) << 146 << 120 << 1080 << QPoint(741, 146);
    QTest::newRow("menu on the middle line: below") << QRect(595, 540, 730, 56) << 0 << 120 << 1080 << QPoint(595, 606);
    // Half of 1080 is 540: a menu top at 540 still opens below, and at 541 the picker goes above,
    // 541 - 120 - 10 = 411.
    QTest::newRow("menu just past the middle: above")
        << QRect(595, 541, 730, 56) << 0 << 120 << 1080 << QPoint(595, 411);
    QTest::newRow("menu at the bottom: above") << QRect(100, 1000, 730, 56) << 300 << 90 << 1080 << QPoint(400, 900);
}

void TestOverlayRules::pickerPosition()
{
    QFETCH(QRect, menu);
    QFETCH(int, entryX);
    QFETCH(int, pickerHeight);
    QFETCH(int, desktopHeight);
    QFETCH(QPoint, expected);
    QCOMPARE(COverlayRules::pickerPosition(menu, entryX, pickerHeight, desktopHeight), expected);
}

void TestOverlayRules::frameRegion()
{
    // What the overlay paints as its frame is what its cut-down window keeps.
    const QSize size(200, 120);
    QImage painted(size, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        // The pen is as wide as the frame the rules cut out, so every pixel the stroke touches
        // must lie in the region and no other.
        painter.setPen(QPen(QColor(67, 129, 255), COverlayRules::kFramePenWidth));
        painter.drawLine(0, 0, size.width() - 1, 0);
        painter.drawLine(0, 0, 0, size.height() - 1);
        painter.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
        painter.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    }
    const QRegion frame = COverlayRules::frameRegion(size);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Any alpha above zero counts as painted, so antialiased edge pixels must also be
            // inside the region.
            const bool paintedHere = qAlpha(painted.pixel(x, y)) > 0;
            QVERIFY2(paintedHere == frame.contains(QPoint(x, y)),
                     qPrintable(QStringLiteral("pixel %1,%2 painted %3").arg(x).arg(y).arg(paintedHere)));
        }
    }
    // An invalid size gives an empty region rather than a one-pixel frame.
    QVERIFY(COverlayRules::frameRegion(QSize()).isEmpty());
}

void TestOverlayRules::roundedRegion_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("kept");

    const QSize panel(40, 20);
    QTest::newRow("top-left corner pixel") << panel << 5 << QPoint(0, 0) << false;
    QTest::newRow("top-right corner pixel") << panel << 5 << QPoint(39, 0) << false;
    QTest::newRow("bottom-left corner pixel") << panel << 5 << QPoint(0, 19) << false;
    QTest::newRow("bottom-right corner pixel") << panel << 5 << QPoint(39, 19) << false;
    // With radius 5 the curve leaves the top line between x = 2 and x = 3; the next row is the
    // first pixel kept.
    QTest::newRow("beside the curve on the top line") << panel << 5 << QPoint(2, 0) << false;
    QTest::newRow("on the curve of the top line") << panel << 5 << QPoint(3, 0) << true;
    QTest::newRow("left edge below the rounding") << panel << 5 << QPoint(0, 5) << true;
    // Pixels only partly under the curve are kept, as this row and row (3, 0) show.
    QTest::newRow("left edge, mostly under the curve") << panel << 5 << QPoint(0, 4) << true;
    QTest::newRow("middle of the top edge") << panel << 5 << QPoint(20, 0) << true;
    QTest::newRow("middle of the bottom edge") << panel << 5 << QPoint(20, 19) << true;
    QTest::newRow("no rounding keeps the corner") << panel << 0 << QPoint(0, 0) << true;
    // A radius larger than the window allows is cut to half its shorter side.
    QTest::newRow("oversized radius, middle of the left edge") << QSize(40, 6) << 50 << QPoint(0, 3) << true;
    // The radius becomes 3 here, so row 3 on the left edge is kept while the corner is cut.
    QTest::newRow("oversized radius, corner") << QSize(40, 6) << 50 << QPoint(0, 0) << false;
}

void TestOverlayRules::roundedRegion()
{
    QFETCH(QSize, window);
    QFETCH(int, radius);
    QFETCH(QPoint, point);
    QFETCH(bool, kept);
    const QRegion region = COverlayRules::roundedRegion(window, radius);
    QCOMPARE(region.contains(point), kept);
    // Whatever the radius, the region never reaches outside the window's rectangle.
    QVERIFY(QRect(QPoint(0, 0), window).contains(region.boundingRect()));
}

void TestOverlayRules::visiblePixels()
{
    QImage layer(40, 30, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.fillRect(QRect(2, 2, 5, 3), QColor(255, 0, 0, 255));     // a stroke
    painter.fillRect(QRect(10, 2, 4, 3), QColor(0, 0, 255, 80));     // beside it, same lines
    // Alpha 1 is left out of the expected region, while alpha 2 below is kept, so the lowest alpha
    // does not count as visible.
    painter.fillRect(QRect(2, 10, 30, 2), QColor(255, 255, 255, 1)); // the eraser's trace
    painter.fillRect(QRect(20, 20, 1, 1), QColor(0, 0, 0, 2));       // barely there
    painter.end();

    QRegion expected(2, 2, 5, 3);
    expected += QRect(10, 2, 4, 3);
    expected += QRect(20, 20, 1, 1);
    QCOMPARE(COverlayRules::visiblePixels(layer), expected);
    QVERIFY(COverlayRules::visiblePixels(QImage()).isEmpty());

    // A non-premultiplied format is also read.
    QImage empty(40, 30, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QVERIFY(COverlayRules::visiblePixels(empty).isEmpty());
}

void TestOverlayRules::stillShowsWhatLeft_data()
{
    QTest::addColumn<int>("repaintedColumns");
    QTest::addColumn<QSize>("readBack");
    QTest::addColumn<bool>("stillShows");

    // A toolbar 40 pixels wide left; the desktop repaints it from the left.
    QTest::newRow("nothing repainted yet") << 0 << QSize(40, 10) << true;
    // Ten columns cover the whole icon at x 4 to 9, yet the image still counts as the old toolbar.
    QTest::newRow("a quarter repainted") << 10 << QSize(40, 10) << true;
    // Somewhere between a quarter and three quarters changed, the answer turns to false.
    QTest::newRow("three quarters repainted") << 30 << QSize(40, 10) << false;
    QTest::newRow("all repainted") << 40 << QSize(40, 10) << false;
    // A read-back of another size never matches, whatever its pixels.
    QTest::newRow("another place") << 0 << QSize(20, 10) << false;
    QTest::newRow("nothing read back") << 0 << QSize() << false;
}

void TestOverlayRules::stillShowsWhatLeft()
{
    QFETCH(int, repaintedColumns);
    QFETCH(QSize, readBack);
    QFETCH(bool, stillShows);

    QImage before(40, 10, QImage::Format_RGB32);
    before.fill(QColor(29, 31, 33));
    // The temporary QPainter is destroyed at the end of the statement, which finishes the painting
    // before the copy below.
    QPainter(&before).fillRect(QRect(4, 2, 6, 6), Qt::white); // a button's icon
    QImage now;
    if (readBack.isValid()) {
        // The copy is converted to another format, so the comparison must not depend on the two
        // images sharing a format.
        now = before.copy(QRect(QPoint(0, 0), readBack)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A zero-width rectangle paints nothing, which makes the first row an unchanged copy.
        QPainter(&now).fillRect(QRect(0, 0, repaintedColumns, now.height()), QColor(40, 120, 200));
    }
    QCOMPARE(COverlayRules::stillShowsWhatLeft(now, before), stillShows);
}

void TestOverlayRules::parseBackground_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("black board") << "rgba(0,0,0,255)" << QColor(0, 0, 0, 255);
    QTest::newRow("white board") << "rgba(255,255,255,255)" << QColor(255, 255, 255, 255);
    QTest::newRow("transparent") << "rgba(255,255,255,0)" << QColor(255, 255, 255, 0);
    QTest::newRow("spaces and three values") << " rgb( 10, 20 ,30 ) " << QColor(10, 20, 30, 255);
    QTest::newRow("none chosen yet") << "" << QColor();
    // A component of 256 is rejected outright, not clamped.
    QTest::newRow("out of range") << "rgb(256,0,0,255)" << QColor();
    QTest::newRow("not a colour") << "black" << QColor();
}

void TestOverlayRules::parseBackground()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor parsed = COverlayRules::parseBackground(text);
    // Invalid results are compared only by validity, since the rgba of two invalid colours says
    // nothing.
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(parsed.rgba(), expected.rgba());
    }
}

void TestOverlayRules::snapshotFileName()
{
    const QDateTime time(QDate(2026, 12, 9), QTime(9, 5, 7, 42));
    // The name joins folder, prefix and time with underscores; the time fields are padded to two
    // digits and milliseconds to three, so 42 becomes 042.
    QCOMPARE(COverlayRules::snapshotFileName(QStringLiteral("/home/u/Pictures"), QStringLiteral("Screenshot"), time),
             QStringLiteral("/home/u/Pictures/Screenshot_2026-12-09_09-05-07.042.jpg"));
    // A non-Latin prefix is kept as given.
    QCOMPARE(COverlayRules::snapshotFileName(QStringLiteral("/tmp"), QStringLiteral("截图"), time),
             QStringLiteral("/tmp/截图_2026-12-09_09-05-07.042.jpg"));
}

// A core application suffices because all painting goes into QImage objects and no window is
// shown.
QTEST_GUILESS_MAIN(TestOverlayRules)
#include "tst_overlayrules.moc"
