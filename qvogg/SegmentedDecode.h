// SPDX-License-Identifier: MIT
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qvogg {

// Decodes one Ogg Vorbis stream in consecutive segments at once on several
// workers, each with a decoder of its own over the same open file. A worker
// seeks to a segment's first frame (libvorbisfile's ov_pcm_seek is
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
    // Told of the PCM while the workers decode it, so that it can be put to
    // use (written out) before the last segments are done. What it is told
    // is only right once run() has returned true.
    class Listener {
    public:
        // Before any worker starts: a successful run() gives bytes bytes.
        // True when the listener only reads the PCM it is told of: it is
        // then told of each segment as soon as that is decoded, in any order
        // and from several workers at once, before the segment is compared
        // with its neighbours. False: told as decoded() below says.
        virtual bool planned(int64_t bytes) = 0;
        // The size bytes at data, PCM bytes [offset, offset + size), are
        // decoded and agree with the bytes before them, of which the listener
        // was told before; it may change them all. Called one at a time, in
        // increasing order, from the workers.
        virtual void decoded(const uint8_t* data, int64_t size, int64_t offset) = 0;
        // After planned(): run() returns false, and what was told is void.
        virtual void abandoned() = 0;

    protected:
        ~Listener() = default;
    };

    // Frames a segment holds at least; a stream of fewer than two segments
    // is decoded front to back. Measured on 44.1 kHz stereo: a seek costs
    // about a fifteenth of decoding this many frames, opening a decoder a
    // tenth, and starting a thread far less.
    static constexpr int64_t kMinSegmentFrames = 65536;
    // The workers take segments in turn as they finish, each segment 1 / (2 x
    // workers) of the frames not yet handed out: the first are long, the
    // last short, so that a worker slowed down by other work on its core
    // holds up the rest little.
    static constexpr int64_t kShareOfWhatIsLeft = 2;
    // What the overlaps may take per worker; it bounds the segment count.
    static constexpr int64_t kOverlapBytesPerWorker = 256 * 1024;
    // Frames of the next segment that a worker decodes as well, to compare:
    // the stream's long block size within these bounds.
    static constexpr int64_t kMinOverlapFrames = 2048;
    static constexpr int64_t kMaxOverlapFrames = 8192;
    // Streams of more channels are decoded front to back (their overlaps
    // would take more than a few hundred KiB).
    static constexpr int kMaxChannels = 8;
    // Frames a worker decodes at a time when there is no pcm: what it tells
    // stays in its level-2 cache.
    static constexpr int64_t kPieceFrames = 32768;

    // whole: the decoder of the caller, open on file and not read yet; only
    // asked about the stream here (it stays ready for the front-to-back
    // decode). pcm: room bytes for the PCM, or null: the PCM is then only
    // told to the listener, piece by piece from each worker's own buffer,
    // and the listener must take any order. workers: how many may run.
    // listener, when not null, is told of the PCM as it is decoded.
    SegmentedDecode(FILE* file, OggVorbis_File& whole, uint8_t* pcm, int32_t room, int workers,
                    Listener* listener = nullptr);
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
    // Frames [first, end) of the stream; all but the last segment also decode
    // the overlap that follows into overlap. Written by the one worker that
    // took the segment, read after every worker has finished.
    struct Segment {
        int64_t first = 0;
        int64_t end = 0;
        uint8_t* overlap = nullptr;
        // The segment's first bytes, as long as an overlap: where they lie in
        // pcm, or a copy when there is no pcm.
        uint8_t* head = nullptr;
        bool last = false;
        bool ok = false;
        // Decoded, not yet told to the listener; guarded by m_telling.
        bool waiting = false;
    };

    // One worker: takes segments until none is left or one has failed.
    void work();
    // piece: a worker's buffer of kPieceFrames frames when there is no pcm.
    bool decodeSegment(OggVorbis_File& decoder, Segment& segment, uint8_t* piece) const;
    // Whether the overlap that the worker of segment index - 1 decoded
    // equals the start of segment index: both must be decoded.
    bool joinsPrevious(size_t index) const;
    // Tells the listener of segment index, decoded, and of the segments
    // after it that were waiting for it. One worker tells at a time.
    void tell(size_t index);

    FILE* m_file;
    OggVorbis_File& m_whole;
    uint8_t* m_pcm;
    int32_t m_room;
    int m_workers;
    int m_channels = 0;
    long m_rate = 0;
    int64_t m_frames = 0;
    int64_t m_fileLength = 0;
    int64_t m_overlapBytes = 0;
    int32_t m_bytes = 0;
    std::vector<Segment> m_segments;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_failed{false};
    Listener* m_listener;
    // The listener takes each segment as it is decoded (planned() said so).
    bool m_anyOrder = false;
    // Held while the segments told or waiting change hands; never while the
    // listener works.
    std::atomic_flag m_telling = ATOMIC_FLAG_INIT;
    bool m_someoneTells = false;
    size_t m_told = 0;
};

}  // namespace qvogg
