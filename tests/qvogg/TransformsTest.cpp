// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "HalveRateKernel.h"
#include "TestFiles.h"
#include "WaveImage.h"

namespace {

using qvogg::WaveImage;

// The filter's definition, evaluated one output at a time into a separate
// array: S and W over the taps whose input frame exists, each accumulated from
// 0.0 in increasing tap order, S / W truncated toward zero.
double weightSum(int64_t k, int64_t n) {
    double w = 0.0;
    for (int t = 0; t < 10; ++t) {
        // Output k is centred between input frames 2k and 2k + 1, under taps 4 and 5, and its
        // window runs from 2k - 4 to 2k + 5. Since n counts output frames, 2 * n input frames may
        // be used. For k = 0 this leaves taps 4 to 9.
        const int64_t f = 2 * k - 4 + t;
        if (f >= 0 && f < 2 * n) {
            w += qvogg::kHalveRateWeights[t];
        }
    }
    return w;
}

// Handles each channel of interleaved samples by itself and returns a new array, so no input is
// overwritten before a later output needs it. The optimized kernels are compared with this result.
std::vector<int16_t> referenceHalve(const std::vector<int16_t>& in, int channels) {
    // The integer division drops an odd last frame: 25 stereo frames are 50 samples, and 50 / 4
    // gives 12 outputs. A single frame gives none.
    const int64_t n = static_cast<int64_t>(in.size()) / (2 * channels);
    std::vector<int16_t> out(n * channels);
    for (int c = 0; c < channels; ++c) {
        for (int64_t k = 0; k < n; ++k) {
            double s = 0.0;
            for (int t = 0; t < 10; ++t) {
                const int64_t f = 2 * k - 4 + t;
                if (f >= 0 && f < 2 * n) {
                    s += qvogg::kHalveRateWeights[t] * in[f * channels + c];
                }
            }
            // The conversion to int32_t cuts off the fraction toward zero for both signs. Dividing
            // by the sum of the weights in use keeps the level steady at the ends, where part of
            // the window is missing.
            out[k * channels + c] = static_cast<int16_t>(static_cast<int32_t>(s / weightSum(k, n)));
        }
    }
    return out;
}

std::vector<int16_t> repeat(int16_t value, size_t count) {
    return std::vector<int16_t>(count, value);
}

// A braced {2} among the parts is a vector holding the one sample 2, not two samples.
std::vector<int16_t> concat(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<int16_t> impulse(size_t frames, size_t at) {
    std::vector<int16_t> v(frames, 0);
    v[at] = 10000;
    return v;
}

// Copying the bytes is the defined way to view a double as an integer. Comparing the patterns also
// tells apart values that print alike.
uint64_t bitsOf(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

TEST(HalveRate, WeightsAndWeightSumsAreTheExactDoubles) {
    // The table is symmetric, tap t having the same weight as tap 9 - t. That makes outputs at
    // opposite ends of a signal use the same weights in reverse order.
    const uint64_t patterns[10] = {0x3FF0000000000000, 0x404B4CCCCCCCCCCD, 0x4091226666666666,
                                   0x40BFA7199999999A, 0x40D582A000000000, 0x40D582A000000000,
                                   0x40BFA7199999999A, 0x4091226666666666, 0x404B4CCCCCCCCCCD,
                                   0x3FF0000000000000};
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(bitsOf(qvogg::kHalveRateWeights[t]), patterns[t]);
    }
    // The order of accumulation shows in the last bit.
    EXPECT_EQ(weightSum(0, 100), 53308.299999999996);
    EXPECT_EQ(weightSum(1, 100), 62507.99999999999);
    EXPECT_EQ(weightSum(50, 100), 62563.6);
    // Output 98 adds taps 0 to 7, the mirror image of taps 2 to 9 at output 1, and yet the sums
    // differ in the last digit because the additions run the other way round. EXPECT_EQ compares
    // exactly; a check with a tolerance would miss this.
    EXPECT_EQ(weightSum(98, 100), 62508.0);
    EXPECT_EQ(weightSum(99, 100), 53308.3);
}

TEST(HalveRate, FiltersAndDecimatesEachChannel) {
    struct Row {
        const char* name;
        int32_t channels, rate;
        std::vector<int16_t> in, expected;
        int32_t expectedRate;
    };
    // The left channel climbs from -9000 to 14000 while the right one stays at 1000, so any mixing
    // of channels shows. Frame 24 holds the two extremes, which would visibly disturb the last
    // output if it were used.
    const std::vector<int16_t> ramp25 = [] {
        std::vector<int16_t> v;
        for (int f = 0; f < 25; ++f) {
            v.push_back(static_cast<int16_t>(f == 24 ? 32767 : f * 1000 - 9000));
            v.push_back(static_cast<int16_t>(f == 24 ? -32768 : 1000));
        }
        return v;
    }();
    // Constant input does not always come back unchanged: S / W can fall just below the integer,
    // and truncation then gives 2 for 3 or 32766 for 32767. An impulse at frame 10 reaches output
    // 5 through tap 4 and gives 3520, but at frame 0 the same tap is divided by the smaller sum
    // 53308.3 and gives 4131. With two frames just the equal middle taps remain, so 100 and 200
    // give 150.
    const Row rows[] = {
        {"all 3", 1, 44100, repeat(3, 20), concat({{2}, repeat(3, 8), {2}}), 22050},
        {"all 7", 1, 44100, repeat(7, 20), concat({repeat(7, 9), {6}}), 22050},
        {"all 32767", 1, 44100, repeat(32767, 20), concat({repeat(32767, 9), {32766}}), 22050},
        {"all -32768", 1, 44100, repeat(-32768, 20), repeat(-32768, 10), 22050},
        {"impulse at frame 10",
         1,
         44100,
         impulse(24, 10),
         {0, 0, 0, 8, 1295, 3520, 175, 0, 0, 0, 0, 0},
         22050},
        {"impulse at frame 0", 1, 44100, impulse(24, 0), concat({{4131, 175}, repeat(0, 10)}),
         22050},
        {"odd rate rounds down", 1, 11025, repeat(0, 24), repeat(0, 12), 5512},
        // 25 frames: frame 24 is not used and the channels do not mix.
        {"stereo, last odd frame", 2, 44100, ramp25,
         referenceHalve(std::vector<int16_t>(ramp25.begin(), ramp25.end() - 2), 2), 22050},
        // Shorter than every full window: only frames that exist are weighed.
        {"two frames", 1, 44100, {100, 200}, {150}, 22050},
        {"one frame", 1, 44100, {1234}, {}, 22050},
        {"no frames", 2, 44100, {}, {}, 22050},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveImage image;
        qvtest::fillImage16(image, row.channels, row.rate, row.in);
        image.HalveRate();
        EXPECT_EQ(qvtest::samplesOf(image), row.expected);
        EXPECT_EQ(image.pcmBytes, static_cast<int32_t>(2 * row.expected.size()));
        EXPECT_EQ(image.sampleRate, row.expectedRate);
        EXPECT_EQ(image.channels, row.channels);
        EXPECT_EQ(image.bytesPerSample, 2);
    }
    // The channels of the stereo row, filtered one by one, give the same.
    const std::vector<int16_t> left =
        referenceHalve(concat({{-9000, -8000, -7000, -6000, -5000, -4000, -3000, -2000,
                                -1000, 0,     1000,  2000,  3000,  4000,  5000,  6000,
                                7000,  8000,  9000,  10000, 11000, 12000, 13000, 14000}}),
                       1);
    // The same ramp is filtered as stereo and then compared with two mono references, so the check
    // does not rest on how referenceHalve steps through interleaved samples.
    WaveImage stereo;
    qvtest::fillImage16(stereo, 2, 44100, ramp25);
    stereo.HalveRate();
    const std::vector<int16_t> out = qvtest::samplesOf(stereo);
    ASSERT_EQ(out.size(), 24u);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(out[2 * k], left[k]) << k;
        EXPECT_EQ(out[2 * k + 1], referenceHalve(repeat(1000, 24), 1)[k]) << k;
    }
}

// The filter works on 16-bit samples. For an 8-bit image it must leave the rate alone too, since
// halving that without dropping frames would change the playing speed.
TEST(HalveRate, LeavesAnEightBitImageAlone) {
    WaveImage image;
    const std::vector<uint8_t> pcm = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    qvtest::fillImage(image, 1, 1, 22050, pcm);
    image.HalveRate();
    EXPECT_EQ(qvtest::pcmOf(image), pcm);
    EXPECT_EQ(image.sampleRate, 22050);
}

// Every kernel, on random data across block edges, gives the bits of the
// definition evaluated one output at a time; so does the reduced copy of one
// or two channels, made out of place in two ranges, against that definition
// followed by the mean of both channels and the 8-bit narrowing.
TEST(HalveRate, EveryKernelMatchesTheScalarDefinition) {
    // The fixed seed repeats the same data on every run of a build, so a mismatch can be
    // reproduced.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_int_distribution<int> pattern(0, 40);
    const qvogg::HalveRateKernel kernels[] = {qvogg::HalveRateKernel::automatic,
                                              qvogg::HalveRateKernel::portable,
                                              qvogg::HalveRateKernel::avx2};
    const int channelCounts[] = {1, 2, 3, 6};
    const int frameCounts[] = {0,  1,   2,   3,   5,   11,  12,   13,  14,
                               25, 510, 511, 512, 513, 514, 1031, 4099};
    for (const auto kernel : kernels) {
        // A kernel that this machine cannot run is skipped and does not count as a failure.
        if (!qvogg::halveRateKernelAvailable(kernel)) {
            continue;
        }
        for (const int channels : channelCounts) {
            for (const int frames : frameCounts) {
                SCOPED_TRACE(::testing::Message()
                             << "kernel " << static_cast<int>(kernel) << ", " << channels
                             << " channels, " << frames << " frames");
                // Runs of one value make S / W land on an integer, where the
                // last bit of the sum decides the truncated result; single
                // samples between them, some at the ends of the range.
                std::vector<int16_t> in(static_cast<size_t>(frames) * channels);
                for (int c = 0; c < channels; ++c) {
                    int16_t value = 0;
                    int left = 0;
                    for (int f = 0; f < frames; ++f) {
                        if (left == 0) {
                            // Kind 0 gives one sample at either end of the range, kinds 1 to 7 one
                            // random sample, and kinds 8 to 40 a run of that many equal samples. A
                            // run of ten or more can fill a whole filter window.
                            const int kind = pattern(random);
                            left = kind < 8 ? 1 : kind;
                            value = static_cast<int16_t>(
                                kind == 0 ? (sample(random) < 0 ? -32768 : 32767) : sample(random));
                        }
                        in[static_cast<size_t>(f) * channels + c] = value;
                        --left;
                    }
                }
                std::vector<uint8_t> pcm(in.size() * 2);
                if (!in.empty()) {
                    std::memcpy(pcm.data(), in.data(), pcm.size());
                }
                const int32_t n = frames / 2;
                // halveRatePcm works in place and overwrites pcm, so the original is saved here
                // for the two reducedCopyRange calls below.
                const std::vector<uint8_t> source = pcm;
                qvogg::halveRatePcm(pcm.data(), channels, n, kernel);
                const std::vector<int16_t> expected = referenceHalve(in, channels);
                std::vector<int16_t> got(expected.size());
                if (!got.empty()) {
                    // The halved samples lie at the start of the buffer. What remains behind them
                    // is not compared.
                    std::memcpy(got.data(), pcm.data(), got.size() * 2);
                }
                EXPECT_EQ(got, expected);
                if (channels > 2) {
                    continue;
                }
                std::vector<uint8_t> expectedReduced(static_cast<size_t>(n));
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t first = expected[static_cast<size_t>(k) * channels];
                    // The sum is formed in 32 bits, where two 16-bit samples cannot overflow, and
                    // starts from the halved samples after their truncation. Averaging before the
                    // filter could round differently.
                    const int32_t mono =
                        channels == 2 ? (first + expected[static_cast<size_t>(k) * 2 + 1]) / 2
                                      : first;
                    expectedReduced[k] =
                        static_cast<uint8_t>((static_cast<uint16_t>(mono) >> 8) ^ 0x80);
                }
                // One byte more than needed, filled with a marker value, shows whether a kernel
                // that stores whole vectors runs past the last output.
                std::vector<uint8_t> reduced(static_cast<size_t>(n) + 1, 0xee);
                const int32_t split = n / 3;
                // The two calls cover outputs 0 to split - 1 and split to n - 1. Both get the
                // whole source and the full n, as windows near the split reach input on its other
                // side, while the destination points at the first output of the range. With 1031
                // frames n is 515 and split is 171; with n below 3 the first range is empty.
                qvogg::reducedCopyRange(source.data(), channels, n, 0, split, reduced.data(),
                                        kernel);
                qvogg::reducedCopyRange(source.data(), channels, n, split, n,
                                        reduced.data() + split, kernel);
                // Nothing is stored beyond the last output.
                EXPECT_EQ(reduced.back(), 0xee);
                reduced.pop_back();
                EXPECT_EQ(reduced, expectedReduced);
            }
        }
    }
}

