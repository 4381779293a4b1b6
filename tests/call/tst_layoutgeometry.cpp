/*
 * Checks the arithmetic of the call view's layout on plain values, with no window: CLayoutGeometry
 * turns an engine size and mode into a centred layout, split into content over people in two
 * modes, then into cell rectangles, strip sizes and positions, the toolbar's band and positions
 * pulled back inside a screen, while CTileLayout places the far end's tiles and their name lines
 * away from the self-view. Each slot with a _data partner runs once per row, reading inputs with
 * QFETCH and checking outputs with QTEST. The sweep and the last test feed one result into the
 * next call instead of using fixed rows.
 */
#include <QtTest>

#include "ctilelayout.h"
#include "views/call/clayoutgeometry.h"

using kd::sdk::CTileLayout;
using kd_app::enums::LayoutModeType;
using kd_app::views::CLayoutGeometry;

// QtTest can only fetch column types known to the meta-type system, so the two std::optional types
// that stripStartPos reads and expects are declared here.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// All eight modes, so the sweep in layoutStaysInsideTheEngine holds each of them to its bounds; a
// mode left out here would go unchecked.
const LayoutModeType ALL_MODES[] = {
    kd_app::enums::LayoutMode_People,
    kd_app::enums::LayoutMode_RemoteContentPreferred,
    kd_app::enums::LayoutMode_RemoteContentOnly,
    kd_app::enums::LayoutMode_RemoteWhiteBoardPreferred,
    kd_app::enums::LayoutMode_RemoteWhiteBoardOnly,
    kd_app::enums::LayoutMode_LocalContent,
    kd_app::enums::LayoutMode_LocalWhiteBoard,
    kd_app::enums::LayoutMode_AudioOnly,
};

// The two modes that put content above a row of people cells; the sweep checks that split only for
// them.
bool isPreferred(LayoutModeType mode)
{
    return mode == kd_app::enums::LayoutMode_RemoteContentPreferred ||
           mode == kd_app::enums::LayoutMode_RemoteWhiteBoardPreferred;
}

} // namespace

// The numbers of the call's video layout, without a window.
class TestLayoutGeometry : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each x_data slot first to build rows, then x once per row; slots without a
    // partner check fixed cases or loop over their inputs themselves.
    void layoutSize_data();
    void layoutSize();
    void layoutStaysInsideTheEngine();
    void layoutOrigin_data();
    void layoutOrigin();
    void placeCells_data();
    void placeCells();
    void stripMetrics_data();
    void stripMetrics();
    void stripHeight_data();
    void stripHeight();
    void stripCellPos_data();
    void stripCellPos();
    void stripStartPos_data();
    void stripStartPos();
    void toolbarRect();
    void stripClearOfBand_data();
    void stripClearOfBand();
    void insideTheScreen_data();
    void insideTheScreen();
    void namesStayClearOfTheSelfView_data();
    void namesStayClearOfTheSelfView();
};

