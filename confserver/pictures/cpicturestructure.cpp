#include "pictures/cpicturestructure.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <QtEndian>

#include <zlib.h>

namespace confserver {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray kJpegStart("\xff\xd8\xff", 3);

// A chunk's length, type and checksum around its data.
constexpr int kPngChunkFrame = 12;
constexpr int kPngHeaderLength = 13;

// Chunks a picture needs beyond the critical ones: transparency, gamma,
// colours, significant bits, background and pixel size, each a few bytes
// and none of them compressed.
bool isKeptAncillary(const QByteArray &type)
{
    static const QByteArray kKept[] = {"tRNS", "gAMA", "cHRM", "sRGB", "sBIT", "bKGD", "pHYs"};
    for (const QByteArray &kept : kKept) {
        if (type == kept) {
            return true;
        }
    }
    return false;
}

// The samples of a pixel of a colour type at a bit depth; 0 for a
// combination that the format does not have.
int pngChannels(int colourType, int bitDepth)
{
    const bool eightOrSixteen = bitDepth == 8 || bitDepth == 16;
    switch (colourType) {
    case 0: // grey
        return eightOrSixteen || bitDepth == 1 || bitDepth == 2 || bitDepth == 4 ? 1 : 0;
    case 2: // red, green, blue
        return eightOrSixteen ? 3 : 0;
    case 3: // a palette's index
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ? 1 : 0;
    case 4: // grey and alpha
        return eightOrSixteen ? 2 : 0;
    case 6: // red, green, blue and alpha
        return eightOrSixteen ? 4 : 0;
    default:
        return 0;
    }
}

bool isChunkType(const QByteArray &type)
{
    for (const char letter : type) {
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
            return false;
        }
    }
    return true;
}

// The pixels of a pass of a picture: those from a column and row on, at
// steps; an interlaced picture has seven passes.
struct PngPass
{
    int column;
    int row;
    int columnStep;
    int rowStep;
};
constexpr PngPass kWholePicture{0, 0, 1, 1};
constexpr PngPass kInterlacePasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// A lower-case first letter marks a chunk a decoder may do without.
bool isCritical(const QByteArray &type)
{
    return type.at(0) >= 'A' && type.at(0) <= 'Z';
}

quint32 bigEndian32(const char *bytes)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes));
}

int bigEndian16(const uchar *bytes)
{
    return (bytes[0] << 8) | bytes[1];
}

// Frame markers: baseline, extended and progressive Huffman coding, which
// the decoder reads; the others (lossless, hierarchical, arithmetic) no
// camera or program writes for a picture like these.
bool isFrame(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool isReadFrame(uchar marker)
{
    return marker == 0xc0 || marker == 0xc1 || marker == 0xc2;
}

// Markers without a length: the restart markers and TEM.
bool standsAlone(uchar marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// The position of the marker that ends a scan's coded data, which holds
// 0xff only before a zero (a coded 0xff) or a restart marker.
int endOfScan(const uchar *bytes, int size, int position)
{
    while (position < size - 1) {
        const void *found = std::memchr(bytes + position, 0xff, size_t(size - 1 - position));
        if (!found) {
            return size;
        }
        position = int(static_cast<const uchar *>(found) - bytes);
        const uchar next = bytes[position + 1];
        if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
            position += 2;
        } else if (next == 0xff) {
            ++position; // fill before the marker
        } else {
            return position;
        }
    }
    return size;
}

// The blocks of each component of a frame, from its component entries
// (identifier, sampling factors, table), in whole units of a scan of them
// all; empty when a sampling factor is out of range.
QVector<QPair<int, qint64>> jpegComponentBlocks(const uchar *entries, int components, QSize size)
{
    int widest = 1;
    int tallest = 1;
    for (int component = 0; component < components; ++component) {
        const int horizontal = entries[3 * component + 1] >> 4;
        const int vertical = entries[3 * component + 1] & 0x0f;
        if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4) {
            return {};
        }
        widest = qMax(widest, horizontal);
        tallest = qMax(tallest, vertical);
    }
    const qint64 unitsAcross = (size.width() + 8 * widest - 1) / (8 * widest);
    const qint64 unitsDown = (size.height() + 8 * tallest - 1) / (8 * tallest);
    QVector<QPair<int, qint64>> blocks;
    for (int component = 0; component < components; ++component) {
        const int horizontal = entries[3 * component + 1] >> 4;
        const int vertical = entries[3 * component + 1] & 0x0f;
        blocks.append({entries[3 * component], unitsAcross * horizontal * unitsDown * vertical});
    }
    return blocks;
}

