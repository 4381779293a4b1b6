#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "pictures/cpicturestructure.h"

namespace confserver {

class CDecodeTurns;

// The pictures the server takes and hands out: avatars as JPEG, and
// uploads decoded and written anew. Uploads are read only as PNG or JPEG,
// told apart by their first bytes: other formats' readers take documents
// (an SVG draws text with fonts a server has none of, and shows files it
// names from the server's disk), and a reader picked by guessing would take
// them too.
class CAvatarImage
{
public:
    CAvatarImage() = delete;

    // A 96x96 picture of a head and shoulders on a background of the given
    // colour (#rrggbb), or of a colour picked from the user id.
    static QByteArray jpeg(int userId, const QString &colour);
    static constexpr int kMaxSide = CPictureStructure::kMaxSide;
    // An uploaded avatar is kept at most this large: the picture the
    // client's avatar editor sends at its largest display scale, and more
    // than it draws anywhere, so that one upload does not cost every viewer.
    static constexpr int kAvatarSide = 400;

    using Decoded = CPictureStructure::Verdict;
    // How an upload is kept: cut to a square, at most kAvatarSide, and
    // stored as JPEG (an avatar), or in its own kind and size, eight bits a
    // sample (a whiteboard's background).
    enum class Kept { Avatar, OwnKind };
    // Decodes an uploaded picture, once its layout shows that the work is
    // bounded, in a turn of its owner's (decodeTurns()), and writes it anew.
    // *kept, and *kind ("png" or "jpeg") when given, are set only for Picture.
    static Decoded keep(const QByteArray &data, int owner, Kept how, QByteArray *kept, QByteArray *kind = nullptr);
    // The turns every decode of the process takes: 4 at once within 256 MiB,
    // of which 32 MiB are left for smaller pictures beside the largest.
    static CDecodeTurns &decodeTurns();
    // An uploaded picture, cut to a square, at most kAvatarSide, and stored
    // as JPEG.
    static QByteArray jpeg(const QImage &image);
    // A decoded picture written anew, in "png" or "jpeg".
    static QByteArray encoded(const QImage &image, const QByteArray &kind);
};

} // namespace confserver
