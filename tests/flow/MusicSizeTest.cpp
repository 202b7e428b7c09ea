// SPDX-License-Identifier: MIT
// The sizes of the music pass's WAV copies, known from the Ogg pages alone,
// against what the conversion library really writes for the same streams.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "InstallNeed.h"
#include "OggPageReader.h"
#include "OggSynth.h"
#include "QvoggLibrary.h"
#include "TempFolder.h"

namespace {

struct Link {
    int32_t rate;
    int32_t channels;
    int64_t frames;
};

struct StreamRow {
    const char* name;
    std::vector<Link> links;  // several: a chained file
    // When above 0, the file is cut to this share of its bytes.
    double cutTo = 0;
};

int64_t sizeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The full and the reduced copy as the installer's music pass has the
// library write them: stages 0, 1, then 2, 3, 4, 1, and 5.
struct Written {
    int64_t full = -1;
    int64_t reduced = -1;
};

Written convert(MusicConverter& library, const std::string& source, const std::string& folder) {
    const QByteArray src = QByteArray::fromStdString(source);
    const std::string full = folder + "/Wav-Tune.wav";
    const std::string reduced = folder + "/Midi-Tune.wav";
    ::unlink(full.c_str());
    ::unlink(reduced.c_str());
    Written written;
    if (library.OggToWavQv(src, 0) >= 0) {
        library.OggToWavQv(QByteArray::fromStdString(full), 1);
        for (int stage : {2, 3, 4, 1}) {
            library.OggToWavQv(QByteArray::fromStdString(reduced), stage);
        }
        written = {sizeOf(full), sizeOf(reduced)};
    }
    library.OggToWavQv(src, 5);
    return written;
}

}  // namespace

TEST(MusicSize, CopiesFromThePagesMatchWhatTheLibraryWrites) {
    const StreamRow rows[] = {
        {"stereo 44100, 1.5 s", {{44100, 2, 66150}}},
        {"mono 22050, 2 s", {{22050, 1, 44100}}},
        {"a few frames", {{44100, 2, 13}}},
        {"no frames", {{44100, 2, 0}}},
        {"odd rate 11025, odd frames", {{11025, 2, 11025 * 3 + 1}}},
        {"odd rate 37800 mono", {{37800, 1, 50001}}},
        {"odd rate 8000, three channels", {{8000, 3, 16001}}},
        {"long: 40 s stereo", {{44100, 2, 44100 * 40 + 7}}},
        {"chained, same format", {{44100, 2, 30000}, {44100, 2, 20001}}},
        {"chained, mono after stereo", {{22050, 2, 22050}, {22050, 1, 11025}}},
        {"chained, stereo after mono", {{22050, 1, 22050}, {22050, 2, 30000}}},
        {"cut at two thirds", {{44100, 2, 44100 * 6}}, 2.0 / 3},
        {"cut in its first pages", {{44100, 1, 44100 * 3}}, 0.2},
    };
    const qvtest::TempFolder folder;
    QvoggLibrary library(QStringLiteral(QVOGG_LIBRARY_FOLDER));
    for (const StreamRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.path() + "/Wav-Tune.ogg";
        std::vector<char> whole;
        std::vector<OggPageReader::Stream> expected;
        int tune = 0;
        for (const Link& link : row.links) {
            qvogg::OggSynthOptions options;
            options.rate = link.rate;
            options.channels = link.channels;
            options.frames = link.frames;
            options.serial = 0x1000 + tune;
            const std::string part = folder.path() + "/part.ogg";
            std::string error;
            ASSERT_TRUE(
                qvogg::writeOggVorbis(part, options, qvogg::musicLike(tune++, link.rate), &error))
                << error;
            const std::vector<char> bytes = bytesOf(part);
            whole.insert(whole.end(), bytes.begin(), bytes.end());
            expected.push_back({link.channels, link.rate, link.frames});
        }
        if (row.cutTo > 0) {
            whole.resize(static_cast<size_t>(static_cast<double>(whole.size()) * row.cutTo));
        }
        writeBytes(path, whole);

        const std::optional<std::vector<OggPageReader::Stream>> streams =
            OggPageReader::read(QByteArray::fromStdString(path));
        ASSERT_TRUE(streams.has_value());
        ASSERT_EQ(streams->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*streams)[i].channels, expected[i].channels);
            EXPECT_EQ((*streams)[i].rate, expected[i].rate);
            if (row.cutTo == 0) {
                EXPECT_EQ((*streams)[i].frames, expected[i].frames);
            }
        }

        const std::optional<InstallNeed::MusicCopies> copies = InstallNeed::musicCopies(*streams);
        const Written written = convert(library, path, folder.path());
        if (!copies) {
            EXPECT_EQ(written.full, -1) << "the library converted what the pages call undecodable";
            continue;
        }
        EXPECT_EQ(copies->full, written.full);
        EXPECT_EQ(copies->reduced, written.reduced);
    }
}

TEST(MusicSize, WhatIsNoOggVorbisStreamHasNoCopies) {
    const qvtest::TempFolder folder;
    const std::string junk = folder.path() + "/junk.ogg";
    writeBytes(junk, std::vector<char>(5000, 'x'));
    EXPECT_FALSE(OggPageReader::read(QByteArray::fromStdString(junk)).has_value());
    EXPECT_FALSE(
        OggPageReader::read(QByteArray::fromStdString(folder.path() + "/missing.ogg")).has_value());
    writeBytes(junk, {});
    EXPECT_FALSE(OggPageReader::read(QByteArray::fromStdString(junk)).has_value());
}
