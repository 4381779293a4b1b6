// The pictures the local server takes from outside, avatars and whiteboard
// backgrounds: read, decoded and written anew as the server keeps them.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "pictures/cavatarimage.h"

using confserver::CAvatarImage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray kept;
    QByteArray kind;
    if (CAvatarImage::keep(bytes, 1, CAvatarImage::Kept::OwnKind, &kept, &kind) != CAvatarImage::Decoded::Picture) {
        return 0;
    }
    CAvatarImage::keep(bytes, 1, CAvatarImage::Kept::Avatar, &kept);
    return 0;
}
