// SPDX-License-Identifier: MIT
#include "OggSynth.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace qvogg {

namespace {

// Synthesises test audio and encodes it as Ogg Vorbis. writeOggVorbis checks the options and has
// encode pull samples from a SampleGenerator in chunks, pass them through libvorbisenc and write
// the resulting pages to a partial file, which takes its final name only after everything
// succeeded. The generators silence, tone and musicLike compute each sample from its absolute
// frame number, so chunk borders leave no trace in the sound. MusicLike holds the musical model
// behind musicLike and does not change once constructed.
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kChunkFrames = 4096;
// Offset and width of the granule position in an Ogg page header.
constexpr int kGranuleAt = 6;
constexpr int kGranuleBytes = 8;

void fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
}

// Header and body are separate buffers in libogg, so they are written one after the other; a short
// write of either makes the result false.
bool writePage(FILE* out, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, out) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, out) == static_cast<size_t>(page.body_len);
}

// Rewrites the granule position of a page and its checksum.
void claimGranule(ogg_page& page, int64_t granule) {
    // The position is stored least significant byte first: 44100 is 0xAC44, so the bytes are 0x44,
    // 0xAC and then six zeros.
    for (int i = 0; i < kGranuleBytes; ++i) {
        page.header[kGranuleAt + i] =
            static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
    }
    // The page checksum covers the header too, so it must be computed after the bytes above have
    // changed, or decoders would reject the page.
    ogg_page_checksum_set(&page);
}

// The libvorbisenc state of one encode, released in reverse order.
struct Encoder {
    // The braces zero every struct, which lets the destructor clear the comment even if its init
    // call was never reached.
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool infoReady = false;
    bool dspReady = false;
    bool streamReady = false;

    // The dsp state points at info and its clearing reads it, so info goes last. The flags skip
    // whatever an early return left uninitialised.
    ~Encoder() {
        if (streamReady) {
            ogg_stream_clear(&stream);
        }
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        if (infoReady) {
            vorbis_info_clear(&info);
        }
    }
};

// Sets error only when the encoder refuses the format. On a failed write it returns false and
// leaves error as the caller filled it.
bool encode(FILE* out, const OggSynthOptions& options, const SampleGenerator& generate,
            std::string* error) {
    Encoder enc;
    vorbis_info_init(&enc.info);
    enc.infoReady = true;
    vorbis_comment_init(&enc.comment);
    if (vorbis_encode_init_vbr(&enc.info, options.channels, options.rate, options.quality) != 0) {
        fail(error, "libvorbisenc refuses " + std::to_string(options.channels) + " channels at " +
                        std::to_string(options.rate) + " Hz");
        return false;
    }
    vorbis_comment_add_tag(&enc.comment, "ENCODER", "qvogg-synth");
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.dspReady = true;
    ogg_stream_init(&enc.stream, options.serial);
    enc.streamReady = true;

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&enc.stream, &identification);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    ogg_page page;
    // Audio starts on a page of its own, as decoders expect.
    while (ogg_stream_flush(&enc.stream, &page) != 0) {
        if (!writePage(out, page)) {
            return false;
        }
    }

    // Frames handed to the encoder so far; also the absolute position passed to generate.
    int64_t done = 0;
    bool submittedEnd = false;
    bool ended = false;
    while (!ended) {
        if (!submittedEnd) {
            // The minimum is taken in 64 bits because the remaining count may not fit an int32_t.
            // With 10000 frames the rounds give 4096, 4096, 1808 and then 0, which selects the end
            // branch.
            const int32_t count =
                static_cast<int32_t>(std::min<int64_t>(kChunkFrames, options.frames - done));
            if (count > 0) {
                float** data = vorbis_analysis_buffer(&enc.dsp, count);
                generate(done, count, data, options.channels);
                vorbis_analysis_wrote(&enc.dsp, count);
                done += count;
            } else {
                // Writing zero samples tells libvorbis that the stream ends here; it then releases
                // the blocks it held back and marks the last packet as the end.
                vorbis_analysis_wrote(&enc.dsp, 0);
                submittedEnd = true;
            }
        }
        bool produced = false;
        // Blocks overlap and vary in size, so one chunk may complete none, one or several of them;
        // all must be drained before the next chunk.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
                produced = true;
                ogg_stream_packetin(&enc.stream, &packet);
                while (!ended && ogg_stream_pageout(&enc.stream, &page) != 0) {
                    // The end flag is set on the page that finishes the last packet, so only that
                    // page can receive the claimed count, and it must do so before being written.
                    ended = ogg_page_eos(&page) != 0;
                    if (ended && options.claimedFrames >= 0) {
                        claimGranule(page, options.claimedFrames);
                    }
                    if (!writePage(out, page)) {
                        return false;
                    }
                }
            }
        }
        if (submittedEnd && !produced) {
            break;  // nothing more will come (a stream without samples)
        }
    }
    while (ogg_stream_flush(&enc.stream, &page) != 0) {
        if (!writePage(out, page)) {
            return false;
        }
    }
    return true;
}

