#pragma once

// Pictures that cost a decoder far more than their bytes suggest, built
// small: PNGs of many compressed text chunks or of image data that goes on
// after the last row, JPEGs of many scans.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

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

// A grey side x side progressive JPEG (side a multiple of 8) of `scans`
// scans, each of which decodes every block of the picture anew.
inline QByteArray jpegOfScans(int scans, int side = 8)
{
    QByteArray jpeg("\xff\xd8", 2);
    // Quantisation table 0, all ones.
    jpeg += QByteArray("\xff\xdb\x00\x43\x00", 5) + QByteArray(64, '\x01');
    // Progressive frame: 8 bits, side x side, one component (1, no subsampling, table 0).
    QByteArray sides(4, '\0');
    qToBigEndian(quint16(side), sides.data());
    qToBigEndian(quint16(side), sides.data() + 2);
    jpeg += QByteArray("\xff\xc2\x00\x0b\x08", 5) + sides + QByteArray("\x01\x01\x11\x00", 4);
    // DC table 0 with one code, "0", for a difference of nothing.
    jpeg += QByteArray("\xff\xc4\x00\x14\x00\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    // A bit of nothing for each block, padded with ones.
    const int blocks = (side / 8) * (side / 8);
    QByteArray coded(blocks / 8, '\0');
    if (blocks % 8) {
        coded += char(0xff >> (blocks % 8));
    }
    for (int i = 0; i < scans; ++i) {
        // The first DC scan of component 1, every time.
        jpeg += QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10) + coded;
    }
    return jpeg + QByteArray("\xff\xd9", 2);
}

// Deflated without a final block, so that more may follow; with the zlib
// header when `header`.
inline QByteArray deflatedPiece(const QByteArray &data, bool header)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, header ? 15 : -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_SYNC_FLUSH);
    out.resize(out.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// A grey side x side PNG, interlaced or not, whose image data goes on
// after its rows with `zeros` bytes of nothing (fewer than a mebibyte, or
// whole mebibytes: each in a kilobyte), which a decoder inflates in full
// though no row needs them.
inline QByteArray pngWithZerosPastRows(int side, qint64 zeros, bool interlace = false)
{
    QByteArray rows;
    if (interlace) {
        // Each pass of a picture at least 8 x 8: its rows, a filter byte and
        // a byte a pixel each.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &pass : passes) {
            const int columns = (side - pass[0] + pass[2] - 1) / pass[2];
            for (int row = pass[1]; row < side; row += pass[3]) {
                rows += QByteArray(1, '\0') + QByteArray(columns, '\x80');
            }
        }
    } else {
        for (int row = 0; row < side; ++row) {
            rows += QByteArray(1, '\0') + QByteArray(side, '\x80');
        }
    }
    QByteArray stream = deflatedPiece(rows, true);
    uLong checksum = adler32(1, reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
    const qint64 mebibyte = 1024 * 1024;
    const QByteArray zeroMebibyte(int(qMin(zeros, mebibyte)), '\0');
    const QByteArray piece = deflatedPiece(zeroMebibyte, false);
    const uLong pieceChecksum =
        adler32(1, reinterpret_cast<const Bytef *>(zeroMebibyte.constData()), uInt(zeroMebibyte.size()));
    for (qint64 left = zeros; left >= zeroMebibyte.size() && left > 0; left -= zeroMebibyte.size()) {
        stream += piece;
        checksum = adler32_combine(checksum, pieceChecksum, zeroMebibyte.size());
    }
    // An empty last block, then the checksum of all that came out.
    stream += QByteArray("\x03\x00", 2);
    QByteArray trailer(4, '\0');
    qToBigEndian(quint32(checksum), trailer.data());
    QByteArray header(13, '\0');
    qToBigEndian(quint32(side), header.data());
    qToBigEndian(quint32(side), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // colour type: grey
    header[12] = interlace ? 1 : 0;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream + trailer) +
           pngChunk("IEND", QByteArray());
}

} // namespace kdtest