TEST(MixToMono, AveragesTwoChannelsTruncatingTowardZero) {
    struct Row {
        const char* name;
        int32_t bytesPerSample;
        std::vector<uint8_t> in, expected;
    };
    // Writes each sample low byte first, the byte order of the image's PCM data, whatever the
    // order of the machine that runs the test.
    auto le = [](std::initializer_list<int16_t> samples) {
        std::vector<uint8_t> bytes;
        for (const int16_t s : samples) {
            bytes.push_back(static_cast<uint8_t>(s & 0xff));
            bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
        }
        return bytes;
    };
    // Truncation shows on odd sums: -3 + 0 gives -1 and not -2, -5 - 6 gives -5, and -32768 +
    // 32767 gives 0. 8-bit samples are averaged as unsigned values, so 255 and 0 give 127.
    const Row rows[] = {
        {"16-bit", 2, le({-3, 0, 1, 0, 3, 0, -5, -6, -32768, 32767}), le({-1, 0, 1, -5, 0})},
        {"8-bit", 1, {255, 0, 127, 128}, {127, 127}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveImage image;
        qvtest::fillImage(image, 2, row.bytesPerSample, 44100, row.in);
        image.MixToMono();
        EXPECT_EQ(image.channels, 1);
        EXPECT_EQ(qvtest::pcmOf(image), row.expected);
        EXPECT_EQ(image.bytesPerSample, row.bytesPerSample);
        EXPECT_EQ(image.sampleRate, 44100);
    }
}

TEST(MixToMono, DropsIncompleteFramesAndLeavesOtherChannelCountsAlone) {
    struct Row {
        const char* name;
        int32_t channels, bytesPerSample, pcmBytes, expectedChannels, expectedBytes;
    };
    // A 16-bit stereo frame takes 4 bytes, so 39 bytes hold 9 frames and leave 9 * 2 = 18 bytes of
    // mono. At 8 bits a frame takes 2 bytes, and 11 bytes leave 5.
    const Row rows[] = {
        {"16-bit, 39 bytes", 2, 2, 39, 1, 18},
        {"8-bit, 11 bytes", 2, 1, 11, 1, 5},
        {"one channel", 1, 2, 40, 1, 40},
        {"three channels", 3, 2, 60, 3, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveImage image;
        const std::vector<uint8_t> pcm(row.pcmBytes, 0x10);
        qvtest::fillImage(image, row.channels, row.bytesPerSample, 44100, pcm);
        image.MixToMono();
        EXPECT_EQ(image.channels, row.expectedChannels);
        EXPECT_EQ(image.pcmBytes, row.expectedBytes);
        if (row.channels != 2) {
            EXPECT_EQ(qvtest::pcmOf(image), pcm);
        }
    }
}

TEST(To8Bit, KeepsTheHighByteWithItsTopBitInverted) {
    WaveImage image;
    // The low byte is dropped without rounding, so 255 gives 128 just as 0 does, while 256 gives
    // 129. For -257, which is 0xfeff, the high byte 0xfe becomes 0x7e, or 126.
    qvtest::fillImage16(image, 1, 44100, {0, -1, 255, 256, -257, -32768, 32767});
    image.To8Bit();
    EXPECT_EQ(qvtest::pcmOf(image), (std::vector<uint8_t>{128, 127, 128, 129, 126, 0, 255}));
    EXPECT_EQ(image.bytesPerSample, 1);

    WaveImage odd;
    // 23 bytes hold 11 whole samples; the odd byte at the end is dropped.
    qvtest::fillImage(odd, 1, 2, 44100, std::vector<uint8_t>(23, 0));
    odd.To8Bit();
    EXPECT_EQ(odd.pcmBytes, 11);

    // Once 8-bit, nothing changes any more.
    const std::vector<uint8_t> before = qvtest::pcmOf(image);
    // A second narrowing would take pairs of 8-bit samples for 16-bit ones and halve the data, so
    // both calls have to notice the sample size and do nothing.
    image.To8Bit();
    image.HalveRate();
    EXPECT_EQ(qvtest::pcmOf(image), before);
    EXPECT_EQ(image.sampleRate, 44100);
}

}  // namespace

namespace {

// MixToMono and To8Bit on longer random images, against their per-sample
// definitions (lengths around the sizes the loops step by).
TEST(Transforms, MixAndNarrowMatchTheirDefinitionOnRandomData) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int bytes : {0, 1, 3, 31, 32, 33, 63, 64, 65, 1001, 4096, 4099}) {
        SCOPED_TRACE(bytes);
        std::vector<uint8_t> pcm(bytes);
        for (uint8_t& b : pcm) {
            b = static_cast<uint8_t>(byte(random));
        }
        std::vector<uint8_t> mono16, mono8, narrow;
        // The condition admits complete 4-byte frames, so with 33 bytes the last byte is ignored,
        // and lengths below 4 expect an empty result.
        for (int i = 0; i + 3 < bytes; i += 4) {
            const int16_t mean =
                static_cast<int16_t>((static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8) +
                                      static_cast<int16_t>(pcm[i + 2] | pcm[i + 3] << 8)) /
                                     2);
            mono16.push_back(static_cast<uint8_t>(mean));
            mono16.push_back(static_cast<uint8_t>(static_cast<uint16_t>(mean) >> 8));
        }
        // Both results use up two bytes per output, so they share the loop: for mono8 the pair is
        // a stereo frame of 8-bit samples, for narrow it is one 16-bit sample.
        for (int i = 0; i + 1 < bytes; i += 2) {
            mono8.push_back(static_cast<uint8_t>((pcm[i] + pcm[i + 1]) / 2));
            const int16_t sample = static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8);
            // Shifting the signed sample and adding 128 is another way to invert the top bit of
            // the high byte: -257 >> 8 is -2, which gives 126 as in the To8Bit test.
            narrow.push_back(static_cast<uint8_t>((sample >> 8) + 128));
        }
        WaveImage image;
        qvtest::fillImage(image, 2, 2, 44100, pcm);
        image.MixToMono();
        EXPECT_EQ(qvtest::pcmOf(image), mono16);
        // The image is filled again before each transform, because the one before has replaced its
        // samples and changed its channel count or sample size.
        qvtest::fillImage(image, 2, 1, 44100, pcm);
        image.MixToMono();
        EXPECT_EQ(qvtest::pcmOf(image), mono8);
        qvtest::fillImage(image, 2, 2, 44100, pcm);
        image.To8Bit();
        EXPECT_EQ(qvtest::pcmOf(image), narrow);
    }
}

}  // namespace
