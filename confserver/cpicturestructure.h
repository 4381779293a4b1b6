#pragma once

#include <QByteArray>
#include <QSize>

namespace confserver {

// What an uploaded picture's own layout tells before any of it is decoded:
// its kind, its size and what its decode costs. A decoder believes what it
// reads: a few kilobytes of PNG text chunks inflate to gigabytes, and a JPEG
// of thousands of progressive scans is decoded over the whole picture once
// for every scan. Both are read here from the chunks and markers alone, so
// that the decoder is only handed pictures whose work and memory are known.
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

private:
    void readPng(const QByteArray &data);
    void readJpeg(const QByteArray &data);

    Verdict m_verdict = Verdict::NotAPicture;
    QByteArray m_kind;
    QSize m_size;
    // Of the decoded picture, and of the coefficients a JPEG of several
    // scans holds for the whole picture until its last scan.
    int m_pixelBytes = 4;
    int m_coefficientBytes = 0;
    QByteArray m_decodable;
};

} // namespace confserver