// The mode column is an int cast to LayoutModeType; the rows use 1 and 3 for the two preferred
// modes, the only ones with non-zero content and people sizes. Square trace: the content takes
// 1000 x 562 (1000 x 9 / 16 truncated), the people cells 200 x 112, so the height is 562 + 112 =
// 674 and relativeY is (1000 - 674) / 2 = 163.
void TestLayoutGeometry::layoutSize_data()
{
    QTest::addColumn<int>("engineWidth");
    QTest::addColumn<int>("engineHeight");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("relativeX");
    QTest::addColumn<int>("relativeY");
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<int>("peopleWidth");
    QTest::addColumn<int>("peopleHeight");

    // engine W, H, mode -> layout w, h, offset x, y, content w, h, people w, h
    QTest::newRow("people exact") << 1600 << 900 << 0 << 1600 << 900 << 0 << 0 << 0 << 0 << 0 << 0;
    // 1000 rows cannot all be 16:9 at 1600 wide, so the layout stays 1600 x 900 and moves down
    // (1000 - 900) / 2 = 50.
    QTest::newRow("people taller") << 1600 << 1000 << 0 << 1600 << 900 << 0 << 50 << 0 << 0 << 0 << 0;
    // Here the width is the spare side: 900 x 16 / 9 = 1600, centred at (2000 - 1600) / 2 = 200.
    QTest::newRow("people wider") << 2000 << 900 << 0 << 1600 << 900 << 200 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("content only wider") << 2000 << 900 << 2 << 1600 << 900 << 200 << 0 << 0 << 0 << 0 << 0;
    // The only-content and only-whiteboard modes letterbox just as people mode does.
    QTest::newRow("whiteboard only taller") << 1600 << 1000 << 4 << 1600 << 900 << 0 << 50 << 0 << 0 << 0 << 0;
    // The worked example: people cells shrink to a fifth of the width and
    // the layout is raised to five of them.
    QTest::newRow("preferred 1600x900") << 1600 << 900 << 1 << 1600 << 900 << 0 << 0 << 1280 << 720 << 320 << 180;
    // 720 + 180 = 900 and 5 x 320 = 1600, so the split fills the engine. For the wide engine
    // below, quarter-height cells are 400 x 225, five make 2000, centred at (2560 - 2000) / 2 =
    // 280, and the content keeps the other 675 rows at 16:9, 1200 wide.
    QTest::newRow("whiteboard preferred 1600x900")
        << 1600 << 900 << 3 << 1600 << 900 << 0 << 0 << 1280 << 720 << 320 << 180;
    // Wide enough for quarter-height people cells: five of them set the width.
    QTest::newRow("preferred wide") << 2560 << 900 << 1 << 2000 << 900 << 280 << 0 << 1200 << 675 << 400 << 225;
    // Square: the content takes the whole width, the rest is centred.
    QTest::newRow("preferred square") << 1000 << 1000 << 1 << 1000 << 674 << 0 << 163 << 1000 << 562 << 200 << 112;
    // The frame's normal size at scale 1 (1280 x 760, 40 px title bar) and 2.
    QTest::newRow("normal 1x people") << 1276 << 716 << 0 << 1272 << 716 << 2 << 0 << 0 << 0 << 0 << 0;
    // 5 x 255 = 1275 and 573 + 143 = 716; the one spare column gives relativeX (1276 - 1275) / 2 =
    // 0 by integer division.
    QTest::newRow("normal 1x preferred") << 1276 << 716 << 1 << 1275 << 716 << 0 << 0 << 1018 << 573 << 255 << 143;
    QTest::newRow("normal 2x people") << 2556 << 1436 << 0 << 2552 << 1436 << 2 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("normal 2x preferred") << 2556 << 1436 << 3 << 2555 << 1436 << 0 << 0 << 2042 << 1149 << 511 << 287;
    // Full screen on 1920 x 1080 (no title bar) and the compact window.
    QTest::newRow("full screen people") << 1916 << 1076 << 0 << 1912 << 1076 << 2 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("full screen preferred") << 1916 << 1076 << 1 << 1915 << 1076 << 0 << 0 << 1530 << 861 << 383 << 215;
    QTest::newRow("compact people") << 380 << 212 << 0 << 376 << 212 << 2 << 0 << 0 << 0 << 0 << 0;
    // Even at 380 x 212 the split fills the engine: 5 x 76 = 380 and 170 + 42 = 212.
    QTest::newRow("compact preferred") << 380 << 212 << 1 << 380 << 212 << 0 << 0 << 302 << 170 << 76 << 42;
    // Degenerate engines give an empty or one-pixel layout, never a crash or
    // a layout larger than the engine.
    QTest::newRow("empty people") << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("empty preferred") << 0 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
    // 9 / 16 of one pixel truncates to 0, giving a 1 x 0 layout.
    QTest::newRow("one pixel people") << 1 << 1 << 0 << 1 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("one pixel preferred") << 1 << 1 << 3 << 1 << 0 << 0 << 0 << 1 << 0 << 0 << 0;
    // A zero height leaves no width either, and relativeX still follows (w - width) / 2 = 250.
    QTest::newRow("no height") << 500 << 0 << 0 << 0 << 0 << 250 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("no height preferred") << 500 << 0 << 1 << 0 << 0 << 250 << 0 << 0 << 0 << 0 << 0;
    // Negative sides come back as all zeros, never as negative sizes or offsets.
    QTest::newRow("negative") << -4 << -44 << 1 << 0 << 0 << 0 << 0 << 0 << 0 << 0 << 0;
}

