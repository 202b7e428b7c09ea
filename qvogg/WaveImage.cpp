// SPDX-License-Identifier: MIT
#include "WaveImage.h"

#include <sys/mman.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "FileAccess.h"
#include "FileReplacement.h"
#include "HalveRateKernel.h"
#include "ListenerPair.h"
#include "Pcm16Read.h"
#include "PcmReductions.h"
#include "PieceWriter.h"
#include "ReducedCopy.h"
#include "SegmentedDecode.h"
#include "VorbisFileArgs.h"
#include "WaveSizes.h"
#include "WorkerThreads.h"
#include "qvogg.h"

namespace qvogg {

namespace {

using namespace vorbisfile;

// Byte offsets of the WAV header fields.
constexpr int kRiffIdAt = 0;
constexpr int kRiffSizeAt = 4;
constexpr int kWaveIdAt = 8;
constexpr int kFmtIdAt = 12;
constexpr int kFmtSizeAt = 16;
constexpr int kFormatTagAt = 20;
constexpr int kChannelCountAt = 22;
constexpr int kSampleRateAt = 24;
constexpr int kBytesPerSecondAt = 28;
constexpr int kBlockAlignAt = 32;
constexpr int kBitsPerSampleAt = 34;
constexpr int kExtensionSizeAt = 36;
constexpr int kDataIdAt = 38;
constexpr int kDataSizeAt = 42;

constexpr uint16_t kPcmFormatTag = 1;
// The format block is the 18 bytes at offsets 20 to 37: seven members, the
// last being the extension size, which is also 18 (it is not 0 in these files).
constexpr uint32_t kFormatBlockSize = 18;
constexpr uint16_t kExtensionSize = 18;
// The RIFF size counts everything after its own 8 bytes of id and size.
constexpr uint32_t kRiffPreamble = 8;

// The front-to-back decode of a copy written as it comes goes through a
// piece of this size, which stays in a core's level-2 cache.
constexpr int64_t kPieceBytes = int64_t{256} << 10;

// Asks for the large pages of the block (2 MiB on x86-64) where the kernel
// gives them only on request.
void preferLargePages(uint8_t* block, size_t size) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kLargePage - 1);
    if (end > start) {
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

// Reduces the image as flags select and writes it while the segmented decode
// tells of its PCM: the reductions run from output 0 up over what is decoded,
// each range through HalveRate, MixToMono and To8Bit in turn, in place, with
// the bits of the whole passes; the final bytes go into the target's
// temporary file at once. The header and the rename follow once the decode
// has succeeded. The file is made by the first worker that has bytes for it,
// while the others decode.
class ConvertWhileDecoding final : public SegmentedDecode::Listener {
public:
    ConvertWhileDecoding(WaveImage& image, int32_t flags, const char* path)
        : m_image(image), m_flags(flags), m_path(path) {}

    bool planned(int64_t bytes) override {
        // The image holds the stream's format and its block by now.
        const int32_t channels = m_image.channels;
        m_frames = bytes / (int64_t{kSampleBytes} * channels);
        m_halve = (m_flags & QVOGG_HALVE_RATE) != 0;
        m_mix = (m_flags & QVOGG_MIX_TO_MONO) != 0 && channels == 2;
        m_narrow = (m_flags & QVOGG_TO_8BIT) != 0;
        m_outputs = m_halve ? WaveSizes::halvedRateFrames(bytes, channels) : m_frames;
        m_outputChannels = m_mix ? 1 : channels;
        m_outputFrameBytes = (m_narrow ? 1 : kSampleBytes) * m_outputChannels;
        m_done = 0;
        m_planned = true;
        // The reductions change what they are told, in order.
        return false;
    }

    void decoded(const uint8_t* /*data*/, int64_t size, int64_t offset) override {
        const int32_t channels = m_image.channels;
        const int64_t decodedFrames = (offset + size) / (int64_t{kSampleBytes} * channels);
        int64_t ready = m_outputs;
        if (decodedFrames < m_frames && m_halve) {
            // Outputs whose window and staged vectors lie in what is decoded.
            ready = decodedFrames > kHalveRateReadsBeyond
                        ? (decodedFrames - kHalveRateReadsBeyond) / 2
                        : 0;
            // The first range must hold four outputs for the next to start
            // above the inputs it overwrites.
            ready = ready >= 4 ? ready : 0;
        } else if (decodedFrames < m_frames) {
            ready = decodedFrames;
        }
        uint8_t* pcm = m_image.buffer + m_image.headerSize;
        for (int64_t begin = m_done; begin < ready;) {
            const int64_t end = ready - begin > kRangeOutputs ? begin + kRangeOutputs : ready;
            if (m_halve) {
                halveRateRange(pcm, channels, static_cast<int32_t>(m_outputs), begin, end);
            }
            if (m_mix) {
                mixToMono16(pcm, begin, end);
            }
            if (m_narrow) {
                to8Bit(pcm, begin * m_outputChannels, end * m_outputChannels);
            }
            begin = end;
        }
        if (ready > m_done) {
            write(pcm + m_done * m_outputFrameBytes, (ready - m_done) * m_outputFrameBytes,
                  m_done * m_outputFrameBytes);
            m_done = ready;
        }
    }

    void abandoned() override {
        m_planned = false;
        m_file.abandon();
    }

    // True when the decode succeeded and the image is reduced: its fields
    // then change as the transforms would change them.
    bool reduced() {
        if (!m_planned || m_done != m_outputs) {
            return false;
        }
        if (m_halve) {
            m_image.sampleRate /= 2;
            m_image.pcmBytes = static_cast<int32_t>(
                WaveSizes::halvedRatePcmBytes(m_image.pcmBytes, m_image.channels));
        }
        if (m_mix) {
            m_image.channels = 1;
            m_image.pcmBytes = static_cast<int32_t>(WaveSizes::monoPcmBytes(m_image.pcmBytes, 2));
        }
        if (m_narrow) {
            m_image.bytesPerSample = 1;
            m_image.pcmBytes = static_cast<int32_t>(WaveSizes::eightBitPcmBytes(m_image.pcmBytes));
        }
        return true;
    }

    // True when the target now holds the reduced image, header built.
    bool finish() {
        return m_planned && m_done == m_outputs &&
               m_file.write(m_image.buffer, static_cast<size_t>(m_image.headerSize), 0) &&
               m_file.commit();
    }

private:
    // Outputs reduced at a time: every stage's range stays in the cache.
    static constexpr int64_t kRangeOutputs = 16384;

    void write(const uint8_t* data, int64_t size, int64_t offset) {
        if (!m_file.isOpen() && !m_refused) {
            m_refused = !m_file.open(
                m_path, static_cast<size_t>(m_image.headerSize + m_outputs * m_outputFrameBytes));
        }
        (void)m_file.write(data, static_cast<size_t>(size), m_image.headerSize + offset);
    }

    WaveImage& m_image;
    int32_t m_flags;
    const char* m_path;
    int64_t m_frames = 0;
    int64_t m_outputs = 0;
    int64_t m_outputChannels = 0;
    int64_t m_outputFrameBytes = 0;
    int64_t m_done = 0;
    bool m_halve = false;
    bool m_mix = false;
    bool m_narrow = false;
    bool m_planned = false;
    bool m_refused = false;
    FileReplacement m_file;
};

}  // namespace

WaveImage::WaveImage() = default;

WaveImage::~WaveImage() { Free(); }

int32_t WaveImage::SizeForDuration(int32_t rate, int32_t channelCount, int32_t sampleBytes,
                                   double seconds) {
    // At most kMaxPcmBytes, or -1: a 32-bit count either way.
    return static_cast<int32_t>(
        WaveSizes::capacityForDuration(rate, channelCount, sampleBytes, seconds));
}

int32_t WaveImage::Load(const char* path) { return load(path, nullptr); }

int32_t WaveImage::LoadWithEarlyCopy(const char* path) {
    // Without a writer the image is simply loaded: the copy is only a
    // head start for SaveWav.
    std::unique_ptr<PieceWriter> copy(new (std::nothrow)
                                          PieceWriter(path, 0, PieceWriter::Target::beside));
    // The reduced copy is made as well while the image decodes when the
    // last image went on to its reductions.
    std::unique_ptr<ReducedCopy> reduced;
    if (m_reductionsFollow) {
        reduced.reset(new (std::nothrow) ReducedCopy(*this));
    }
    ListenerPair both(copy.get(), reduced.get());
    const int32_t loaded = load(path, &both);
    if (loaded < 0 || buffer == nullptr) {
        return loaded;
    }
    // A reduction of this image says so again.
    m_reductionsFollow = false;
    m_earlyCopy = std::move(copy);
    m_earlyCopyBytes = pcmBytes;
    if ((channels == 1 || channels == 2) && headerSize == kHeaderSize) {
        m_chain = true;
        m_chainSteps = 0;
        m_loadedShape = shape();
        m_chainShape = m_loadedShape;
        if (reduced != nullptr &&
            reduced->complete(buffer + headerSize, pcmBytes, WorkerThreads::available())) {
            m_reducedCopy = std::move(reduced);
        }
    }
    return loaded;
}

int32_t WaveImage::LoadAndSave(const char* source, const char* destination, int32_t flags,
                               bool& saved) {
    saved = false;
    // A copy without reductions needs no image: each piece of the decode
    // goes to the file as it comes.
    if (flags == 0) {
        return loadIntoFile(source, destination, saved);
    }
    ConvertWhileDecoding converter(*this, flags, destination);
    const int32_t loaded = load(source, &converter);
    if (loaded < 0) {
        return loaded;
    }
    if (!converter.reduced()) {
        Reduce(flags);
    }
    BuildHeader();
    // Should the early file fail, the image is written as SaveWav writes it.
    saved = converter.finish() || SaveWav(destination);
    return loaded;
}

int32_t WaveImage::loadIntoFile(const char* source, const char* destination, bool& saved) {
    FILE* file = nullptr;
    OggVorbis_File decoder;
    int32_t capacity = 0;
    const int32_t opened = openStream(source, decoder, file, capacity);
    if (opened != 0) {
        return opened;
    }
    PieceWriter writer(destination, capacity);
    uint8_t head[kHeaderSize];
    const auto finish = [&] {
        ov_clear(&decoder);
        BuildHeader();
        storeHeader(head);
        saved = writer.finish(head, pcmBytes);
        return TotalSize();
    };

    // On several cores the segments are written from the workers' own
    // pieces, as the workers decode them.
    const int workers = WorkerThreads::available();
    if (workers > 1) {
        SegmentedDecode segmented(file, decoder, nullptr, capacity, workers, &writer);
        if (segmented.run()) {
            pcmBytes = segmented.bytes();
            return finish();
        }
    }

    uint8_t* piece = static_cast<uint8_t*>(std::malloc(kPieceBytes));
    if (piece == nullptr) {
        ov_clear(&decoder);
        return QVOGG_E_MEMORY;
    }
    // The decode of Load's loop, in pieces: the room of each call is what
    // the duration leaves, or what the piece leaves when that is less. The
    // piece is written out before its room falls below a frame, so only the
    // duration's room can refuse a frame: a stream longer than its duration
    // fails as it does in Load.
    const int64_t frameBytes = int64_t{kSampleBytes} * channels;
    int64_t filled = 0;
    int logicalStream = 0;
    for (;;) {
        if (kPieceBytes - filled < frameBytes) {
            writer.write(piece, filled, pcmBytes - filled);
            filled = 0;
        }
        const int64_t left = int64_t{capacity} - pcmBytes;
        const int room =
            static_cast<int>(left < kPieceBytes - filled ? left : kPieceBytes - filled);
        const long got = readPcm16(decoder, piece + filled, room, &logicalStream);
        if (got > 0 && got <= room) {
            filled += got;
            pcmBytes += static_cast<int32_t>(got);
            continue;
        }
        if (got == 0) {
            break;
        }
        // The temporary file goes with writer.
        std::free(piece);
        ov_clear(&decoder);
        return QVOGG_E_DECODE;
    }
    writer.write(piece, filled, pcmBytes - filled);
    std::free(piece);
    return finish();
}

void WaveImage::Reduce(int32_t flags) {
    if ((flags & QVOGG_HALVE_RATE) != 0) {
        HalveRate();
    }
    if ((flags & QVOGG_MIX_TO_MONO) != 0) {
        MixToMono();
    }
    if ((flags & QVOGG_TO_8BIT) != 0) {
        To8Bit();
    }
}

int32_t WaveImage::openStream(const char* path, OggVorbis_File& decoder, FILE*& file,
                              int32_t& capacity) {
    Free();

    file = openForReading(path);
    if (file == nullptr) {
        return QVOGG_E_OPEN;
    }
    if (ov_open(file, &decoder, nullptr, 0) < 0) {
        closeFile(file);
        return QVOGG_E_FORMAT;
    }
    // From here on the decoder owns the file: ov_clear closes it.

    const vorbis_info* info = ov_info(&decoder, kCurrentStream);
    if (info == nullptr) {
        ov_clear(&decoder);
        return QVOGG_E_INFO;
    }
    pcmBytes = 0;
    bytesPerSample = kSampleBytes;
    channels = info->channels;
    sampleRate = static_cast<int32_t>(info->rate);
    duration = ov_time_total(&decoder, kEntireFile);

    // A chain of streams is one image only when every link has the first
    // one's rate and channels; any other would be decoded into the first
    // one's format as noise of the wrong length. Refused as damaged, as the
    // decode itself refuses some such chains.
    for (int link = 1; link < ov_streams(&decoder); ++link) {
        const vorbis_info* linkInfo = ov_info(&decoder, link);
        if (linkInfo == nullptr || linkInfo->channels != info->channels ||
            linkInfo->rate != info->rate) {
            ov_clear(&decoder);
            return QVOGG_E_DECODE;
        }
    }

    // The ceiling keeps the room from falling below frames x channels x 2
    // bytes.
    capacity = SizeForDuration(sampleRate, channels, bytesPerSample, duration);
    if (capacity < 0) {
        ov_clear(&decoder);
        return QVOGG_E_MEMORY;
    }
    return 0;
}

int32_t WaveImage::load(const char* path, SegmentedDecode::Listener* listener) {
    FILE* file = nullptr;
    OggVorbis_File decoder;
    int32_t capacity = 0;
    const int32_t opened = openStream(path, decoder, file, capacity);
    if (opened != 0) {
        return opened;
    }

    // One block for the whole stream, sized from its duration.
    buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(headerSize) + capacity));
    if (buffer == nullptr) {
        ov_clear(&decoder);
        return QVOGG_E_MEMORY;
    }
    preferLargePages(buffer, static_cast<size_t>(headerSize) + capacity);

    // On several cores the stream is decoded in segments at once when it
    // qualifies; the result is then byte for byte that of the loop below,
    // which otherwise decodes it (and gives the failure codes and counts).
    const int workers = WorkerThreads::available();
    if (workers > 1) {
        SegmentedDecode segmented(file, decoder, buffer + headerSize, capacity, workers, listener);
        if (segmented.run()) {
            pcmBytes = segmented.bytes();
            ov_clear(&decoder);
            return TotalSize();
        }
    }

    // A listener that only reads what it is told is told of the PCM in
    // order, a piece at a time while the piece is still in the cache, when
    // the stream's length says how much there will be; a decode that gives
    // another count abandons what it was told. One that would change the
    // PCM is told nothing here: an abandoned change could not be undone.
    int64_t planned = -1;
    if (listener != nullptr) {
        const int64_t frames = ov_pcm_total(&decoder, kEntireFile);
        const int64_t frameBytes = int64_t{kSampleBytes} * channels;
        if (frames > 0 && frames <= capacity / frameBytes) {
            planned = frames * frameBytes;
            if (!listener->planned(planned)) {
                listener->abandoned();
                planned = -1;
            }
        }
    }
    int64_t told = 0;
    const auto tell = [&](int64_t least) {
        if (planned < 0 || pcmBytes - told < least) {
            return;
        }
        if (pcmBytes > planned) {
            listener->abandoned();
            planned = -1;
            return;
        }
        listener->decoded(buffer + headerSize + told, pcmBytes - told, told);
        told = pcmBytes;
    };

    int logicalStream = 0;
    for (;;) {
        // Each call gets all the room that is left and delivers what the
        // decoder has ready. Room for less than one frame while samples remain
        // is refused by libvorbisfile: a stream longer than its duration fails.
        const int room = capacity - pcmBytes;
        const long got = readPcm16(decoder, buffer + headerSize + pcmBytes, room, &logicalStream);
        if (got > 0 && got <= room) {
            pcmBytes += static_cast<int32_t>(got);
            tell(kPieceBytes);
            continue;
        }
        if (got == 0) {
            tell(1);
            if (planned >= 0 && pcmBytes != planned) {
                listener->abandoned();
            }
            ov_clear(&decoder);
            return TotalSize();
        }
        if (planned >= 0) {
            listener->abandoned();
        }
        Free();
        ov_clear(&decoder);
        return QVOGG_E_DECODE;
    }
}

