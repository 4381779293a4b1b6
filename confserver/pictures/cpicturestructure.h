#pragma once

#include <QByteArray>
#include <QPair>
#include <QSize>
#include <QVector>

namespace confserver {

// What an uploaded picture's own layout tells before any of it is decoded:
// its kind, its size and what its decode costs. A decoder believes what it
// reads: a few kilobytes of PNG text chunks inflate to gigabytes, as do a
// few megabytes of image data that go on after the last row, and a JPEG of
// thousands of progressive scans is decoded over the whole picture once for
// every scan. All are read here from the chunks and markers (and a PNG's
// image data inflated into nothing kept), so that the decoder is only handed
// pictures whose work and memory are known.
class CPictureStructure
{
public:
    enum class Verdict {
        Picture,     // to be decoded, within the bounds below
        NotAPicture, // neither PNG nor JPEG, or one whose layout is broken
        TooLarge,    // wider or taller than kMaxSide
        TooComplex,  // more chunks, segments or scans than any picture needs
    };

    // Pictures larger than this on either side are refused unread: a small
    // file can describe a huge picture, and decoding it costs the memory of
    // the picture, not of the file.
    static constexpr int kMaxSide = 4096;
    // A PNG's chunks, its image data in pieces included (encoders write it
    // in pieces of 8 KiB, some a piece a row).
    static constexpr int kMaxPngChunks = 16384;
    // A JPEG's marker segments, and of them its scans: encoders write one,
    // or about ten for a progressive picture.
    static constexpr int kMaxJpegSegments = 1024;
    static constexpr int kMaxJpegScans = 64;
    // The 8 x 8 blocks a JPEG's scans decode together, each scan those of
    // the components it codes: every block of a colour picture of the
    // largest size 16 times. A progressive encoder visits each block 5 to
    // 12 times; each visit costs about the same, whatever the scan codes,
    // so a picture of 64 scans over all of the largest size takes seconds.
    static constexpr qint64 kMaxJpegBlocks = 16LL * 3 * (kMaxSide / 8) * (kMaxSide / 8);

    explicit CPictureStructure(const QByteArray &data);

    Verdict verdict() const { return m_verdict; }
    // "png" or "jpeg" for bytes that begin as those do, whatever an upload
    // says it is; empty for anything else.
    const QByteArray &kind() const { return m_kind; }
    // Known once the header is read: with Picture and TooLarge.
    QSize size() const { return m_size; }
    // The memory, in bytes, that decoding the picture takes at most, with
    // the copies it is written anew from.
    qint64 decodeBytes() const;
    // What the decoder is to read, with Picture: a PNG of only the chunks
    // that draw it (no texts, compressed profiles or chunks unknown to it),
    // ending with its end chunk; a JPEG as it came.
    const QByteArray &decodable() const { return m_decodable; }
    // With Picture: whether a PNG's image data ends with its rows, told by
    // inflating it, as the decoder would, into nothing kept, up to the
    // rows' bytes and one more: Picture when it does (or ends short, which
    // the decoder refuses), TooComplex when more comes after the last row,
    // NotAPicture when it does not inflate. It takes the time of inflating
    // the rows, which are at most 128 MiB, and no memory of theirs: a
    // decode's work, to be done in its turn. Picture for a JPEG.
    Verdict imageDataVerdict() const;

private:
    void readPng(const QByteArray &data);
    bool readPngHeader(const char *header);
    void readJpeg(const QByteArray &data);

    Verdict m_verdict = Verdict::NotAPicture;
    QByteArray m_kind;
    QSize m_size;
    // Of the decoded picture, and of the coefficients a JPEG of several
    // scans holds for the whole picture until its last scan.
    int m_pixelBytes = 4;
    int m_coefficientBytes = 0;
    QByteArray m_decodable;
    // A PNG's rows as the decoder inflates them: a filter byte and the
    // pixels' bytes each, of every pass of an interlaced picture.
    qint64 m_pngRowBytes = 0;
    // Where its image data lies in m_decodable, in the order of its chunks.
    QVector<QPair<int, int>> m_pngData;
};

} // namespace confserver