void TestLayoutGeometry::layoutSize()
{
    QFETCH(int, engineWidth);
    QFETCH(int, engineHeight);
    QFETCH(int, mode);
    const CLayoutGeometry::LayoutSize size =
        CLayoutGeometry::calculateLayoutSize(engineWidth, engineHeight, LayoutModeType(mode));
    QTEST(size.width, "width");
    QTEST(size.height, "height");
    QTEST(size.relativeX, "relativeX");
    QTEST(size.relativeY, "relativeY");
    QTEST(size.contentWidth, "contentWidth");
    QTEST(size.contentHeight, "contentHeight");
    QTEST(size.peopleWidth, "peopleWidth");
    QTEST(size.peopleHeight, "peopleHeight");
}

// Over many engine sizes and every mode: the layout lies centred inside the
// engine; the preferred modes are never narrower than five people cells
// (unless the engine is) and their two rows fill the height.
void TestLayoutGeometry::layoutStaysInsideTheEngine()
{
    // Seventeen sides from 0 to 4096, small, odd and real window sizes among them, paired both
    // ways for each of the eight modes: 2312 layouts in all.
    const int sides[] = {0, 1, 2, 3, 9, 16, 100, 333, 640, 719, 900, 1001, 1276, 1600, 1920, 2556, 4096};
    for (const LayoutModeType mode : ALL_MODES) {
        for (const int w : sides) {
            for (const int h : sides) {
                const auto size = CLayoutGeometry::calculateLayoutSize(w, h, mode);
                const QByteArray where =
                    QByteArray::number(w) + "x" + QByteArray::number(h) + " mode " + QByteArray::number(int(mode));
                QVERIFY2(size.width >= 0 && size.width <= w, where);
                QVERIFY2(size.height >= 0 && size.height <= h, where);
                // The offsets must equal integer halving exactly, so an odd spare pixel always
                // lies on the right or bottom side.
                QVERIFY2(size.relativeX == (w - size.width) / 2, where);
                QVERIFY2(size.relativeY == (h - size.height) / 2, where);
                if (isPreferred(mode)) {
                    // The min lets an engine narrower than five cells pass; otherwise five people
                    // cells must fit across the layout.
                    QVERIFY2(size.width >= std::min(w, 5 * size.peopleWidth), where);
                    QVERIFY2(size.contentHeight + size.peopleHeight == size.height, where);
                    QVERIFY2(size.contentWidth <= size.width, where);
                } else {
                    // Outside the preferred modes there is no split, so both its widths must stay
                    // 0.
                    QVERIFY2(size.contentWidth == 0 && size.peopleWidth == 0, where);
                    // One side is the engine's, the other is 16:9 of it.
                    QVERIFY2(size.width == w || size.height == h, where);
                }
            }
        }
    }
}

// The rows show origin = frame + (2, titleBar + 2) + the layout's offset in the engine: the
// letterboxed 1000-high engine has relativeY 50, so y = 200 + 40 + 2 + 50 = 292.
void TestLayoutGeometry::layoutOrigin_data()
{
    QTest::addColumn<int>("engineHeight");
    QTest::addColumn<QPoint>("frame");
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<QPoint>("origin");

    // A 1600-wide engine; its layout is 900 high.
    QTest::newRow("normal") << 900 << QPoint(100, 200) << 40 << QPoint(102, 242);
    QTest::newRow("letterboxed") << 1000 << QPoint(100, 200) << 40 << QPoint(102, 292);
    QTest::newRow("full screen") << 900 << QPoint(0, 0) << 0 << QPoint(2, 2);
    // -30 + 80 + 2 + 50 = 102 and -1920 + 2 = -1918: negative frame positions add up the same way.
    QTest::newRow("left screen") << 1000 << QPoint(-1920, -30) << 80 << QPoint(-1918, 102);
}

