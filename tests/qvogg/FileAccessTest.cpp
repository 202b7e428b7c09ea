// SPDX-License-Identifier: MIT
// The library's one writer of files: how it treats links, things that are
// not files, long names and what killed writes left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "TestFiles.h"

namespace {

const std::vector<uint8_t> kImage{'R', 'I', 'F', 'F', 1, 2, 3};

bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link is written through and stays a link; a device, a named pipe or a
// socket is never replaced (nor opened: a pipe would hang the write); a name
// as long as the file system takes is written.
TEST(FileAccess, WritesThroughLinksAndRefusesWhatIsNoFile) {
    qvtest::TempFolder folder;
    qvtest::writeFile(folder.file("real.wav"), {9});
    ASSERT_EQ(symlink("real.wav", folder.file("link.wav").c_str()), 0);
    ASSERT_EQ(symlink(folder.file("link.wav").c_str(), folder.file("chain.wav").c_str()), 0);
    ASSERT_EQ(symlink("made.wav", folder.file("dangling.wav").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", folder.file("null.wav").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.file("fifo.wav").c_str(), 0644), 0);
    ASSERT_EQ(symlink("loop.wav", folder.file("loop.wav").c_str()), 0);
    const std::string longName = std::string(251, 'w') + ".wav";

    struct Row {
        std::string target;
        bool written;
        std::string holder;  // the file that holds the image when written
    };
    const Row rows[] = {
        {"link.wav", true, "real.wav"},
        {"chain.wav", true, "real.wav"},
        {"dangling.wav", true, "made.wav"},
        {"null.wav", false, ""},
        {"fifo.wav", false, ""},
        {"loop.wav", false, ""},
        {longName, true, longName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.substr(0, 20));
        const std::string path = folder.file(row.target);
        EXPECT_EQ(qvogg::replaceFile(path.c_str(), kImage.data(), kImage.size()), row.written);
        if (row.written) {
            EXPECT_EQ(qvtest::readFile(folder.file(row.holder)), kImage);
            EXPECT_EQ(isLink(path), row.holder != row.target);
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat(folder.file("fifo.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Nothing but what the rows made: no temporary file is left.
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"chain.wav", "dangling.wav", "fifo.wav", "link.wav",
                                        "loop.wav", "made.wav", "null.wav", "real.wav", longName}));
}

// Only the library's own temporary files that no live write holds are
// removed; a user's files of similar names stay.
TEST(FileAccess, LeftoverCleanUpTakesOnlyAbandonedTemporaryFilesOfItsOwn) {
    qvtest::TempFolder folder;
    qvtest::writeFile(folder.file(".qvogg-Ab12Cd.tmp"), {1});
    qvtest::writeFile(folder.file(".qvogg-Held01.tmp"), {2});
    qvtest::writeFile(folder.file(".Theme.wav.qvogg-123-4-5"), {3});
    qvtest::writeFile(folder.file(".qvogg-toolong1.tmp"), {4});
    const int held = open(folder.file(".qvogg-Held01.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_TRUE(qvogg::replaceFile(folder.file("Theme.wav").c_str(), kImage.data(), kImage.size()));
    close(held);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{".Theme.wav.qvogg-123-4-5", ".qvogg-Held01.tmp",
                                        ".qvogg-toolong1.tmp", "Theme.wav"}));
}

// qvogg-convert names a target or a source that is no file as what it is,
// instead of waiting on a pipe that nobody writes.
TEST(FileAccess, ConvertSaysWhenTheTargetIsNoFile) {
    qvtest::TempFolder folder;
    const std::string source = qvtest::makeStereo13(folder);
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const std::vector<std::string> rows[] = {
        {QVOGG_CONVERT_FILE, source, "-o", pipe},
        {QVOGG_CONVERT_FILE, pipe, "-o", folder.file("out.wav")},
    };
    for (const std::vector<std::string>& args : rows) {
        SCOPED_TRACE(args[1]);
        const qvtest::RunResult run = qvtest::runProgram(args, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
}

// Writers in one folder at once: each one's clean-up of leftovers must never
// take another's fresh temporary file for one (it is unlocked for a moment
// after it is made), or that writer's rename finds nothing to rename.
TEST(FileAccess, ConcurrentWritersInOneFolderAllLand) {
    qvtest::TempFolder folder;
    const std::string tune = qvtest::makeStereo13(folder);
    std::vector<std::string> args = {QVOGG_CONVERT_FILE, "-q", "-j", "8", "--both"};
    for (int i = 0; i < 24; ++i) {
        const std::string source = folder.file("t" + std::to_string(i) + ".ogg");
        std::filesystem::copy_file(tune, source);
        args.push_back(source);
    }
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const qvtest::RunResult run = qvtest::runProgram(args, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (int i = 0; i < 24; ++i) {
            std::filesystem::remove(folder.file("t" + std::to_string(i) + ".wav"));
            std::filesystem::remove(folder.file("Midi-t" + std::to_string(i) + ".wav"));
        }
    }
}

}  // namespace