void WaveImage::FitToDuration() {
    if (buffer == nullptr) {
        return;
    }
    settleReductions();
    const int32_t size = SizeForDuration(sampleRate, channels, bytesPerSample, duration);
    if (size < 0 || size >= pcmBytes) {
        return;
    }
    shrinkBlock(size);
    pcmBytes = size;
}

void WaveImage::shrinkBlock(int32_t pcm) {
    // Should the allocator refuse, the larger block still holds the image
    // and is kept.
    void* smaller = std::realloc(buffer, static_cast<size_t>(headerSize) + pcm);
    if (smaller != nullptr) {
        buffer = static_cast<uint8_t*>(smaller);
    }
}

void WaveImage::BuildHeader() {
    const uint32_t pcm = static_cast<uint32_t>(pcmBytes);
    std::memcpy(header.riffId, "RIFF", 4);
    header.riffSize = pcm + static_cast<uint32_t>(headerSize) - kRiffPreamble;
    std::memcpy(header.waveId, "WAVE", 4);
    std::memcpy(header.fmtId, "fmt ", 4);
    header.fmtSize = kFormatBlockSize;
    header.format.formatTag = kPcmFormatTag;
    header.format.channelCount = static_cast<uint16_t>(channels);
    header.format.sampleRate = static_cast<uint32_t>(sampleRate);
    header.format.bytesPerSecond = static_cast<uint32_t>(bytesPerSample) *
                                   static_cast<uint32_t>(sampleRate) *
                                   static_cast<uint32_t>(channels);
    header.format.blockAlign = static_cast<uint16_t>(static_cast<uint16_t>(bytesPerSample) *
                                                     static_cast<uint16_t>(channels));
    header.format.bitsPerSample = static_cast<uint16_t>(bytesPerSample * 8);
    header.format.extensionSize = kExtensionSize;
    std::memcpy(header.dataId, "data", 4);
    header.dataSize = pcm;

    if (buffer != nullptr) {
        storeHeader(buffer);
    }
}