void TestLayoutGeometry::layoutOrigin()
{
    QFETCH(int, engineHeight);
    QFETCH(QPoint, frame);
    QFETCH(int, titleBar);
    // With the width fixed at 1600 in people mode, only the vertical letterbox offset changes
    // between rows.
    const auto size = CLayoutGeometry::calculateLayoutSize(1600, engineHeight, kd_app::enums::LayoutMode_People);
    QTEST(CLayoutGeometry::layoutOrigin(size, frame, titleBar), "origin");
}

// Rectangles are in layout coordinates and QRect() means the cell is not placed; the two bools say
// whether the local and remote cells go to the floating strip.
void TestLayoutGeometry::placeCells_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("remote");
    QTest::addColumn<QRect>("local");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("whiteBoard");
    QTest::addColumn<bool>("localInStrip");
    QTest::addColumn<bool>("remoteInStrip");

    // On a 1600 x 900 engine; preferred modes: content 1280 x 720, people 320 x 180.
    const QRect whole(0, 0, 1600, 900);
    // The content is centred at (1600 - 1280) / 2 = 160; the two 320-wide cells under it at y 720
    // are centred together, (1600 - 640) / 2 = 480 for the local one and 800 for the remote one.
    const QRect top(160, 0, 1280, 720);
    const QRect localBelow(480, 720, 320, 180);
    const QRect remoteBelow(800, 720, 320, 180);
    // In people mode the remote cell takes the whole layout and only the local cell goes to the
    // strip.
    QTest::newRow("0 people") << 0 << whole << QRect() << QRect() << QRect() << true << false;
    QTest::newRow("1 content preferred") << 1 << remoteBelow << localBelow << top << QRect() << false << false;
    QTest::newRow("2 content only") << 2 << QRect() << QRect() << whole << QRect() << true << true;
    QTest::newRow("3 whiteboard preferred") << 3 << remoteBelow << localBelow << QRect() << top << false << false;
    QTest::newRow("4 whiteboard only") << 4 << QRect() << QRect() << QRect() << whole << true << true;
    // The two local sharing modes place nothing in the layout and put both people in the strip;
    // audio only uses neither.
    QTest::newRow("5 local content") << 5 << QRect() << QRect() << QRect() << QRect() << true << true;
    QTest::newRow("6 local whiteboard") << 6 << QRect() << QRect() << QRect() << QRect() << true << true;
    QTest::newRow("7 audio only") << 7 << QRect() << QRect() << QRect() << QRect() << false << false;
}

void TestLayoutGeometry::placeCells()
{
    QFETCH(int, mode);
    const auto size = CLayoutGeometry::calculateLayoutSize(1600, 900, LayoutModeType(mode));
    const CLayoutGeometry::CellPlacement placement = CLayoutGeometry::placeCells(size, LayoutModeType(mode));
    QTEST(placement.remote, "remote");
    QTEST(placement.local, "local");
    QTEST(placement.content, "content");
    QTEST(placement.whiteBoard, "whiteBoard");
    QTEST(placement.localInStrip, "localInStrip");
    QTEST(placement.remoteInStrip, "remoteInStrip");
}

// Cell sizes scale from 378 x 213 and truncate (213 x 1.5 = 319.5 gives 319); the width is the
// cell plus a margin on each side, 378 + 2 x 2 = 382.
void TestLayoutGeometry::stripMetrics_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("width");

    // Before the strip's first show its scale is 0.
    QTest::newRow("not shown yet") << 0.0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("1") << 1.0 << 378 << 213 << 2 << 26 << 382;
    QTest::newRow("1.5") << 1.5 << 567 << 319 << 3 << 39 << 573;
    QTest::newRow("2") << 2.0 << 756 << 426 << 4 << 52 << 764;
}

