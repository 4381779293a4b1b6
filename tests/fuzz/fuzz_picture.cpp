// The pictures the local server takes from outside, avatars and whiteboard
// backgrounds: decoded as their routes decode them, and written anew as
// the server keeps them.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

#include "cavatarimage.h"

using confserver::CAvatarImage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QImage image;
    QByteArray kind;
    if (CAvatarImage::decode(bytes, &image, &kind) != CAvatarImage::Decoded::Picture) {
        return 0;
    }
    CAvatarImage::jpeg(image);
    CAvatarImage::encoded(image, kind);
    return 0;
}
