#include "pictures/cavatarimage.h"

#include <cstdint>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>

#include "pictures/cdecodeturns.h"

namespace confserver {

namespace {

constexpr int kSide = 96;
// Decodes at once, and the memory they may take together: a picture of the
// largest size counts for 192 MiB or more (CPictureStructure::decodeBytes()),
// so that one of them decodes at a time, beside smaller ones.
constexpr int kDecodesAtOnce = 4;
constexpr int64_t kDecodeMemory = 256 * 1024 * 1024;
// Of that memory, what no decode may take, so that pictures of up to about
// 1600 x 1600 (avatars as the client sends them, screenshots) go beside one
// of the largest instead of waiting seconds for it.
constexpr int64_t kSmallDecodeMemory = 32 * 1024 * 1024;
// Written with the fastest compression: the default takes five times as
// long for an eighth fewer bytes, and a picture of the largest size is
// written while other decodes wait.
constexpr int kPngQuality = 80;

// A picture of sixteen bits a sample as one of eight: it is shown in eight,
// and written in half the time.
QImage eightBitsDeep(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale16) {
        return image.convertToFormat(QImage::Format_Grayscale8);
    }
    if (image.depth() > 32) {
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    return image;
}

} // namespace

QByteArray CAvatarImage::jpeg(int userId, const QString &colour)
{
    QColor background(colour);
    if (!background.isValid()) {
        background = QColor::fromHsv((userId * 47) % 360, 120, 200);
    }
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background.lighter(160));
    painter.drawEllipse(QRectF(kSide * 0.3, kSide * 0.15, kSide * 0.4, kSide * 0.4));
    painter.drawEllipse(QRectF(kSide * 0.12, kSide * 0.6, kSide * 0.76, kSide * 0.7));
    painter.end();
    return encoded(image, "jpeg");
}

CAvatarImage::Decoded CAvatarImage::keep(const QByteArray &data, int owner, Kept how, QByteArray *kept,
                                         QByteArray *kind)
{
    const CPictureStructure structure(data);
    if (structure.verdict() != Decoded::Picture) {
        return structure.verdict();
    }
    // Held until the picture is written anew: the decoded one lives till then.
    const CDecodeTurns::CTurn turn = decodeTurns().take(owner, structure.decodeBytes());
    const Decoded imageData = structure.imageDataVerdict();
    if (imageData != Decoded::Picture) {
        return imageData;
    }
    QBuffer buffer;
    buffer.setData(structure.decodable());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, structure.kind());
    // Only the reader of the format named: none other may look at the bytes.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    // The memory was counted for the size the layout told.
    if (image.isNull() || image.size() != structure.size()) {
        return Decoded::NotAPicture;
    }
    *kept = how == Kept::Avatar ? jpeg(image) : encoded(eightBitsDeep(image), structure.kind());
    if (kind) {
        *kind = structure.kind();
    }
    return Decoded::Picture;
}

CDecodeTurns &CAvatarImage::decodeTurns()
{
    static CDecodeTurns turns(kDecodeMemory, kDecodesAtOnce, kSmallDecodeMemory);
    return turns;
}

QByteArray CAvatarImage::jpeg(const QImage &image)
{
    const int side = qMin(image.width(), image.height());
    // Scaled in eight bits: smoothing sixteen is many times slower.
    QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
                        .convertToFormat(QImage::Format_RGB32);
    if (side > kAvatarSide) {
        square = square.scaled(kAvatarSide, kAvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return encoded(square, "jpeg");
}

QByteArray CAvatarImage::encoded(const QImage &image, const QByteArray &kind)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (kind == "png") {
        image.save(&buffer, "PNG", kPngQuality);
    } else {
        image.save(&buffer, "JPG", 90);
    }
    return data;
}

} // namespace confserver