void TestLayoutGeometry::stripMetrics()
{
    QFETCH(double, scale);
    const CLayoutGeometry::StripMetrics metrics = CLayoutGeometry::stripMetrics(scale);
    QTEST(metrics.cellWidth, "cellWidth");
    QTEST(metrics.cellHeight, "cellHeight");
    QTEST(metrics.margin, "margin");
    QTEST(metrics.barHeight, "barHeight");
    QTEST(metrics.width, "width");
}

// The rows show height = bar + (remoteCells + 1) cells, the extra cell being the local one, plus a
// bottom bar once remoteCells reaches the threshold: four remote at threshold 4 give 26 + 5 x 213
// + 26 = 1117.
void TestLayoutGeometry::stripHeight_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("remoteCells");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("height");

    // Zero scale means zero metrics, so the height is 0 whatever the count.
    QTest::newRow("not shown yet") << 0.0 << 15 << 4 << 0;
    QTest::newRow("local only") << 1.0 << 0 << 4 << 26 + 213;
    QTest::newRow("one remote") << 1.0 << 1 << 4 << 26 + 2 * 213;
    QTest::newRow("three remote, below the threshold") << 1.0 << 3 << 4 << 26 + 4 * 213;
    QTest::newRow("four remote, bottom bar") << 1.0 << 4 << 4 << 26 + 5 * 213 + 26;
    QTest::newRow("fifteen remote") << 1.0 << 15 << 4 << 26 + 16 * 213 + 26;
    // The strip's own threshold before the engine sets it: always the bar.
    QTest::newRow("threshold 0, local only") << 1.0 << 0 << 0 << 26 + 213 + 26;
    // At 1.5 the bar is 39 and a cell 319: 39 + 2 x 319 = 677.
    QTest::newRow("1.5, one remote") << 1.5 << 1 << 4 << 39 + 2 * 319;
    QTest::newRow("2, fifteen remote") << 2.0 << 15 << 4 << 52 + 16 * 426 + 52;
}

void TestLayoutGeometry::stripHeight()
{
    QFETCH(double, scale);
    QFETCH(int, remoteCells);
    QFETCH(int, threshold);
    QTEST(CLayoutGeometry::stripHeight(CLayoutGeometry::stripMetrics(scale), remoteCells, threshold), "height");
}

// Index 0 is the local cell and each later index one cell lower, all at x = margin under the top
// bar: index 15 at scale 1 sits at y 26 + 15 x 213 = 3221.
void TestLayoutGeometry::stripCellPos_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("pos");

    QTest::newRow("local") << 1.0 << 0 << QPoint(2, 26);
    QTest::newRow("first remote") << 1.0 << 1 << QPoint(2, 26 + 213);
    QTest::newRow("fifteenth remote") << 1.0 << 15 << QPoint(2, 26 + 15 * 213);
    QTest::newRow("1.5 first remote") << 1.5 << 1 << QPoint(3, 39 + 319);
    QTest::newRow("2 local") << 2.0 << 0 << QPoint(4, 52);
}

void TestLayoutGeometry::stripCellPos()
{
    QFETCH(double, scale);
    QFETCH(int, index);
    QTEST(CLayoutGeometry::stripCellPos(CLayoutGeometry::stripMetrics(scale), index), "pos");
}

