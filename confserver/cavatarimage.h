#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace confserver {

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
    // Pictures larger than this on either side are refused unread: a small
    // file can describe a huge picture, and decoding it costs the memory
    // of the picture, not of the file.
    static constexpr int kMaxSide = 4096;

    enum class Decoded { Picture, NotAPicture, TooLarge };
    // Decodes an uploaded picture; *image, and *kind ("png" or "jpeg") when
    // given, are set only for Picture.
    static Decoded decode(const QByteArray &data, QImage *image, QByteArray *kind = nullptr);
    // An uploaded picture, cut to a square and stored as JPEG.
    static QByteArray jpeg(const QImage &image);
    // A decoded picture written anew, in "png" or "jpeg".
    static QByteArray encoded(const QImage &image, const QByteArray &kind);
};

} // namespace confserver
