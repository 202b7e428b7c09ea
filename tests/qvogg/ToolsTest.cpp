// qvogg-convert and qvogg-synth, run as programs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

class ToolsTest : public ::testing::Test {
protected:
    qvtest::RunResult convert(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {QVOGG_CONVERT_FILE};
        argv.insert(argv.end(), args.begin(), args.end());
        return qvtest::runProgram(argv, folder.path());
    }

    qvtest::TempFolder folder;
};

TEST_F(ToolsTest, ConvertSaysWhatItWroteOrWhyNot) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::string notOgg = folder.file("notes.txt");
    qvtest::writeFile(notOgg, {'h', 'i'});
    const std::string readOnly = folder.file("locked.wav");
    qvtest::writeFile(readOnly, {1});
    chmod(readOnly.c_str(), 0444);
    const std::string out = folder.file("out.wav");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string says;  // in stdout on success, in stderr otherwise
        int64_t writes;    // bytes of out.wav afterwards, -1 for none
    };
    const Row rows[] = {
        {"full quality",
         {source, out},
         0,
         "out.wav: 44100 Hz, 2 channels, 16 bits, 264646 bytes",
         264646},
        {"reduced",
         {"--reduced", source, out},
         0,
         "out.wav: 22050 Hz, 1 channel, 8 bits, 33121 bytes",
         33121},
        {"flags 3",
         {"--flags", "3", source, out},
         0,
         "22050 Hz, 1 channel, 16 bits, 66196 bytes",
         66196},
        {"flags out of range", {"--flags", "8", source, out}, 2, "--flags must be 0 to 7", -1},
        {"negative flags", {"--flags", "-1", source, out}, 2, "--flags must be 0 to 7", -1},
        {"destination is the source", {source, source}, 2, "the same file", -1},
        {"missing source", {folder.file("none.ogg"), out}, 1, "cannot open", -1},
        {"not Ogg Vorbis", {notOgg, out}, 1, "not an Ogg Vorbis stream", -1},
        {"damaged", {qvtest::makeDamaged(folder), out}, 1, "damaged Ogg Vorbis stream", -1},
        {"missing folder", {source, folder.file("no/out.wav")}, 1, "cannot write", -1},
        {"read-only destination", {source, readOnly}, 1, "cannot write", -1},
        {"flags not a number", {"--flags", "x", source, out}, 2, "--flags needs a number", -1},
        {"one file only", {source}, 2, "usage:", -1},
        {"unknown option", {"--fast", source, out}, 2, "unknown option --fast", -1},
        {"help", {"--help"}, 0, "--reduced", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(out.c_str());
        const qvtest::RunResult run = convert(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        const std::string& text = row.exitCode == 0 ? run.out : run.err;
        EXPECT_NE(text.find(row.says), std::string::npos) << text;
        EXPECT_EQ(qvtest::fileSize(out), row.writes);
    }
    // The refused same-file conversion left the music as it was.
    FILE* music = std::fopen(source.c_str(), "rb");
    ASSERT_NE(music, nullptr);
    char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, music), 4u);
    std::fclose(music);
    EXPECT_EQ(std::string(magic, 4), "OggS");
}

TEST_F(ToolsTest, SynthWritesExactlyTheFramesAskedFor) {
    struct Row {
        std::vector<std::string> args;
        int64_t frames;
        int rate, channels;
    };
    const Row rows[] = {
        {{"--seconds", "1.5"}, 66150, 44100, 2},
        {{"--frames", "13", "--tune", "4"}, 13, 44100, 2},
        {{"--seconds", "2", "--rate", "11025", "--channels", "1"}, 22050, 11025, 1},
        {{"--frames", "1001", "--channels", "3", "--rate", "22050"}, 1001, 22050, 3},
    };
    for (const Row& row : rows) {
        const std::string path = folder.file("tune.ogg");
        std::vector<std::string> argv = {QVOGG_SYNTH_FILE, path};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const qvtest::RunResult run = qvtest::runProgram(argv, folder.path());
        SCOPED_TRACE(run.out);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        OggVorbis_File decoder;
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ov_open(file, &decoder, nullptr, 0), 0);
        EXPECT_EQ(ov_pcm_total(&decoder, -1), row.frames);
        EXPECT_EQ(ov_info(&decoder, -1)->rate, row.rate);
        EXPECT_EQ(ov_info(&decoder, -1)->channels, row.channels);
        ov_clear(&decoder);
    }
    const qvtest::RunResult bad = qvtest::runProgram(
        {QVOGG_SYNTH_FILE, folder.file("x.ogg"), "--channels", "0", "--frames", "5"},
        folder.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(qvtest::exists(folder.file("x.ogg")));
}

}  // namespace
