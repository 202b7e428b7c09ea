// SPDX-License-Identifier: MIT
#include "SegmentedDecode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "FileAccess.h"
#include "Pcm16Read.h"
#include "VorbisFileArgs.h"
#include "WorkerThreads.h"

namespace qvogg {

namespace {

using namespace vorbisfile;

// Room for the read that must find the end of the stream: more than a frame
// of the most channels a segmented stream has.
constexpr int kEndProbeBytes = 4096;

// Bytes a worker reads from the file at a time. libvorbisfile asks for 2 KiB
// per call: four workers on a three-minute tune made about 2,000 reads, 170
// through blocks of this size, while a seek's reads at scattered places copy
// little more.
constexpr int64_t kReadBlockBytes = 32 * 1024;

// One worker's view of the shared file: its own position, reads that never
// move the stream's own, through a block of the file read ahead.
struct SharedFile {
    FILE* file;
    int64_t length;
    int64_t position;
    // The file's bytes [blockAt, blockAt + blockSize).
    int64_t blockAt = 0;
    int64_t blockSize = 0;
    uint8_t block[kReadBlockBytes];
};

size_t readShared(void* into, size_t size, size_t count, void* source) {
    SharedFile& shared = *static_cast<SharedFile*>(source);
    if (size == 0 || count == 0) {
        return 0;
    }
    const int64_t wanted = static_cast<int64_t>(size * count);
    int64_t got = 0;
    if (shared.position >= shared.blockAt && shared.position < shared.blockAt + shared.blockSize) {
        const int64_t held = shared.blockAt + shared.blockSize - shared.position;
        got = held < wanted ? held : wanted;
        std::memcpy(into, shared.block + (shared.position - shared.blockAt),
                    static_cast<size_t>(got));
    } else if (wanted >= kReadBlockBytes) {
        got = readFileAt(shared.file, into, static_cast<size_t>(wanted), shared.position);
    } else {
        const int64_t read =
            readFileAt(shared.file, shared.block, sizeof shared.block, shared.position);
        shared.blockAt = shared.position;
        shared.blockSize = read > 0 ? read : 0;
        got = shared.blockSize < wanted ? shared.blockSize : wanted;
        std::memcpy(into, shared.block, static_cast<size_t>(got));
    }
    if (got <= 0) {
        // libvorbisfile clears errno before the call: 0 left here is the end.
        return 0;
    }
    // Whole items only; the rest is read again from the new position.
    const size_t items = static_cast<size_t>(got) / size;
    shared.position += static_cast<int64_t>(items * size);
    return items;
}

int seekShared(void* source, ogg_int64_t offset, int whence) {
    SharedFile& shared = *static_cast<SharedFile*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = shared.position;
    } else if (whence == SEEK_END) {
        base = shared.length;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (offset < -base) {
        return -1;
    }
    shared.position = base + offset;
    return 0;
}

long tellShared(void* source) {
    return static_cast<long>(static_cast<SharedFile*>(source)->position);
}

// No close: the file belongs to the caller's decoder.
const ov_callbacks kSharedFileCallbacks = {readShared, seekShared, nullptr, tellShared};

// Reads exactly size bytes into at, front to back, all of the first link.
bool readExactly(OggVorbis_File& decoder, uint8_t* at, int64_t size) {
    int link = 0;
    while (size > 0) {
        const int room = static_cast<int>(size);
        const long got = readPcm16(decoder, at, room, &link);
        if (got <= 0 || got > room || link != 0) {
            return false;
        }
        at += got;
        size -= got;
    }
    return true;
}

bool atEnd(OggVorbis_File& decoder) {
    char probe[kEndProbeBytes];
    int link = 0;
    return ov_read(&decoder, probe, sizeof probe, kLittleEndian, kWordBytes, kSigned, &link) == 0;
}

}  // namespace

SegmentedDecode::SegmentedDecode(FILE* file, OggVorbis_File& whole, uint8_t* pcm, int32_t room,
                                 int workers, Listener* listener)
    : m_file(file),
      m_whole(whole),
      m_pcm(pcm),
      m_room(room),
      m_workers(workers),
      m_listener(listener) {}

bool SegmentedDecode::decodeSegment(OggVorbis_File& decoder, Segment& segment,
                                    uint8_t* piece) const {
    const int64_t frameBytes = int64_t{kSampleBytes} * m_channels;
    // The first segment is the start of a front-to-back decode: no seek.
    if (segment.first > 0 &&
        (ov_pcm_seek(&decoder, segment.first) != 0 || ov_pcm_tell(&decoder) != segment.first)) {
        return false;
    }
    if (m_pcm != nullptr) {
        if (!readExactly(decoder, m_pcm + segment.first * frameBytes,
                         (segment.end - segment.first) * frameBytes)) {
            return false;
        }
    } else {
        for (int64_t at = segment.first; at < segment.end;) {
            const int64_t frames =
                segment.end - at < kPieceFrames ? segment.end - at : kPieceFrames;
            if (!readExactly(decoder, piece, frames * frameBytes)) {
                return false;
            }
            // A piece holds at least an overlap's frames, and so does every
            // segment's first.
            if (at == segment.first && segment.head != nullptr) {
                std::memcpy(segment.head, piece, static_cast<size_t>(m_overlapBytes));
            }
            m_listener->decoded(piece, frames * frameBytes, at * frameBytes);
            at += frames;
        }
    }
    return segment.last ? atEnd(decoder) : readExactly(decoder, segment.overlap, m_overlapBytes);
}

bool SegmentedDecode::joinsPrevious(size_t index) const {
    return std::memcmp(m_segments[index - 1].overlap, m_segments[index].head,
                       static_cast<size_t>(m_overlapBytes)) == 0;
}

void SegmentedDecode::tell(size_t index) {
    auto lock = [this] {
        while (m_telling.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    };
    auto unlock = [this] { m_telling.clear(std::memory_order_release); };
    lock();
    m_segments[index].waiting = true;
    if (m_someoneTells) {
        // That worker tells of this segment too once it gets there.
        unlock();
        return;
    }
    m_someoneTells = true;
    const int64_t frameBytes = int64_t{kSampleBytes} * m_channels;
    for (;;) {
        const size_t first = m_told;
        size_t end = first;
        while (end < m_segments.size() && m_segments[end].waiting) {
            m_segments[end].waiting = false;
            // Told only once it joins its neighbour as a front-to-back
            // decode would: the listener may change what it is told.
            if (end > 0 && !joinsPrevious(end)) {
                m_failed = true;
            }
            ++end;
        }
        if (end == first || m_failed) {
            break;
        }
        m_told = end;
        unlock();
        const int64_t from = m_segments[first].first * frameBytes;
        const int64_t to = m_segments[end - 1].end * frameBytes;
        m_listener->decoded(m_pcm + from, to - from, from);
        lock();
    }
    m_someoneTells = false;
    unlock();
}

void SegmentedDecode::work() {
    // The block makes it too large for some threads' stacks.
    std::unique_ptr<SharedFile> shared;
    try {
        shared = std::make_unique<SharedFile>();
    } catch (...) {
        return;
    }
    shared->file = m_file;
    shared->length = m_fileLength;
    shared->position = 0;
    OggVorbis_File decoder;
    if (ov_open_callbacks(shared.get(), &decoder, nullptr, 0, kSharedFileCallbacks) < 0) {
        // The other workers take the segments; should none open, none is done.
        return;
    }
    // Without pcm each worker decodes into a piece of its own.
    std::unique_ptr<uint8_t[]> piece;
    if (m_pcm == nullptr) {
        piece.reset(new (std::nothrow)
                        uint8_t[static_cast<size_t>(kPieceFrames * kSampleBytes * m_channels)]);
        if (!piece) {
            ov_clear(&decoder);
            return;
        }
    }
    const vorbis_info* info = ov_info(&decoder, kCurrentStream);
    if (info == nullptr || info->channels != m_channels || info->rate != m_rate ||
        ov_streams(&decoder) != 1 || ov_pcm_total(&decoder, kEntireFile) != m_frames) {
        m_failed = true;
    }
    while (!m_failed) {
        const size_t next = m_next.fetch_add(1);
        if (next >= m_segments.size()) {
            break;
        }
        Segment& segment = m_segments[next];
        segment.ok = decodeSegment(decoder, segment, piece.get());
        if (!segment.ok) {
            m_failed = true;
        } else if (m_anyOrder) {
            // Without pcm the pieces were told as they came.
            if (m_pcm != nullptr) {
                const int64_t frameBytes = int64_t{kSampleBytes} * m_channels;
                const int64_t from = segment.first * frameBytes;
                m_listener->decoded(m_pcm + from, segment.end * frameBytes - from, from);
            }
        } else if (m_listener != nullptr) {
            tell(next);
        }
    }
    ov_clear(&decoder);
}

bool SegmentedDecode::run() {
    if (m_workers < 2 || ov_seekable(&m_whole) == 0 || ov_streams(&m_whole) != 1) {
        return false;
    }
    vorbis_info* info = ov_info(&m_whole, kCurrentStream);
    if (info == nullptr || info->channels < 1 || info->channels > kMaxChannels) {
        return false;
    }
    m_channels = info->channels;
    m_rate = info->rate;
    m_frames = ov_pcm_total(&m_whole, kEntireFile);
    m_fileLength = fileLength(m_file);
    const int64_t frameBytes = int64_t{kSampleBytes} * m_channels;
    if (m_frames <= 0 || m_fileLength <= 0 || m_frames > m_room / frameBytes) {
        return false;
    }
    const int64_t most = m_frames / kMinSegmentFrames;
    const int workers = static_cast<int>(most < m_workers ? most : m_workers);
    if (workers < 2) {
        return false;
    }

    // A block of the stream's longer size, which the first output after a
    // seek never exceeds, clamped to what a Vorbis stream may have. Every
    // segment is far longer, so each overlap lies in the next segment alone.
    const long longBlock = vorbis_info_blocksize(info, 1);
    const int64_t overlapFrames =
        longBlock > kMinOverlapFrames
            ? (longBlock < kMaxOverlapFrames ? longBlock : kMaxOverlapFrames)
            : kMinOverlapFrames;
    m_overlapBytes = overlapFrames * frameBytes;

    // Segments shrink as the stream is handed out: each takes a share of
    // what is left, so that the last ones are short and the workers finish
    // close together. Their number is bounded by the memory the overlaps
    // may take.
    const int64_t maxSegments = 1 + workers * kOverlapBytesPerWorker / m_overlapBytes;
    try {
        for (int64_t first = 0; first < m_frames;) {
            const int64_t left = m_frames - first;
            int64_t size = left / (kShareOfWhatIsLeft * workers);
            size = size > kMinSegmentFrames ? size : kMinSegmentFrames;
            if (left - size < kMinSegmentFrames ||
                static_cast<int64_t>(m_segments.size()) + 1 >= maxSegments) {
                size = left;
            }
            Segment segment;
            segment.first = first;
            segment.end = first + size;
            segment.last = segment.end == m_frames;
            m_segments.push_back(segment);
            first = segment.end;
        }
    } catch (...) {
        return false;
    }
    if (m_pcm == nullptr && m_listener == nullptr) {
        return false;
    }
    // The overlaps of segments 0 to n - 2, then, without pcm, the heads of
    // segments 1 to n - 1.
    const size_t joins = m_segments.size() - 1;
    uint8_t* overlaps = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(m_overlapBytes) * joins * (m_pcm == nullptr ? 2 : 1)));
    if (overlaps == nullptr) {
        return false;
    }
    for (size_t k = 0; k < m_segments.size(); ++k) {
        if (k < joins) {
            m_segments[k].overlap = overlaps + m_overlapBytes * static_cast<int64_t>(k);
        }
        if (k > 0) {
            m_segments[k].head =
                m_pcm != nullptr ? m_pcm + m_segments[k].first * frameBytes
                                 : overlaps + m_overlapBytes * static_cast<int64_t>(joins + k - 1);
        }
    }
    if (m_listener != nullptr) {
        m_anyOrder = m_listener->planned(m_frames * frameBytes);
        if (m_pcm == nullptr && !m_anyOrder) {
            m_listener->abandoned();
            std::free(overlaps);
            return false;
        }
    }
    auto task = [this](int) { work(); };
    WorkerThreads::run(workers, task);

    // A listener told in order had every segment compared as it was told.
    const bool inOrder = m_listener != nullptr && !m_anyOrder;
    bool ok = !m_failed && (!inOrder || m_told == m_segments.size());
    for (size_t k = 0; k < m_segments.size(); ++k) {
        ok = ok && m_segments[k].ok && (inOrder || k == 0 || joinsPrevious(k));
    }
    std::free(overlaps);
    if (ok) {
        m_bytes = static_cast<int32_t>(m_frames * frameBytes);
    } else if (m_listener != nullptr) {
        m_listener->abandoned();
    }
    return ok;
}

}  // namespace qvogg
