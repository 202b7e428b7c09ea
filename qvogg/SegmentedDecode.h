#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

namespace qvogg {

// Decodes one Ogg Vorbis stream in consecutive segments at once, one worker
// per segment, each with a decoder of its own over the same open file. A
// worker seeks to its segment's first frame (libvorbisfile's ov_pcm_seek is
// sample-exact: it primes the decoder with the packet before) and writes the
// segment's frames straight into their place in the caller's block.
//
// The result must be exactly what one front-to-back ov_read loop gives, or
// nothing: each worker but the last also decodes the first frames of the next
// segment, front to back, and they must equal what the next worker decoded
// after its seek; every segment must deliver exactly its planned count; the
// last one must then end. Anything else (a read or seek error, a hole, a
// second link, a count that differs) makes run() return false, and the caller
// decodes the file front to back instead, which then gives the codes and
// counts of that decode.
class SegmentedDecode {
public:
    // Frames a segment holds at least: below this a stream is decoded front
    // to back, since opening and seeking a decoder costs about as much as
    // decoding this many frames would save.
    static constexpr int64_t kMinSegmentFrames = 65536;
    // Frames of the next segment that a worker decodes as well, to compare:
    // two of the longest blocks a Vorbis stream can have, so that the first
    // block after the next worker's seek is covered wherever it lies.
    static constexpr int64_t kOverlapFrames = 8192;
    // Streams of more channels are decoded front to back (their overlap
    // would need more than a few hundred KiB per worker).
    static constexpr int kMaxChannels = 8;

    // whole: the decoder of the caller, open on file and not read yet; only
    // asked about the stream here (it stays ready for the front-to-back
    // decode). pcm: room bytes for the PCM. workers: how many may run.
    SegmentedDecode(FILE* file, OggVorbis_File& whole, uint8_t* pcm, int32_t room, int workers);
    SegmentedDecode(const SegmentedDecode&) = delete;
    SegmentedDecode& operator=(const SegmentedDecode&) = delete;

    // True when the stream qualifies (seekable, one logical stream, a known
    // length that fits room, at least two segments' worth for two workers)
    // and every segment was decoded as planned: pcm then holds bytes() bytes,
    // exactly those of a front-to-back decode. False otherwise; pcm may then
    // hold anything.
    [[nodiscard]] bool run();

    // The PCM bytes decoded by a successful run().
    int32_t bytes() const { return m_bytes; }

private:
    struct Segment;

    void decodeSegment(Segment& segment) const;

    FILE* m_file;
    OggVorbis_File& m_whole;
    uint8_t* m_pcm;
    int32_t m_room;
    int m_workers;
    int m_channels = 0;
    long m_rate = 0;
    int64_t m_frames = 0;
    int64_t m_fileLength = 0;
    int32_t m_bytes = 0;
};

}  // namespace qvogg
