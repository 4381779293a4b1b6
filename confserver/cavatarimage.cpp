#include "cavatarimage.h"

#include <mutex>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>

namespace confserver {

namespace {

constexpr int kSide = 96;

// "png" or "jpeg" for bytes that begin as those do, whatever an upload says
// it is; empty for anything else.
QByteArray kindOf(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        return "png";
    }
    return data.startsWith("\xff\xd8\xff") ? "jpeg" : QByteArray();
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

CAvatarImage::Decoded CAvatarImage::decode(const QByteArray &data, QImage *image, QByteArray *kind)
{
    const QByteArray detected = kindOf(data);
    if (detected.isEmpty()) {
        return Decoded::NotAPicture;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, detected);
    // Only the reader of the format named: none other may look at the bytes.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid()) {
        return Decoded::NotAPicture;
    }
    if (size.width() > kMaxSide || size.height() > kMaxSide) {
        return Decoded::TooLarge;
    }
    // A picture of the largest size takes 64 MiB while it is decoded: one
    // at a time, whoever many upload at once.
    static std::mutex decoding;
    std::unique_lock<std::mutex> lock(decoding);
    QImage decoded = reader.read();
    lock.unlock();
    if (decoded.isNull()) {
        return Decoded::NotAPicture;
    }
    *image = std::move(decoded);
    if (kind) {
        *kind = detected;
    }
    return Decoded::Picture;
}

QByteArray CAvatarImage::jpeg(const QImage &image)
{
    const int side = qMin(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return encoded(square.convertToFormat(QImage::Format_RGB32), "jpeg");
}

QByteArray CAvatarImage::encoded(const QImage &image, const QByteArray &kind)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (kind == "png") {
        image.save(&buffer, "PNG");
    } else {
        image.save(&buffer, "JPG", 90);
    }
    return data;
}

} // namespace confserver