// Rows show the start at engine right - 1.5 strip widths and engine top + 50; a start that leaves
// the screen sideways moves to screen right - 573, 1920 - 573 = 1347, and one that leaves it
// vertically to screen top + 50.
void TestLayoutGeometry::stripStartPos_data()
{
    QTest::addColumn<QRect>("engine");
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<std::optional<QRect>>("screen");
    QTest::addColumn<std::optional<QPoint>>("pos");

    const QSize strip(382, 452);
    const QRect screen(0, 0, 1920, 1080);
    // x = engine right - 1.5 strip widths (573), y = engine top + 50.
    QTest::newRow("fits") << QRect(100, 100, 1600, 900) << strip << std::optional<QRect>(screen)
                          << std::optional<QPoint>(QPoint(1127, 150));
    QTest::newRow("left of the screen") << QRect(-500, 100, 600, 400) << strip << std::optional<QRect>(screen)
                                        << std::optional<QPoint>(QPoint(1347, 150));
    // The engine's right is 1500 + 1600 = 3100, and 3100 - 573 = 2527 lies off the screen.
    QTest::newRow("right of the screen") << QRect(1500, 100, 1600, 900) << strip << std::optional<QRect>(screen)
                                         << std::optional<QPoint>(QPoint(1347, 150));
    // 700 + 50 = 750, and 750 + 452 passes 1080, so y becomes 0 + 50.
    QTest::newRow("below the screen") << QRect(100, 700, 1600, 900) << strip << std::optional<QRect>(screen)
                                      << std::optional<QPoint>(QPoint(1127, 50));
    QTest::newRow("above the screen") << QRect(100, -100, 1600, 900) << strip << std::optional<QRect>(screen)
                                      << std::optional<QPoint>(QPoint(1127, 50));
    // A screen left of and above the primary one.
    const QRect leftScreen(-1920, -200, 1920, 1080);
    // Engine right -200 less 573 is -773; y 150 plus 452 is 602, inside the screen's rows -200 to
    // 879.
    QTest::newRow("negative screen, fits") << QRect(-1800, 100, 1600, 900) << strip << std::optional<QRect>(leftScreen)
                                           << std::optional<QPoint>(QPoint(-773, 150));
    // 1.5 x 383 = 574.5: truncated toward zero, not down.
    QTest::newRow("negative screen, both clamped")
        << QRect(-100, -300, 400, 300) << QSize(383, 452) << std::optional<QRect>(leftScreen)
        << std::optional<QPoint>(QPoint(-574, -150));
    QTest::newRow("no screen") << QRect(100, 100, 1600, 900) << strip << std::optional<QRect>()
                               << std::optional<QPoint>();
}

void TestLayoutGeometry::stripStartPos()
{
    QFETCH(QRect, engine);
    QFETCH(QSize, strip);
    QFETCH(std::optional<QRect>, screen);
    QTEST(CLayoutGeometry::stripStartPos(engine, strip, screen), "pos");
}

// The toolbar covers the bottom of the engine, two pixels wider than it.
void TestLayoutGeometry::toolbarRect()
{
    // 200 + 42 + 716 - 60 = 898 puts the bar's bottom on the engine's; x is the frame point, two
    // pixels left of the engine, and the width 1276 + 2 ends at the engine's right.
    QCOMPARE(CLayoutGeometry::toolbarRect(QPoint(100, 200), QRect(2, 42, 1276, 716), 60), QRect(100, 898, 1278, 60));
    QCOMPARE(CLayoutGeometry::toolbarRect(QPoint(-1920, 0), QRect(2, 2, 1916, 1076), 120),
             QRect(-1920, 958, 1918, 120));
}

// The band spans x 100 to 1377 and y 898 to 957. A strip overlapping it is lifted until its bottom
// meets the band's top, 898 - 300 = 598, keeping its x; one clear of it stays.
void TestLayoutGeometry::stripClearOfBand_data()
{
    QTest::addColumn<QRect>("strip");
    QTest::addColumn<QPoint>("clear");
    // The band: a toolbar from (100, 898) 1278 wide and 60 high.
    QTest::newRow("above the band") << QRect(1100, 500, 180, 300) << QPoint(1100, 500);
    QTest::newRow("touching it from above") << QRect(1100, 598, 180, 300) << QPoint(1100, 598);
    QTest::newRow("one row into it") << QRect(1100, 599, 180, 300) << QPoint(1100, 598);
    // x 1200 to 1379 still overlaps the band's last columns, so the strip is lifted from 880.
    QTest::newRow("over its right end") << QRect(1200, 880, 180, 300) << QPoint(1200, 598);
    QTest::newRow("below it") << QRect(1100, 958, 180, 100) << QPoint(1100, 958);
    // x 1378 is one past the band's right edge, so the strip stays although its rows overlap.
    QTest::newRow("beside it") << QRect(1378, 880, 180, 100) << QPoint(1378, 880);
}

