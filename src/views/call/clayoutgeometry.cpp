/*
 * Turns engine sizes, layout modes, display scales and screen rectangles into the call layout's
 * rectangles and the floating strip's sizes and places. No function here keeps state, so each
 * result depends only on its arguments. calculateLayoutSize yields the LayoutSize that
 * layoutOrigin and placeCells read. stripMetrics yields the StripMetrics that stripHeight and
 * stripCellPos read. stripStartPos, stripClearOfBand, inside and toolbarRect then place the strip
 * and the toolbar on the screen.
 */
#include "clayoutgeometry.h"

#include <algorithm>

namespace kd_app {
namespace views {

namespace {

// The strip's sizes at scale 1.
constexpr int STRIP_CELL_WIDTH = 378;
constexpr int STRIP_CELL_HEIGHT = 213;
constexpr int STRIP_MARGIN = 2;
constexpr int STRIP_BAR_HEIGHT = 26;
// A preferred-content layout never gives the people row less than a
// quarter of the height, nor lets the two people cells take more than two
// fifths of the width.
constexpr double PEOPLE_HEIGHT_SHARE = 0.25;
// Caps the people cell's width: five of them must fit across the engine, so the two cells shown
// together take at most two fifths of the width.
constexpr int PEOPLE_CELLS_ACROSS = 5;

bool isPreferredMode(enums::LayoutModeType mode)
{
    // The only two modes that split the layout into a content area above a row of people cells;
    // every other mode uses one 16:9 rectangle.
    return mode == enums::LayoutMode_RemoteContentPreferred || mode == enums::LayoutMode_RemoteWhiteBoardPreferred;
}

// The largest 16:9 rectangle inside width x height.
QSize largestWideRect(int width, int height)
{
    // Too wide for 16:9, so height limits: 1920 x 1000 gives 1.92 > 1.78 and QSize(1777, 1000);
    // 1000 x 900 gives QSize(1000, 562).
    if (double(width) / double(height) > CLayoutGeometry::ASPECT_RATIO) {
        return QSize(int(height * CLayoutGeometry::ASPECT_RATIO), height);
    }
    return QSize(width, int(width / CLayoutGeometry::ASPECT_RATIO));
}

} // namespace

CLayoutGeometry::LayoutSize CLayoutGeometry::calculateLayoutSize(int engineWidth, int engineHeight,
                                                                 enums::LayoutModeType mode)
{
    // A window is never smaller than nothing; a negative size from a
    // collapsed frame must not turn into a layout larger than the engine.
    const int w = std::max(0, engineWidth);
    const int h = std::max(0, engineHeight);
    LayoutSize size;
    if (isPreferredMode(mode)) {
        // Worked trace for a 1600 x 900 engine: ph = 225 and pw = 400, but 5 * 400 = 2000 > 1600,
        // so pw = 320 and ph = 180.
        int ph = int(h * PEOPLE_HEIGHT_SHARE);
        int pw = int(ph * ASPECT_RATIO);
        if (PEOPLE_CELLS_ACROSS * pw > w) {
            pw = int(w / double(PEOPLE_CELLS_ACROSS));
            ph = int(pw / ASPECT_RATIO);
        }
        int cw = 0;
        int ch = 0;
        // Same trace: 1600 / 720 = 2.22 > 1.78, so the content is 1280 x 720 and the layout is
        // 1600 x 900 at (0, 0).
        if (double(w) / double(h - ph) > ASPECT_RATIO) {
            ch = h - ph;
            cw = int((h - ph) * ASPECT_RATIO);
        } else {
            cw = w;
            ch = int(w / ASPECT_RATIO);
        }
        size.contentWidth = cw;
        size.contentHeight = ch;
        size.peopleWidth = pw;
        size.peopleHeight = ph;
        size.height = ch + ph;
        // The layout is as wide as the content or the five-cell row, whichever is wider, but never
        // wider than the engine: max(1280, 1600) = 1600 stays 1600.
        size.width = std::min(std::max(cw, PEOPLE_CELLS_ACROSS * pw), w);
    } else {
        const QSize wide = largestWideRect(w, h);
        size.width = wide.width();
        size.height = wide.height();
    }
    // Centres the layout in the engine; a 562-high layout in a 900-high engine gets relativeY =
    // (900 - 562) / 2 = 169.
    size.relativeX = (w - size.width) / 2;
    size.relativeY = (h - size.height) / 2;
    return size;
}

QPoint CLayoutGeometry::layoutOrigin(const LayoutSize &size, const QPoint &frameScreenPos, int titleBarHeight)
{
    // Adds the frame's left and top border and the title bar to the frame position: frame at (100,
    // 50), title bar 30 and relativeY 169 give (102, 251).
    return QPoint(size.relativeX + frameScreenPos.x() + FRAME_BORDER,
                  size.relativeY + frameScreenPos.y() + titleBarHeight + FRAME_BORDER);
}

CLayoutGeometry::CellPlacement CLayoutGeometry::placeCells(const LayoutSize &size, enums::LayoutModeType mode)
{
    CellPlacement placement;
    const QRect whole(0, 0, size.width, size.height);
    switch (mode) {
    case enums::LayoutMode_People:
        placement.remote = whole;
        placement.localInStrip = true;
        break;
    case enums::LayoutMode_RemoteContentPreferred:
    case enums::LayoutMode_RemoteWhiteBoardPreferred: {
        // The content area is centred across the layout's width: for 1600 and 1280 its left edge
        // is at 160.
        const QRect top((size.width - size.contentWidth) / 2, 0, size.contentWidth, size.contentHeight);
        if (mode == enums::LayoutMode_RemoteContentPreferred) {
            placement.content = top;
        } else {
            placement.whiteBoard = top;
        }
        // The two people cells sit side by side, centred under the content: with width 1600 and
        // cells of 320 the local cell starts at x 480 and the remote cell at 800, both at y 720.
        const int left = (size.width - 2 * size.peopleWidth) / 2;
        placement.local = QRect(left, size.contentHeight, size.peopleWidth, size.peopleHeight);
        placement.remote = QRect(left + size.peopleWidth, size.contentHeight, size.peopleWidth, size.peopleHeight);
        break;
    }
    case enums::LayoutMode_RemoteContentOnly:
        placement.content = whole;
        placement.localInStrip = true;
        placement.remoteInStrip = true;
        break;
    case enums::LayoutMode_RemoteWhiteBoardOnly:
        placement.whiteBoard = whole;
        placement.localInStrip = true;
        placement.remoteInStrip = true;
        break;
    case enums::LayoutMode_LocalContent:
    case enums::LayoutMode_LocalWhiteBoard:
        placement.localInStrip = true;
        placement.remoteInStrip = true;
        break;
    case enums::LayoutMode_AudioOnly:
        break;
    }
    return placement;
}

CLayoutGeometry::StripMetrics CLayoutGeometry::stripMetrics(double scale)
{
    StripMetrics metrics;
    // Each size is truncated after scaling: at scale 1.5 the cell is 567 x 319, the margin 3, the
    // bar 39 and the strip 573 wide.
    metrics.cellWidth = int(STRIP_CELL_WIDTH * scale);
    metrics.cellHeight = int(STRIP_CELL_HEIGHT * scale);
    metrics.margin = int(STRIP_MARGIN * scale);
    metrics.barHeight = int(STRIP_BAR_HEIGHT * scale);
    metrics.width = metrics.cellWidth + 2 * metrics.margin;
    return metrics;
}

int CLayoutGeometry::stripHeight(const StripMetrics &metrics, int remoteCells, int bottomBarThreshold)
{
    const int cells = std::max(0, remoteCells);
    // At scale 1 with threshold 4, one remote cell gives 26 + 2 * 213 = 452; four remote cells add
    // the bottom bar: 26 + 5 * 213 + 26 = 1117.
    const int bottomBar = cells >= bottomBarThreshold ? metrics.barHeight : 0;
    return metrics.barHeight + (cells + 1) * metrics.cellHeight + bottomBar;
}

QPoint CLayoutGeometry::stripCellPos(const StripMetrics &metrics, int index)
{
    // Cells stack below the top bar with no gap between them: index 2 at scale 1 is at (2, 26 + 2
    // * 213) = (2, 452).
    return QPoint(metrics.margin, metrics.barHeight + index * metrics.cellHeight);
}

std::optional<QPoint> CLayoutGeometry::stripStartPos(const QRect &engineGlobal, const QSize &strip,
                                                     const std::optional<QRect> &screen)
{
    if (!screen) {
        return std::nullopt;
    }
    // The strip starts one and a half strip widths left of the engine's right edge: engine (0, 0,
    // 1600, 900) and a 382-wide strip give x = 1600 - 573 = 1027, y = 50.
    int x = int(engineGlobal.x() + engineGlobal.width() - strip.width() * 1.5);
    int y = engineGlobal.y() + STRIP_TOP_OFFSET;
    const QRect &s = *screen;
    // A start that leaves the screen is replaced by one measured from the screen's right edge,
    // again one and a half widths in.
    if (x < s.left() || x > s.left() + s.width() - strip.width()) {
        x = int(s.width() + s.left() - strip.width() * 1.5);
    }
    // Too low or above the screen: the strip goes 50 below the screen's top instead.
    if (y < s.top() || y > s.top() + s.height() - strip.height()) {
        y = s.top() + STRIP_TOP_OFFSET;
    }
    return QPoint(x, y);
}

QPoint CLayoutGeometry::stripClearOfBand(const QRect &strip, const QRect &band)
{
    // Any rectangle that does not overlap the band keeps its place.
    if (strip.bottom() < band.top() || strip.top() > band.bottom() || strip.right() < band.left() ||
        strip.left() > band.right()) {
        return strip.topLeft();
    }
    // Overlapping: the strip's bottom row ends one pixel above the band, so a 452-high strip over
    // a band starting at y 1000 moves to y 548, with x kept.
    return QPoint(strip.x(), band.top() - strip.height());
}

QPoint CLayoutGeometry::inside(const QRect &window, const QRect &area)
{
    // Clamps each axis into the area; a window (1900, 10, 400, 300) in a 1920 x 1080 area goes to
    // (1520, 10), and one wider than the area gets x = area.left().
    const int x = std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width()));
    const int y = std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height()));
    return QPoint(x, y);
}

QRect CLayoutGeometry::toolbarRect(const QPoint &frameScreenPos, const QRect &engineGeometry, int toolbarHeight)
{
    // The bar lies along the engine's bottom edge in screen coordinates and is one frame border
    // wider than the engine.
    return QRect(frameScreenPos.x(), frameScreenPos.y() + engineGeometry.y() + engineGeometry.height() - toolbarHeight,
                 engineGeometry.width() + FRAME_BORDER, toolbarHeight);
}

} // namespace views
} // namespace kd_app