// A 32-bit hash of two numbers, for noise and note choices that depend only on
// where they are, not on the order in which frames are made.
uint32_t mix(uint64_t a, uint64_t b) {
    // Unsigned arithmetic wraps, so the products are well defined. The shifts fold high bits into
    // low ones, which matters because only the low 32 bits are returned.
    uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 32;
    return static_cast<uint32_t>(x);
}

// Equal temperament with note 69 at 440 Hz; twelve steps double the frequency, so note 57 gives
// 220 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

class MusicLike {
public:
    // The cast to unsigned keeps the remainders below from being negative, so a negative tune
    // still picks a valid row and tempo.
    MusicLike(int32_t tune, int32_t rate) : m_tune(static_cast<uint32_t>(tune)), m_rate(rate) {
        static constexpr int kProgressions[4][4] = {
            {0, 7, 9, 5}, {9, 5, 0, 7}, {0, 5, 7, 5}, {0, 9, 5, 7}};
        const double bpm = 92.0 + 8.0 * (m_tune % 6);
        // An eighth is half a beat, or 30 / bpm seconds. Tune 1 has 100 bpm and gives 13230
        // samples at 44100 Hz; tune 0 has 92 bpm and gives about 14380.43, hence the double.
        m_eighth = 30.0 / bpm * rate;
        // The key's root is a note from 45 to 52, taken from the hash so that neighbouring tunes
        // need not share a key.
        m_root = 45 + static_cast<int>(mix(m_tune, 1) % 8);
        for (int i = 0; i < 4; ++i) {
            m_progression[i] = kProgressions[m_tune % 4][i];
        }
    }

    void operator()(int64_t first, int32_t count, float* const* out, int32_t channels) const {
        for (int32_t i = 0; i < count; ++i) {
            double left = 0.0;
            double right = 0.0;
            frame(first + i, left, right);
            for (int32_t c = 0; c < channels; ++c) {
                // Channels beyond two lie between the left and the right mix.
                const double pan = channels == 1 ? 0.5 : static_cast<double>(c) / (channels - 1);
                const double v = (1.0 - pan) * left + pan * right;
                // The clamp keeps the range SampleGenerator promises, whatever the voices add up
                // to.
                out[c][i] = static_cast<float>(std::clamp(v, -1.0, 1.0));
            }
        }
    }

private:
    void frame(int64_t f, double& left, double& right) const {
        const double t = static_cast<double>(f) / m_rate;
        // Derived afresh from the frame number, so rounding cannot build up over a long piece.
        // With 13230 samples per eighth, frame 40000 lies in eighth 3, beat 1, bar 0, about 0.007
        // s after the eighth's onset and 0.307 s after the beat's.
        const int64_t eighth = static_cast<int64_t>(f / m_eighth);
        const double inEighth = (f - eighth * m_eighth) / m_rate;  // seconds since its onset
        const int64_t beat = eighth / 2;
        const int64_t bar = beat / 4;
        const int chord = m_root + m_progression[bar % 4];
        const double inBeat = inEighth + (eighth % 2) * (m_eighth / m_rate);
        const double inBar = t - bar * 8 * (m_eighth / m_rate);
        const double barSeconds = 8 * m_eighth / m_rate;

        // Chords: root, third, fifth an octave up, slightly detuned per side,
        // faded in and out with each bar.
        const bool minor = m_progression[bar % 4] == 9;
        // In a major key the chord nine semitones above the root is minor; those at 0, 5 and 7 are
        // major.
        const int third = minor ? 3 : 4;
        // Reaches zero at both bar ends, so the chord changes while silent and does not click;
        // 0.04 s into the bar it stands at 0.5.
        const double padEnv =
            std::min(1.0, inBar / 0.08) * std::min(1.0, (barSeconds - inBar) / 0.08);
        double padL = 0.0;
        double padR = 0.0;
        for (const int interval : {12, 12 + third, 19}) {
            const double hz = noteHz(chord + interval);
            padL += std::sin(2 * kPi * hz * 0.998 * t) + 0.3 * std::sin(4 * kPi * hz * t);
            padR += std::sin(2 * kPi * hz * 1.002 * t) + 0.3 * std::sin(4 * kPi * hz * t);
        }
        // Three notes of at most 1.3 each sum to 3.9, which this scale brings down to about 0.18.
        padL *= 0.045 * padEnv;
        padR *= 0.045 * padEnv;

        // Bass: the chord's root on every beat, plucked.
        const double bassHz = noteHz(chord - 12);
        // The 5 ms rise avoids a click at the onset; the decay falls to 1/e in a quarter of a
        // second.
        const double bassEnv = std::exp(-inBeat * 4.0) * std::min(1.0, inBeat / 0.005);
        const double bass =
            0.22 * bassEnv *
            (std::sin(2 * kPi * bassHz * inBeat) + 0.4 * std::sin(4 * kPi * bassHz * inBeat));

        // Melody: a pentatonic note on most eighths, chosen by position.
        static constexpr int kPentatonic[5] = {0, 2, 4, 7, 9};
        // The hash depends on the eighth alone, so every sample within it gets the same note.
        const uint32_t pick = mix(m_tune * 7919u + 3, static_cast<uint64_t>(eighth));
        double melody = 0.0;
        // One remainder in five is a rest. With root 45, a pick of 269 has remainder 4 and an odd
        // value above bit 8, giving 45 + 24 + 9 + 12 = note 90.
        if (pick % 5 != 0) {
            const int note =
                m_root + 24 + kPentatonic[pick % 5] + 12 * static_cast<int>((pick >> 8) % 2);
            const double hz = noteHz(note) * (1.0 + 0.003 * std::sin(2 * kPi * 5.5 * t));
            const double env = std::exp(-inEighth * 6.0) * std::min(1.0, inEighth / 0.01);
            melody = 0.16 * env *
                     (std::sin(2 * kPi * hz * inEighth) + 0.25 * std::sin(6 * kPi * hz * inEighth));
        }

        // Drums: kick on beats 1 and 3, snare on 2 and 4, a hi-hat on every eighth.
        double drums = 0.0;
        // Maps the 32-bit hash to -1 up to just below 1; a hash of 2147483648 gives 0.
        const double noise =
            static_cast<double>(mix(m_tune, static_cast<uint64_t>(f))) / 2147483648.0 - 1.0;
        if (eighth % 2 == 0) {
            if (beat % 2 == 0) {
                // The value starts at 140 and falls quickly towards 50, which gives the kick its
                // dropping pitch.
                const double sweep = 50.0 + 90.0 * std::exp(-inBeat * 30.0);
                drums += 0.35 * std::exp(-inBeat * 9.0) * std::sin(2 * kPi * sweep * inBeat);
            } else {
                drums += 0.16 * std::exp(-inBeat * 18.0) *
                         (noise + 0.5 * std::sin(2 * kPi * 190.0 * inBeat));
            }
        }
        const double hat = 0.05 * std::exp(-inEighth * 60.0) * noise;

        // Bass and drums sit in the centre, while the melody leans left and the hi-hat right.
        left = bass + padL + 0.8 * melody + 0.5 * hat + drums;
        right = bass + padR + 0.5 * melody + 0.8 * hat + drums;
    }