void TestLayoutGeometry::stripClearOfBand()
{
    QFETCH(QRect, strip);
    QFETCH(QPoint, clear);
    const QRect band(100, 898, 1278, 60);
    QCOMPARE(CLayoutGeometry::stripClearOfBand(strip, band), clear);
}

// The area spans x -1600 to -1 and y 0 to 999. A window past an edge is pushed back until it
// touches that edge; one taller than the area is aligned to the top.
void TestLayoutGeometry::insideTheScreen_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("inside");
    // The area: a 1600 x 1000 screen whose left edge is at x = -1600.
    QTest::newRow("inside stays") << QRect(-400, 600, 380, 300) << QPoint(-400, 600);
    QTest::newRow("touching the corner") << QRect(-380, 700, 380, 300) << QPoint(-380, 700);
    QTest::newRow("grown past the bottom") << QRect(-400, 700, 380, 520) << QPoint(-400, 480);
    // -200 + 380 passes x 0, so x becomes 0 - 380.
    QTest::newRow("past the right edge") << QRect(-200, 100, 380, 300) << QPoint(-380, 100);
    QTest::newRow("above and left") << QRect(-1700, -20, 380, 300) << QPoint(-1600, 0);
    QTest::newRow("taller than the screen") << QRect(-400, 300, 380, 1200) << QPoint(-400, 0);
}

void TestLayoutGeometry::insideTheScreen()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, inside);
    QCOMPARE(CLayoutGeometry::inside(window, QRect(-1600, 0, 1600, 1000)), inside);
}

// Engines squarer than 16:9 letterbox the people layout vertically and the wide one sideways, so
// the self-view's offset into the grid differs between rows.
void TestLayoutGeometry::namesStayClearOfTheSelfView_data()
{
    QTest::addColumn<QSize>("engine");
    QTest::addColumn<double>("scale");

    // The engine below the call window's title bar and inside its border.
    QTest::newRow("first size") << QSize(1026, 581) << 1.0;
    QTest::newRow("small") << QSize(796, 456) << 1.0;
    QTest::newRow("maximised") << QSize(1596, 956) << 1.0;
    QTest::newRow("full screen") << QSize(1600, 1000) << 1.0;
    QTest::newRow("wide") << QSize(1596, 600) << 1.0;
    QTest::newRow("first size, scale 2") << QSize(2056, 1166) << 2.0;
    QTest::newRow("small, scale 2") << QSize(1596, 916) << 2.0;
    QTest::newRow("maximised, scale 2") << QSize(2876, 1716) << 2.0;
    QTest::newRow("full screen, scale 2") << QSize(2880, 1800) << 2.0;
}

