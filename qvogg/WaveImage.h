// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "SegmentedDecode.h"
#include "WaveSizes.h"

namespace qvogg {

class PieceWriter;
class ReducedCopy;

// The 18-byte format block of a WAV file's "fmt " chunk, member by member.
struct WaveFormat {
    uint16_t formatTag;       // 1: integer PCM
    uint16_t channelCount;    // low 16 bits of WaveImage::channels
    uint32_t sampleRate;      // frames per second
    uint32_t bytesPerSecond;  // bytesPerSample x sampleRate x channels, in 32 bits
    uint16_t blockAlign;      // bytesPerSample x channels, in 16 bits
    uint16_t bitsPerSample;   // 16 or 8
    uint16_t extensionSize;   // 18; no extension bytes follow it
};

// The header of a WAV image as BuildHeader fills it. It is never written as a
// whole: BuildHeader stores it field by field, little-endian, at the offsets
// of the file format.
struct WaveHeader {
    char riffId[4];     // "RIFF"
    uint32_t riffSize;  // file length - 8: pcmBytes + 38
    char waveId[4];     // "WAVE"
    char fmtId[4];      // "fmt "
    uint32_t fmtSize;   // 18
    WaveFormat format;
    char dataId[4];     // "data"
    uint32_t dataSize;  // pcmBytes
};

// One decoded audio file held as a complete WAV file in one buffer: 46 header
// bytes, then interleaved PCM frames (16-bit signed little-endian samples after
// Load, 8-bit unsigned ones with 128 as silence after To8Bit).
//
// The image owns its buffer (C allocator). An image without a buffer is empty:
// its format fields and pcmBytes may still describe the last file, so that
// TotalSize reports its size, but no operation reads or writes through the
// missing buffer and SaveWav creates no file for it.
//
// Not thread-safe; one thread at a time per image. Never copied.
class WaveImage {
public:
    // Size of the header area at the start of buffer. Every PCM offset adds it.
    static constexpr int32_t kHeaderSize = WaveSizes::kHeaderBytes;
    // "RIFF", riffSize, "WAVE", "fmt ", fmtSize, the 18-byte format block,
    // "data", dataSize: the fields of WaveHeader as the file lays them out.
    static_assert(kHeaderSize == 4 + 4 + 4 + 4 + 4 + 18 + 4 + 4);
    // The largest PCM byte count whose image size still fits in 32 bits.
    static constexpr int32_t kMaxPcmBytes = WaveSizes::kMaxPcmBytes;

    WaveImage();
    ~WaveImage();
    WaveImage(const WaveImage&) = delete;
    WaveImage& operator=(const WaveImage&) = delete;

    // Decodes the Ogg Vorbis file at path into a new buffer sized in advance
    // from the stream's duration, on up to WorkerThreads::available() cores
    // (the bytes are the same on any number). Returns TotalSize() on success,
    // or one of the load codes of qvogg.h; on every failure the image is left
    // empty and the file closed, and the fields are:
    //   QVOGG_E_OPEN, QVOGG_E_FORMAT, QVOGG_E_INFO  as they were
    //   QVOGG_E_MEMORY  the new file's format, pcmBytes 0
    //   QVOGG_E_DECODE  the new file's format, pcmBytes what was read
    [[nodiscard]] int32_t Load(const char* path);

    // Load, and also a head start for the SaveWav into path's folder that
    // often follows (the staged conversion's full copy): while the image
    // decodes (by the workers on several cores, a piece at a time on one),
    // the PCM is written into a hidden temporary file in that folder, as
    // SaveWav would write it. The next SaveWav to a file of that folder,
    // while the image is still the PCM as loaded (at most shortened), writes
    // the header and renames that file. HalveRate, MixToMono, To8Bit, Free
    // and the next load drop it; so does a SaveWav elsewhere, which writes
    // as always. A copy that cannot be made (a full disk, a folder that
    // cannot be written) is no failure: SaveWav then writes the image
    // itself. Results and fields are those of Load.
    //
    // The staged conversion then reduces the image with HalveRate, MixToMono
    // (two channels) and To8Bit, in this order: for an image of one or two
    // channels those calls set the fields at once and leave the PCM in
    // buffer as loaded until To8Bit, which puts the reduced copy in its
    // place in one pass. That copy is made while the image decodes, as the
    // early file is, unless the last image loaded here was never reduced. A
    // call out of that order, FitToDuration or SaveWav in between first
    // brings the PCM up to the fields. The bytes are those of each call's
    // own pass.
    [[nodiscard]] int32_t LoadWithEarlyCopy(const char* path);

    // Load from source, Reduce(flags), BuildHeader, then SaveWav to
    // destination: what OggVorbisToWav does, with the same results, file and
    // fields. On several cores the reductions and the write of each part of
    // the stream run while the later parts still decode. Without reductions
    // (flags 0) no image is held: each piece of the PCM goes to the file as
    // it is decoded, and the image is left empty. Returns Load's result;
    // saved says whether the file was written (false when Load failed).
    [[nodiscard]] int32_t LoadAndSave(const char* source, const char* destination, int32_t flags,
                                      bool& saved);

    // HalveRate, MixToMono and To8Bit as flags select them (the bits of
    // QVOGG_HALVE_RATE, QVOGG_MIX_TO_MONO and QVOGG_TO_8BIT), always in this
    // order.
    void Reduce(int32_t flags);

