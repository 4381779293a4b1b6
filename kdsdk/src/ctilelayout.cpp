/*
 * Places remote video tiles and their name lines. arrange starts from the smallest grid for the
 * wanted tiles and grows it until enough tiles keep a free name line beside the covered part, or
 * the four-by-four grid is reached. It then hands open tiles out in slot order, keeping the last
 * one for the others' count. freeLines yields the candidate name lines: hasRoomForName uses them
 * to decide whether a tile is open, and nameLine uses them to pick where a name goes. textPlace
 * centres text on a chosen line.
 */
#include "ctilelayout.h"

#include <algorithm>
#include <limits>

namespace kd {
namespace sdk {

namespace {

struct Shape
{
    int columns = 1;
    int rows = 1;
};

// The smallest grid for that many tiles: as many columns as rows, or one
// more.
Shape shapeFor(int tiles)
{
    // Input is clamped to 1..kMostTiles. Example: 5 tiles gives columns 1→2→3, since 9 is not
    // below 5, then rows (5+2)/3 = 2, so a 3×2 grid; 20 tiles is clamped to 16 and gives 4×4.
    const int wanted = std::min(std::max(1, tiles), CTileLayout::kMostTiles);
    Shape shape;
    while (shape.columns * shape.columns < wanted) {
        ++shape.columns;
    }
    shape.rows = (wanted + shape.columns - 1) / shape.columns;
    return shape;
}

QRect slotPicture(const QSize &window, const Shape &shape, int slot)
{
    // Multiplying before dividing spreads the rounding across cells. Example: width 100 with 3
    // columns puts the lefts at 0, 33 and 66, each 33 wide, before the gap is taken off every
    // side.
    const QRect cell(window.width() * (slot % shape.columns) / shape.columns,
                     window.height() * (slot / shape.columns) / shape.rows, window.width() / shape.columns,
                     window.height() / shape.rows);
    return cell.adjusted(CTileLayout::kTileGap, CTileLayout::kTileGap, -CTileLayout::kTileGap, -CTileLayout::kTileGap);
}

// The line across the middle of a tile, or, where the covered part lies
// over a text that wide on it, the lines nearest to the middle that it
// leaves free: just above it, just below it, and beside it across the middle.
std::vector<QRect> freeLines(const QRect &picture, const QRect &covered, int lineHeight, int textWidth)
{
    const QRect middle(picture.left() + CTileLayout::kNamePadding, picture.center().y() - lineHeight / 2,
                       picture.width() - 2 * CTileLayout::kNamePadding, lineHeight);
    const QRect hidden = covered & picture;
    if (hidden.isEmpty() || !CTileLayout::textPlace(middle, textWidth).intersects(hidden)) {
        return {middle};
    }
    std::vector<QRect> lines;
    // This line ends exactly at the hidden part's top and must still start inside the tile.
    const int above = hidden.top() - lineHeight;
    if (above >= picture.top()) {
        lines.emplace_back(middle.left(), above, middle.width(), lineHeight);
    }
    // QRect's bottom() is inclusive, so +1 is the first free row below.
    const int below = hidden.bottom() + 1;
    if (below + lineHeight - 1 <= picture.bottom()) {
        lines.emplace_back(middle.left(), below, middle.width(), lineHeight);
    }
    // The padding keeps the text clear of the hidden part's edge, as it does the tile's.
    const int leftEnd = hidden.left() - CTileLayout::kNamePadding;
    if (leftEnd > middle.left()) {
        lines.emplace_back(middle.left(), middle.top(), leftEnd - middle.left(), lineHeight);
    }
    const int rightStart = hidden.right() + 1 + CTileLayout::kNamePadding;
    if (rightStart <= middle.right()) {
        lines.emplace_back(rightStart, middle.top(), middle.right() + 1 - rightStart, lineHeight);
    }
    return lines;
}

// A tile keeps room for a name while a line of at least half its width is free.
bool hasRoomForName(const QRect &picture, const QRect &covered, int lineHeight)
{
    const int half = (picture.width() - 2 * CTileLayout::kNamePadding) / 2;
    // The widest possible text makes textPlace span the whole middle line, so any overlap with the
    // covered part counts as blocking it.
    const std::vector<QRect> lines = freeLines(picture, covered, lineHeight, std::numeric_limits<int>::max());
    return std::any_of(lines.cbegin(), lines.cend(), [half](const QRect &line) { return line.width() >= half; });
}

bool isLargest(const Shape &shape)
{
    return shape.columns * shape.rows >= CTileLayout::kMostTiles;
}

} // namespace

CTileLayout::Grid CTileLayout::arrange(const QSize &window, int people, int unshown, const QRect &covered,
                                       int lineHeight)
{
    Grid grid;
    // All unshown people share one extra tile.
    const int wanted = std::max(0, people) + (unshown > 0 ? 1 : 0);
    if (wanted == 0 || window.isEmpty()) {
        return grid;
    }
    const QRect hidden = covered & QRect(QPoint(0, 0), window);
    Shape shape = shapeFor(wanted);
    std::vector<QRect> open;
    for (;;) {
        open.clear();
        for (int slot = 0; slot < shape.columns * shape.rows; ++slot) {
            const QRect picture = slotPicture(window, shape, slot);
            if (hidden.isEmpty() || hasRoomForName(picture, hidden, lineHeight)) {
                open.push_back(picture);
            }
        }
        if (int(open.size()) >= wanted || isLargest(shape)) {
            break;
        }
        // This grows to the next shape up: 3×2 (6 tiles) becomes shapeFor(7), which is 3×3.
        shape = shapeFor(shape.columns * shape.rows + 1);
    }
    if (open.empty()) {
        // Covered whole: nothing can be read, so nothing moves for it.
        return arrange(window, people, unshown, QRect(), lineHeight);
    }
    const int places = int(open.size());
    // When there are fewer places than wanted, one place is held back for the others' tile.
    // Example: 16 places and 20 people give 15 shown and others = 5.
    const int shown = wanted <= places ? std::max(0, people) : places - 1;
    for (int person = 0; person < shown; ++person) {
        grid.tiles.push_back(Tile{open[size_t(person)], person});
    }
    grid.others = std::max(0, unshown) + std::max(0, people) - shown;
    if (grid.others > 0) {
        // open[shown] always exists here: when everyone fits, others is above 0 only if unshown
        // adds one to wanted, so shown < places.
        grid.tiles.push_back(Tile{open[size_t(shown)], kOthers});
    }
    return grid;
}

QRect CTileLayout::nameLine(const QRect &picture, const QRect &covered, int lineHeight, int textWidth)
{
    const std::vector<QRect> lines = freeLines(picture, covered, lineHeight, textWidth);
    if (lines.empty()) {
        return QRect(picture.left() + kNamePadding, picture.center().y() - lineHeight / 2,
                     picture.width() - 2 * kNamePadding, lineHeight);
    }
    const QPoint middle = picture.center();
    const auto distance = [middle](const QRect &line) { return (line.center() - middle).manhattanLength(); };
    // The line that shows more of the text wins; on a tie, the line whose centre is nearer the
    // tile's centre wins.
    return *std::min_element(lines.cbegin(), lines.cend(), [&](const QRect &a, const QRect &b) {
        const int shownA = std::min(a.width(), textWidth);
        const int shownB = std::min(b.width(), textWidth);
        return shownA != shownB ? shownA > shownB : distance(a) < distance(b);
    });
}

QRect CTileLayout::textPlace(const QRect &line, int textWidth)
{
    // Width is clamped to 0..line width, so a negative textWidth gives an empty rectangle at the
    // line's middle.
    const int width = std::max(0, std::min(textWidth, line.width()));
    return QRect(line.x() + (line.width() - width) / 2, line.y(), width, line.height());
}

} // namespace sdk
} // namespace kd