void WaveImage::storeHeader(uint8_t* at) const {
    std::memcpy(at + kRiffIdAt, header.riffId, 4);
    putLe32(at + kRiffSizeAt, header.riffSize);
    std::memcpy(at + kWaveIdAt, header.waveId, 4);
    std::memcpy(at + kFmtIdAt, header.fmtId, 4);
    putLe32(at + kFmtSizeAt, header.fmtSize);
    putLe16(at + kFormatTagAt, header.format.formatTag);
    putLe16(at + kChannelCountAt, header.format.channelCount);
    putLe32(at + kSampleRateAt, header.format.sampleRate);
    putLe32(at + kBytesPerSecondAt, header.format.bytesPerSecond);
    putLe16(at + kBlockAlignAt, header.format.blockAlign);
    putLe16(at + kBitsPerSampleAt, header.format.bitsPerSample);
    putLe16(at + kExtensionSizeAt, header.format.extensionSize);
    std::memcpy(at + kDataIdAt, header.dataId, 4);
    putLe32(at + kDataSizeAt, header.dataSize);
}

bool WaveImage::SaveWav(const char* path) {
    // A file made for an empty image would pass for a finished copy later.
    if (buffer == nullptr || pcmBytes < 0) {
        return false;
    }
    settleReductions();
    // The early copy holds the PCM as loaded; it is used once, and only
    // while the image is that PCM or the start of it.
    if (m_earlyCopy != nullptr) {
        const std::unique_ptr<PieceWriter> copy = std::move(m_earlyCopy);
        if (pcmBytes <= m_earlyCopyBytes && headerSize == kHeaderSize &&
            copy->finishAs(path, buffer, pcmBytes)) {
            return true;
        }
    }
    // Exactly the image: no pad byte after odd-length data, no other chunk.
    return replaceFile(path, buffer, static_cast<size_t>(headerSize) + pcmBytes);
}

int32_t WaveImage::TotalSize() const { return headerSize + pcmBytes; }

void WaveImage::dropEarlyCopy() { m_earlyCopy.reset(); }

void WaveImage::Free() {
    dropEarlyCopy();
    m_chain = false;
    m_reducedCopy.reset();
    if (buffer != nullptr) {
        std::free(buffer);
        buffer = nullptr;
    }
}

}  // namespace qvogg
