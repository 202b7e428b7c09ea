// SPDX-License-Identifier: MIT
// What the space check counts for a tree copied onto install folders in
// different states, exactly: the folders and files the copy makes, the files
// it keeps or replaces, and the manifest that lists them.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <string>

#include "DiskSpace.h"
#include "InstallManifest.h"
#include "InstallNeed.h"
#include "OggPageReader.h"
#include "OggSynth.h"
#include "TestPrefix.h"
#include "clsFso.h"

namespace {

constexpr uint64_t kBlock = 4096;
// The modification time the check gives every file line: as wide as any.
constexpr int64_t kWidestStamp = 1'000'000'000'000'000'000;

class InstallNeedTest : public TestPrefix {
protected:
    // The tree below C:\src measured for a copy into C:\dest, with the
    // music folder C:\dest\music; the record folder C:\rec does not exist
    // and is counted to the byte, so that passingRecord is the manifest's
    // size.
    InstallNeed::Need measure(bool overWrite) {
        tree.folder = QStringLiteral("C:\\src\\");
        tree.entries = fso.ListTree(tree.folder, {});
        InstallNeed::Plan plan;
        plan.tree = &tree;
        plan.installFolder = QStringLiteral("C:\\dest\\");
        plan.overWrite = overWrite;
        plan.musicFolder = QStringLiteral("C:\\dest\\music");
        plan.recordFolder = QStringLiteral("C:\\rec\\");
        plan.recordFile = QStringLiteral("C:\\rec\\record.ini");
        plan.manifestFile = QStringLiteral("C:\\rec\\qvsetup-manifest.txt");
        plan.installBlock = kBlock;
        plan.recordBlock = 1;
        return InstallNeed(fso).measure(plan);
    }

    uint64_t allocated(const QString& relative) const {
        return DiskSpace::allocatedBytes(QFile::encodeName(driveC(relative)));
    }

    clsFso fso;
    SourceTree tree;
};

TEST_F(InstallNeedTest, CountsWhatTheCopyMakesInEachStateOfTheInstallFolder) {
    const QStringList files = {"a.txt", "sub/b.txt", "sub/deep/c.txt", "other/d.txt"};
    for (const QString& file : files) {
        writeBytes(driveC("src/" + file), "data");
    }
    const auto copyOf = [this](const QStringList& which) {
        for (const QString& file : which) {
            writeBytes(driveC("dest/" + file), "data");
        }
    };
    struct Row {
        const char* name;
        std::function<void()> prepare;
        bool overWrite;
        QStringList newFolders;  // below C:\dest, C:\dest itself as ""
        QStringList written;     // the files copied
        QStringList replaced;    // the written ones that exist
    };
    const Row rows[] = {
        {"nothing there yet", [] {}, false, {"", "sub", "sub/deep", "other"}, files, {}},
        {"the whole tree there, kept", [&] { copyOf(files); }, false, {}, {}, {}},
        {"the whole tree there, replaced", [&] { copyOf(files); }, true, {}, files, files},
        {"part of the tree there, its names in capitals",
         [&] { copyOf({"SUB/B.TXT"}); },
         false,
         {"sub/deep", "other"},
         {"a.txt", "sub/deep/c.txt", "other/d.txt"},
         {}},
        {"a file where a folder of the tree goes",
         [&] {
             copyOf({"a.txt"});
             writeBytes(driveC("dest/sub"), "data");
         },
         true,
         {"sub", "sub/deep", "other"},
         files,
         {"a.txt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(driveC("dest")).removeRecursively();
        row.prepare();
        uint64_t grows = 0;
        uint64_t passing = 0;  // one worker: the largest replaced file
        for (const QString& file : row.replaced) {
            grows += kBlock - std::min(kBlock, allocated("dest/" + file));
            passing = std::max(passing, std::min(kBlock, allocated("dest/" + file)));
        }
        const InstallNeed::Need need = measure(row.overWrite);

        InstallManifest manifest;
        manifest.addInstallFolder(QStringLiteral("C:\\dest\\"));
        for (const QString& folder : row.newFolders) {
            manifest.addFolder(QString("C:\\dest\\" + folder).replace('/', '\\'));
        }
        for (const QString& file : row.written) {
            manifest.addFile(QString("C:\\dest\\" + file).replace('/', '\\'),
                             {static_cast<int64_t>(kBlock), kWidestStamp});
        }
        const uint64_t written = row.written.size() - row.replaced.size();
        EXPECT_EQ(need.tree, (row.newFolders.size() + written) * kBlock + grows);
        EXPECT_EQ(need.passingInstall, passing);
        EXPECT_EQ(need.passingRecord, static_cast<uint64_t>(manifest.text().size()));
        EXPECT_EQ(need.music, 0u);
    }
}

// The files of the tree's music folder that the music pass reads or would
// overwrite, whatever the case of their names: a copy already there is not
// counted again.
TEST_F(InstallNeedTest, CountsTheMusicCopiesThatTheTreeDoesNotBringAlready) {
    qvogg::OggSynthOptions options;
    options.rate = 22050;
    options.channels = 1;
    options.frames = 30001;
    std::string error;
    const QString tune = temp() + "/tune.ogg";
    ASSERT_TRUE(qvogg::writeOggVorbis(QFile::encodeName(tune).toStdString(), options,
                                      qvogg::musicLike(3, options.rate), &error))
        << error;
    const std::optional<std::vector<OggPageReader::Stream>> streams =
        OggPageReader::read(QFile::encodeName(tune));
    ASSERT_TRUE(streams.has_value());
    const std::optional<InstallNeed::MusicCopies> copies = InstallNeed::musicCopies(*streams);
    ASSERT_TRUE(copies.has_value());
    const uint64_t full = DiskSpace::roundUp(static_cast<uint64_t>(copies->full), kBlock);
    const uint64_t reduced = DiskSpace::roundUp(static_cast<uint64_t>(copies->reduced), kBlock);

    struct Row {
        const char* source;  // in the music folder
        const char* other;   // beside it, or ""
        uint64_t music;
    };
    const Row rows[] = {
        {"Wav-T.ogg", "", full + reduced},
        {"WAV-T.OGG", "", full + reduced},
        {"曲.ogg", "", full + reduced},
        {"Wav-T.ogg", "Wav-T.wav", reduced},
        {"Wav-T.ogg", "WAV-T.WAV", reduced},
        {"Wav-T.ogg", "midi-t.MID", full},
        {"Wav-T.ogg", "Midi-T.wav.txt", full + reduced},
        {"T.Ogg", "t.wav", reduced},
        {"T.Ogg", "Midi-T.Wav", full},
        {"T.ogg.bak", "", full + reduced},
        {"T.txt", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " beside " + row.other);
        QDir(driveC("src")).removeRecursively();
        QDir(driveC("src/music")).mkpath(".");
        ASSERT_TRUE(QFile::copy(tune, driveC("src/music/") + QString::fromUtf8(row.source)));
        if (*row.other != '\0') {
            writeBytes(driveC("src/music/") + QString::fromUtf8(row.other), "data");
        }
        EXPECT_EQ(measure(false).music, row.music);
    }
}

}  // namespace
