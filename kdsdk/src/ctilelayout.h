#pragma once

#include <vector>

#include <QRect>
#include <QSize>

namespace kd {
namespace sdk {

// Where the remote video puts each person and each name: a grid of tiles,
// at most four by four, and in each tile one line for its name. A window of
// the client's may float over the picture (the call's self-view): no name
// goes under it, and a tile it leaves no line for takes nobody, so that
// every name drawn can be read.
class CTileLayout
{
public:
    CTileLayout() = delete;

    static constexpr int kMostColumns = 4;
    static constexpr int kMostTiles = kMostColumns * kMostColumns;
    // Between a tile and its neighbours, and between a name and the tile's
    // sides.
    static constexpr int kTileGap = 2;
    static constexpr int kNamePadding = 6;

    struct Tile
    {
        QRect picture;
        // The person's place among those with a picture; kOthers for the
        // tile that counts the others.
        int person = 0;
    };
    static constexpr int kOthers = -1;

    struct Grid
    {
        std::vector<Tile> tiles;
        // How many the others' tile counts (0: there is none).
        int others = 0;
    };

    // The tiles of people with a picture and of unshown others (who share
    // one last tile) in a window of that size; covered is the part of the
    // window hidden under the client's window (empty: none), lineHeight
    // the height of a name's line. A tile the covered part leaves no line
    // for is left empty and the grid grows; when even the largest grid has
    // too few tiles, the others' tile counts those who do not fit.
    static Grid arrange(const QSize &window, int people, int unshown, const QRect &covered, int lineHeight);

    // The line of the tile where a name textWidth wide goes: across its
    // middle, or where the covered part leaves the most of it (the nearest
    // to the middle of those that show it whole).
    static QRect nameLine(const QRect &picture, const QRect &covered, int lineHeight, int textWidth);
    // Where a text that wide is drawn on a line: in its middle, cut to it.
    static QRect textPlace(const QRect &line, int textWidth);
};

} // namespace sdk
} // namespace kd
