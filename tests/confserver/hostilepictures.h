#pragma once

// Pictures that cost a decoder far more than their bytes suggest, built
// small: PNGs of many compressed text chunks, JPEGs of many scans.

#include <QByteArray>
#include <QtEndian>

namespace kdtest {

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return chunk + crc;
}

inline QByteArray pngHeaderChunk(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // colour type: RGB
    return pngChunk("IHDR", header);
}

// A few dozen bytes that announce a picture of width x height: what a
// reader believes before it decodes anything.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngHeaderChunk(width, height) + pngChunk("IEND", QByteArray());
}

// A grey 16 x 16 PNG whose header is followed by `chunks` chunks of the
// given type and data.
inline QByteArray pngWithChunks(int chunks, const QByteArray &type, const QByteArray &data)
{
    QByteArray rows;
    for (int row = 0; row < 16; ++row) {
        rows += QByteArray(1, '\0') + QByteArray(16 * 3, '\x80'); // no filter, then the pixels
    }
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngHeaderChunk(16, 16);
    const QByteArray extra = pngChunk(type, data);
    png.reserve(png.size() + chunks * extra.size() + 512);
    for (int i = 0; i < chunks; ++i) {
        png += extra;
    }
    // qCompress puts the length before a zlib stream.
    return png + pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", QByteArray());
}

// A PNG of `chunks` compressed texts, each of which inflates to `bytes`.
inline QByteArray pngWithTexts(int chunks, int bytes)
{
    return pngWithChunks(chunks, "zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(bytes, 'a'), 9).mid(4));
}

// A grey 8 x 8 progressive JPEG of `scans` scans, each of which decodes
// the picture's one block anew.
inline QByteArray jpegOfScans(int scans)
{
    QByteArray jpeg("\xff\xd8", 2);
    // Quantisation table 0, all ones.
    jpeg += QByteArray("\xff\xdb\x00\x43\x00", 5) + QByteArray(64, '\x01');
    // Progressive frame: 8 bits, 8 x 8, one component (1, no subsampling, table 0).
    jpeg += QByteArray("\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    // DC table 0 with one code, "0", for a difference of nothing.
    jpeg += QByteArray("\xff\xc4\x00\x14\x00\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    for (int i = 0; i < scans; ++i) {
        // The first DC scan of component 1, every time; its one bit padded with ones.
        jpeg += QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00\x7f", 11);
    }
    return jpeg + QByteArray("\xff\xd9", 2);
}

} // namespace kdtest