// The self-view where it first shows over the far end's people, in every
// grid they may fill: each name is drawn where it does not cover it, in a
// line wide enough to read it, and a tile that moves no name keeps it across
// its middle. Nobody is lost: whoever gets no tile is counted in the last.
void TestLayoutGeometry::namesStayClearOfTheSelfView()
{
    QFETCH(QSize, engine);
    QFETCH(double, scale);
    const CLayoutGeometry::LayoutSize layout =
        CLayoutGeometry::calculateLayoutSize(engine.width(), engine.height(), kd_app::enums::LayoutMode_People);
    const CLayoutGeometry::StripMetrics metrics = CLayoutGeometry::stripMetrics(scale);
    // Zero remote cells with threshold 4 give a strip of the local cell alone, without the bottom
    // bar: the self-view as it first shows.
    const QSize strip(metrics.width, CLayoutGeometry::stripHeight(metrics, 0, 4));
    // Engine and screen are the same rectangle at the origin, so the start comes back in engine
    // coordinates.
    const QRect screen(QPoint(0, 0), engine);
    const std::optional<QPoint> start = CLayoutGeometry::stripStartPos(screen, strip, screen);
    QVERIFY(start);
    // Subtracting the layout's offset moves the self-view into the grid's coordinates, which begin
    // at the layout's top-left.
    const QRect selfView(*start - QPoint(layout.relativeX, layout.relativeY), strip);
    const QSize window(layout.width, layout.height);
    // Unless the self-view overlaps the layout, the name checks below could not fail.
    QVERIFY(selfView.intersects(QRect(QPoint(0, 0), window)));
    // A name's line at the program's 9-point text, and names short and long.
    const int lineHeight = int(21 * scale);
    const int nameWidths[] = {int(48 * scale), int(380 * scale)};

    struct Meeting
    {
        int people;
        int unshown;
    };
    QList<Meeting> meetings;
    // Every tile count from one to kMostTiles with nobody left out, then 15 shown with 4 and with
    // 480 more, so the tile standing for the rest is tried.
    for (int people = 1; people <= CTileLayout::kMostTiles; ++people) {
        meetings << Meeting{people, 0};
    }
    meetings << Meeting{15, 4} << Meeting{15, 480};
    for (const Meeting &meeting : meetings) {
        const QString row = QStringLiteral("%1 people, %2 more").arg(meeting.people).arg(meeting.unshown);
        const CTileLayout::Grid grid =
            CTileLayout::arrange(window, meeting.people, meeting.unshown, selfView, lineHeight);
        int people = 0;
        for (const CTileLayout::Tile &tile : grid.tiles) {
            QVERIFY2(QRect(QPoint(0, 0), window).contains(tile.picture), qPrintable(row));
            // A kOthers tile stands for grid.others people, any other tile for one.
            people += tile.person == CTileLayout::kOthers ? grid.others : 1;
            // Where a name goes when nothing moves it: the tile's width less kNamePadding on each
            // side, one line high, centred on the tile's middle row.
            const QRect middle(tile.picture.left() + CTileLayout::kNamePadding,
                               tile.picture.center().y() - lineHeight / 2,
                               tile.picture.width() - 2 * CTileLayout::kNamePadding, lineHeight);
            for (const int nameWidth : nameWidths) {
                // nameLine chooses the line inside the tile for this name; textPlace gives the
                // part of that line the text fills.
                const QRect line = CTileLayout::nameLine(tile.picture, selfView, lineHeight, nameWidth);
                const QRect text = CTileLayout::textPlace(line, nameWidth);
                const QString where = QStringLiteral("%1, tile at %2,%3, name %4 wide, line %5,%6 %7 wide")
                                          .arg(row)
                                          .arg(tile.picture.x())
                                          .arg(tile.picture.y())
                                          .arg(nameWidth)
                                          .arg(line.x())
                                          .arg(line.y())
                                          .arg(line.width());
                QVERIFY2(!text.intersects(selfView), qPrintable(where));
                QVERIFY2(tile.picture.contains(line), qPrintable(where));
                // At least the whole name, or half the padded width if that is less, must be left
                // to draw in.
                QVERIFY2(text.width() >= std::min(nameWidth, middle.width() / 2), qPrintable(where));
                if (!CTileLayout::textPlace(middle, nameWidth).intersects(selfView)) {
                    QCOMPARE(line, middle);
                }
            }
            for (const CTileLayout::Tile &other : grid.tiles) {
                // The address test skips comparing a tile with itself; any two others must not
                // overlap.
                QVERIFY2(&other == &tile || !other.picture.intersects(tile.picture), qPrintable(row));
            }
        }
        QVERIFY2(people == meeting.people + meeting.unshown, qPrintable(row));
    }
}

// No QApplication is made: every slot here works on plain values and creates no widgets.
QTEST_APPLESS_MAIN(TestLayoutGeometry)
#include "tst_layoutgeometry.moc"