// The blocks a scan decodes: those of each component it names; 0 for a
// scan header of the wrong length or one that names no component of the
// frame.
qint64 jpegScanBlocks(const uchar *header, int length, const QVector<QPair<int, qint64>> &componentBlocks)
{
    const int named = length > 0 ? header[0] : 0;
    if (named < 1 || named > 4 || length != 4 + 2 * named) {
        return 0;
    }
    qint64 blocks = 0;
    for (int entry = 0; entry < named; ++entry) {
        const auto component =
            std::find_if(componentBlocks.begin(), componentBlocks.end(),
                         [&](const QPair<int, qint64> &of) { return of.first == header[1 + 2 * entry]; });
        if (component == componentBlocks.end()) {
            return 0;
        }
        blocks += component->second;
    }
    return blocks;
}

} // namespace

CPictureStructure::CPictureStructure(const QByteArray &data)
{
    if (data.startsWith(kPngSignature)) {
        m_kind = "png";
        readPng(data);
    } else if (data.startsWith(kJpegStart)) {
        m_kind = "jpeg";
        readJpeg(data);
    }
}

qint64 CPictureStructure::decodeBytes() const
{
    // The decoded picture, the coefficients while it is decoded, and twice
    // its size again while it is cut, converted and written anew.
    return qint64(m_size.width()) * m_size.height() * (3 * m_pixelBytes + m_coefficientBytes);
}

void CPictureStructure::readPng(const QByteArray &data)
{
    QByteArray kept = kPngSignature;
    int position = kPngSignature.size();
    // Image data comes in consecutive chunks, one stream over them all.
    bool dataBegun = false;
    bool dataEnded = false;
    for (int chunks = 1;; ++chunks) {
        if (data.size() - position < kPngChunkFrame) {
            return; // no end chunk
        }
        const char *chunk = data.constData() + position;
        const quint32 length = bigEndian32(chunk);
        const QByteArray type(chunk + 4, 4);
        if (length > quint32(data.size() - position - kPngChunkFrame) || !isChunkType(type)) {
            return;
        }
        if (chunks > kMaxPngChunks) {
            m_verdict = Verdict::TooComplex;
            return;
        }
        const bool header = type == "IHDR";
        if (header != (chunks == 1)) {
            return; // the header comes first, and once
        }
        if (header && (length != kPngHeaderLength || !readPngHeader(chunk + 8))) {
            return; // TooLarge, when it says so
        }
        const bool imageData = type == "IDAT";
        if (imageData && dataEnded) {
            return;
        }
        dataEnded = dataBegun && !imageData;
        dataBegun = dataBegun || imageData;
        const int whole = kPngChunkFrame + int(length);
        if (imageData) {
            m_pngData.append({kept.size() + 8, int(length)});
        }
        if (isCritical(type) || isKeptAncillary(type)) {
            kept.append(chunk, whole);
        }
        position += whole;
        if (type == "IEND") {
            break;
        }
    }
    m_decodable = kept;
    m_verdict = Verdict::Picture;
}

bool CPictureStructure::readPngHeader(const char *header)
{
    const quint32 width = bigEndian32(header);
    const quint32 height = bigEndian32(header + 4);
    if (width == 0 || height == 0) {
        return false;
    }
    if (width > quint32(kMaxSide) || height > quint32(kMaxSide)) {
        m_size = QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX)));
        m_verdict = Verdict::TooLarge;
        return false;
    }
    m_size = QSize(int(width), int(height));
    const int bitDepth = header[8];
    const int channels = pngChannels(header[9], bitDepth);
    const int interlace = header[12];
    if (channels == 0 || (interlace != 0 && interlace != 1)) {
        return false;
    }
    m_pixelBytes = bitDepth == 16 ? 8 : 4;
    const int pixelBits = channels * bitDepth;
    const PngPass *passes = interlace ? kInterlacePasses : &kWholePicture;
    for (int pass = 0; pass < (interlace ? 7 : 1); ++pass) {
        const PngPass &at = passes[pass];
        const qint64 columns = (qint64(width) - at.column + at.columnStep - 1) / at.columnStep;
        const qint64 rows = (qint64(height) - at.row + at.rowStep - 1) / at.rowStep;
        if (columns > 0 && rows > 0) {
            m_pngRowBytes += rows * (1 + (columns * pixelBits + 7) / 8);
        }
    }
    return true;
}

