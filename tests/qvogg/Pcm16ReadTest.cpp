// SPDX-License-Identifier: MIT
// readPcm16 against ov_read: two decoders of one file read side by side, in
// reads of one size, give the same results and bytes call for call, for
// signals that clip, every channel layout the conversion treats apart, rooms
// of less than a frame (none and negative ones too) and rooms that split a
// vector, and chained links.

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "OggSynth.h"
#include "Pcm16Read.h"
#include "TestFiles.h"
#include "VorbisFileArgs.h"

namespace {

using namespace qvogg::vorbisfile;
using qvtest::TempFolder;

// A tone whose peaks go half as far again past full scale, so that the
// decoded floats clamp at both ends, and silence at its start and end, where
// the products lie close to the rounding's halfway points.
qvogg::SampleGenerator clippingTone(int32_t rate) {
    return [rate](int64_t first, int32_t count, float* const* data, int32_t channels) {
        for (int32_t c = 0; c < channels; ++c) {
            for (int32_t i = 0; i < count; ++i) {
                const double t = static_cast<double>(first + i) / rate;
                const double envelope = t < 0.1 || t > 0.9 ? 1e-4 : 1.5;
                data[c][i] =
                    static_cast<float>(envelope * std::sin(t * (440.0 + 110.0 * c) * 6.283));
            }
        }
    };
}

struct Read {
    long result;
    int link;
    ogg_int64_t position;
    std::vector<uint8_t> bytes;
};

std::vector<Read> readAll(const std::string& path, int room, bool viaReader) {
    std::vector<Read> reads;
    OggVorbis_File decoder;
    if (ov_fopen(path.c_str(), &decoder) != 0) {
        ADD_FAILURE() << "cannot open " << path;
        return reads;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(room > 0 ? room : 0) + 16, 0xA5);
    // A room of less than a frame is refused as long as samples remain, and
    // would never end; a few refusals are enough. A damaged stream's holes
    // are read past.
    int refusals = 0;
    for (int calls = 0; calls < 100000; ++calls) {
        int link = -7;
        const long got = viaReader ? qvogg::readPcm16(decoder, buffer.data(), room, &link)
                                   : ov_read(&decoder, reinterpret_cast<char*>(buffer.data()), room,
                                             kLittleEndian, kWordBytes, kSigned, &link);
        const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
        reads.push_back({got, link, ov_pcm_tell(&decoder),
                         std::vector<uint8_t>(buffer.begin(), buffer.begin() + kept)});
        // Nothing past the bytes reported is written.
        for (size_t i = kept; i < buffer.size(); ++i) {
            if (buffer[i] != 0xA5) {
                ADD_FAILURE() << "byte " << i << " written beyond the " << got << " reported";
                break;
            }
        }
        std::fill(buffer.begin(), buffer.end(), 0xA5);
        if (got == 0 || (got < 0 && ++refusals > 5)) {
            break;
        }
    }
    ov_clear(&decoder);
    return reads;
}

TEST(Pcm16Read, GivesOvReadsResultsAndBytesCallForCall) {
    TempFolder folder;
    const auto clipping = [&](int32_t channels) {
        return qvtest::makeOgg(folder.file("clip" + std::to_string(channels) + ".ogg"), 22050,
                               channels, 22050, clippingTone(22050));
    };
    // A link of channels channels after the clipping mono tone.
    const auto chain = [&](int32_t channels) {
        std::vector<uint8_t> bytes = qvtest::readFile(clipping(1));
        const std::string name = "chain" + std::to_string(channels);
        const std::vector<uint8_t> second = qvtest::readFile(
            qvtest::makeOgg(folder.file(name + "-2.ogg"), 22050, channels, 11025, {}, -1, 2));
        bytes.insert(bytes.end(), second.begin(), second.end());
        qvtest::writeFile(folder.file(name + ".ogg"), bytes);
        return folder.file(name + ".ogg");
    };
    struct Row {
        const char* name;
        std::function<std::string()> make;
    };
    const Row files[] = {
        {"stereo music", [&] { return qvtest::makeStereo66150(folder); }},
        {"mono music", [&] { return qvtest::makeMono22050(folder); }},
        {"stereo of 13 frames", [&] { return qvtest::makeStereo13(folder); }},
        {"mono, clipping", [&] { return clipping(1); }},
        {"stereo, clipping", [&] { return clipping(2); }},
        {"three channels, clipping", [&] { return clipping(3); }},
        {"six channels, clipping", [&] { return clipping(6); }},
        {"a chain of two mono links", [&] { return chain(1); }},
        // Each read's frames are sized by the link its samples come from.
        {"a chain of a mono and a stereo link", [&] { return chain(2); }},
        {"damaged in the middle", [&] { return qvtest::makeDamaged(folder); }},
    };
    for (const Row& file : files) {
        const std::string path = file.make();
        for (const int room : {-4, 0, 1, 3, 4, 12, 30, 4098, 65536, 1 << 22}) {
            SCOPED_TRACE(std::string(file.name) + ", room " + std::to_string(room));
            const std::vector<Read> expected = readAll(path, room, false);
            const std::vector<Read> actual = readAll(path, room, true);
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE("call " + std::to_string(i));
                EXPECT_EQ(actual[i].result, expected[i].result);
                EXPECT_EQ(actual[i].link, expected[i].link);
                EXPECT_EQ(actual[i].position, expected[i].position);
                ASSERT_EQ(actual[i].bytes, expected[i].bytes);
            }
        }
    }
}

}  // namespace
