#include "cpicturestructure.h"

#include <climits>
#include <cstring>

#include <QtEndian>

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

bool isChunkType(const QByteArray &type)
{
    for (const char letter : type) {
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
            return false;
        }
    }
    return true;
}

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
        if (header) {
            if (length != kPngHeaderLength) {
                return;
            }
            const quint32 width = bigEndian32(chunk + 8);
            const quint32 height = bigEndian32(chunk + 12);
            if (width == 0 || height == 0) {
                return;
            }
            if (width > quint32(kMaxSide) || height > quint32(kMaxSide)) {
                m_size = QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX)));
                m_verdict = Verdict::TooLarge;
                return;
            }
            m_size = QSize(int(width), int(height));
            const int bitDepth = chunk[16];
            m_pixelBytes = bitDepth == 16 ? 8 : 4;
        }
        const int whole = kPngChunkFrame + int(length);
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

void CPictureStructure::readJpeg(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    bool framed = false;
    int segments = 0;
    int scans = 0;
    int components = 0;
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
            framed = true;
        }
        position += length;
        if (marker == 0xda) {
            if (!framed) {
                return;
            }
            if (++scans > kMaxJpegScans) {
                m_verdict = Verdict::TooComplex;
                return;
            }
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