CPictureStructure::Verdict CPictureStructure::imageDataVerdict() const
{
    if (m_verdict != Verdict::Picture || m_kind != "png") {
        return m_verdict;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return Verdict::NotAPicture;
    }
    // What comes out is thrown away; it is only counted.
    QByteArray scratch(64 * 1024, Qt::Uninitialized);
    int result = Z_OK;
    for (const QPair<int, int> &piece : m_pngData) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_decodable.constData() + piece.first));
        stream.avail_in = uInt(piece.second);
        while (stream.avail_in > 0 && result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef *>(scratch.data());
            stream.avail_out = uInt(qMin<qint64>(scratch.size(), m_pngRowBytes + 1 - qint64(stream.total_out)));
            result = inflate(&stream, Z_NO_FLUSH);
            if (qint64(stream.total_out) > m_pngRowBytes) {
                inflateEnd(&stream);
                return Verdict::TooComplex;
            }
        }
    }
    inflateEnd(&stream);
    // A stream cut short leaves rows the decoder finds missing.
    return result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR ? Verdict::Picture : Verdict::NotAPicture;
}

void CPictureStructure::readJpeg(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    bool framed = false;
    int segments = 0;
    int scans = 0;
    int components = 0;
    // Of each of the frame's components: its identifier and the 8 x 8
    // blocks it has, counted in whole units of the interleaved scans.
    QVector<QPair<int, qint64>> componentBlocks;
    qint64 blocksDecoded = 0;
    int position = 2;
    while (position < size) {
        // Bytes between segments are skipped, as the decoder skips them.
        const void *found = std::memchr(bytes + position, 0xff, size_t(size - position));
        if (!found) {
            break;
        }
        position = int(static_cast<const uchar *>(found) - bytes);
        while (position < size && bytes[position] == 0xff) {
            ++position;
        }
        if (position >= size) {
            break;
        }
        const uchar marker = bytes[position++];
        if (marker == 0xd9) {
            break; // end of the picture
        }
        if (standsAlone(marker)) {
            continue;
        }
        if (marker == 0x00 || marker == 0xd8 || size - position < 2) {
            return;
        }
        const int length = bigEndian16(bytes + position);
        if (length < 2 || length > size - position) {
            break; // cut short: the decoder ends the picture here
        }
        if (++segments > kMaxJpegSegments) {
            m_verdict = Verdict::TooComplex;
            return;
        }
        const uchar *segment = bytes + position + 2;
        if (isFrame(marker)) {
            // One frame of a kind the decoder reads, of 1 to 4 components.
            if (framed || !isReadFrame(marker) || length < 8) {
                return;
            }
            const int height = bigEndian16(segment + 1);
            const int width = bigEndian16(segment + 3);
            components = segment[5];
            if (width == 0 || height == 0 || components < 1 || components > 4 || length < 8 + 3 * components) {
                return;
            }
            m_size = QSize(width, height);
            if (width > kMaxSide || height > kMaxSide) {
                m_verdict = Verdict::TooLarge;
                return;
            }
            componentBlocks = jpegComponentBlocks(segment + 6, components, m_size);
            if (componentBlocks.isEmpty()) {
                return;
            }
            framed = true;
        }
        if (marker == 0xda) {
            if (!framed) {
                return;
            }
            if (++scans > kMaxJpegScans) {
                m_verdict = Verdict::TooComplex;
                return;
            }
            const qint64 blocks = jpegScanBlocks(segment, length - 2, componentBlocks);
            if (blocks == 0) {
                return;
            }
            blocksDecoded += blocks;
            if (blocksDecoded > kMaxJpegBlocks) {
                m_verdict = Verdict::TooComplex;
                return;
            }
        }
        position += length;
        if (marker == 0xda) {
            position = endOfScan(bytes, size, position);
        }
    }
    if (!framed || scans == 0) {
        return;
    }
    // A frame of several scans is decoded into coefficients of the whole
    // picture (two bytes each) before any row comes out.
    m_coefficientBytes = scans > 1 ? 2 * components : 0;
    m_decodable = data;
    m_verdict = Verdict::Picture;
}

} // namespace confserver