    // Trims the PCM to the byte count that duration implies at the current
    // rate, channels and sample size; never grows it.
    void FitToDuration();

    // Fills header from the current fields and stores it in the header area.
    // On an empty image only header is filled.
    void BuildHeader();

    // Writes the image (header area as it stands, then the PCM) to path,
    // replacing any older file. False when the image is empty, the target is
    // read-only or not a regular file, or the file cannot be written in full;
    // then no file under path is created or changed. Uses, and in any case
    // drops, the early copy of LoadWithEarlyCopy.
    [[nodiscard]] bool SaveWav(const char* path);

    // headerSize + pcmBytes.
    int32_t TotalSize() const;

    // Releases the buffer; every other field stays.
    void Free();

    // Smooths every channel with a 10-tap symmetric filter and keeps one output
    // frame for every two input frames; halves sampleRate. 16-bit images only.
    // Long images are filtered on up to WorkerThreads::available() cores, with
    // the same bits as on one.
    void HalveRate();

    // Averages a two-channel image into one channel (16-bit or 8-bit).
    void MixToMono();

    // Turns 16-bit signed samples into 8-bit unsigned ones (high byte, top bit
    // inverted).
    void To8Bit();

    // The PCM byte count implied by a duration: (rate x channels, in 32 bits)
    // as double, times bytesPerSample, times duration, ceiling. -1 when the
    // result is not a count from 0 to kMaxPcmBytes (negative, infinite or
    // not-a-number durations, overflowing products).
    [[nodiscard]] static int32_t SizeForDuration(int32_t rate, int32_t channelCount,
                                                 int32_t sampleBytes, double seconds);

    int32_t headerSize = kHeaderSize;
    WaveHeader header{};
    int32_t channels = 0;
    int32_t pcmBytes = 0;
    int32_t bytesPerSample = 0;
    int32_t sampleRate = 0;
    double duration = 0.0;
    uint8_t* buffer = nullptr;

private:
    // Load, telling listener (when not null) of the PCM: by the workers of a
    // segmented decode, or in order by the front-to-back loop when the
    // stream's length is known (abandoned when the decode gives another).
    int32_t load(const char* path, SegmentedDecode::Listener* listener);
    // LoadAndSave without reductions: each piece of the PCM is written to
    // destination's temporary file as it is decoded (by the workers of a
    // segmented decode, or front to back), the header last; the image stays
    // empty. Results, fields and file are those of LoadAndSave.
    int32_t loadIntoFile(const char* source, const char* destination, bool& saved);
    // Load's first steps: opens path with decoder, sets the fields from
    // the stream and capacity to the PCM room its duration gives. 0 with
    // the decoder open, or Load's code with the image empty and all closed.
    int32_t openStream(const char* path, OggVorbis_File& decoder, FILE*& file, int32_t& capacity);
    // The header's fields, little-endian, into the kHeaderSize bytes at at.
    void storeHeader(uint8_t* at) const;
    // Removes the early copy of LoadWithEarlyCopy, if any: the image is no
    // longer what it holds.
    void dropEarlyCopy();
    // Shrinks the block to the header area and pcm bytes of PCM, in place
    // when the allocator can; the image's fields stay as they are.
    void shrinkBlock(int32_t pcm);

    // The reductions of LoadWithEarlyCopy's chain, in its order.
    enum class Reduction { halveRate, mixToMono, to8Bit };
    // The fields that the reductions read and change.
    struct Shape {
        int32_t headerSize = 0;
        int32_t channels = 0;
        int32_t pcmBytes = 0;
        int32_t bytesPerSample = 0;
        int32_t sampleRate = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void setShape(const Shape& shape);
    // Called by each reduction before it works: true when step is the next
    // of the chain and the fields are as the chain left them, so that only
    // the fields change. Otherwise the chain ends (settleReductions) and the
    // reduction works on the PCM.
    bool deferReduction(Reduction step);
    // Called by each reduction after it has set the fields: counts a
    // deferred one, and at the chain's last step makes the reduced copy.
    void reductionDone(bool deferred);
    // Applies the deferred reductions to the PCM, each as its own call
    // would, and ends the chain; the fields stay as they are. Nothing
    // happens while no reduction is deferred: the chain then goes on.
    void settleReductions();
    // Applies the first steps of the chain to the PCM as loaded, with the
    // chain ended; the fields stay as they are.
    void replayReductions(int steps);
    // The chain's steps for the loaded image's channels.
    int chainLength() const;
    Reduction chainStep(int index) const;

    // LoadWithEarlyCopy's file, and the PCM bytes it holds.
    std::unique_ptr<PieceWriter> m_earlyCopy;
    int32_t m_earlyCopyBytes = 0;
    // The chain of reductions of LoadWithEarlyCopy's image: whether it runs,
    // how many steps are deferred, the fields as loaded and as the last
    // deferred step left them, and the copy made while the image decoded.
    bool m_chain = false;
    int m_chainSteps = 0;
    Shape m_loadedShape;
    Shape m_chainShape;
    std::unique_ptr<ReducedCopy> m_reducedCopy;
    // Whether the last image of LoadWithEarlyCopy went on to a reduction:
    // the reduced copy is made while the next one decodes only then.
    bool m_reductionsFollow = true;
};

}  // namespace qvogg