    uint32_t m_tune;
    int32_t m_rate;
    double m_eighth;  // samples per eighth note
    int m_root;
    int m_progression[4];
};

}  // namespace

bool writeOggVorbis(const std::string& path, const OggSynthOptions& options,
                    const SampleGenerator& generate, std::string* error) {
    if (options.channels < 1 || options.channels > 255 || options.rate < 1 || options.frames < 0 ||
        !generate) {
        fail(error,
             "channels must be 1 to 255, the rate positive and the frame count not negative");
        return false;
    }
    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        fail(error, "cannot create " + partial);
        return false;
    }
    // Set in advance because encode stays silent about failed writes; a refused format overwrites
    // it.
    std::string encodeError = "cannot write " + partial;
    bool ok = encode(out, options, generate, &encodeError);
    // fclose comes first in the condition so that the file is closed even after a failed encode.
    // Its result counts because buffered data may only fail to reach the disk here.
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        encodeError = "cannot rename " + partial + " to " + path;
        ok = false;
    }
    if (!ok) {
        std::remove(partial.c_str());
        fail(error, encodeError);
    }
    return ok;
}

SampleGenerator silence() {
    return [](int64_t, int32_t count, float* const* out, int32_t channels) {
        for (int32_t c = 0; c < channels; ++c) {
            std::fill(out[c], out[c] + count, 0.0f);
        }
    };
}

SampleGenerator tone(double hz, double amplitude, int32_t rate) {
    return
        [hz, amplitude, rate](int64_t first, int32_t count, float* const* out, int32_t channels) {
            for (int32_t i = 0; i < count; ++i) {
                // Time comes from the absolute frame, so the phase runs on between calls. For 1000
                // Hz at a rate of 8000, frame 2 is a quarter period in and yields the full
                // amplitude.
                const double t = static_cast<double>(first + i) / rate;
                const float v = static_cast<float>(amplitude * std::sin(2 * kPi * hz * t));
                for (int32_t c = 0; c < channels; ++c) {
                    out[c][i] = v;
                }
            }
        };
}

SampleGenerator musicLike(int32_t tune, int32_t rate) {
    // Copies of the returned std::function share this one object, which is sound because its call
    // operator is const.
    auto music = std::make_shared<MusicLike>(tune, rate);
    return [music](int64_t first, int32_t count, float* const* out, int32_t channelCount) {
        (*music)(first, count, out, channelCount);
    };
}

}  // namespace qvogg
