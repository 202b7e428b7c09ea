// SPDX-License-Identifier: MIT
// qvogg-convert and qvogg-synth, run as programs.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DecodeShare.h"
#include "TestFiles.h"
#include "qvogg.h"

namespace {

namespace fs = std::filesystem;

// What one call of the library's OggVorbisToWav writes for source at flags:
// the single conversion every invocation of qvogg-convert must match.
std::vector<uint8_t> singleConversion(const std::string& source, int32_t flags,
                                      const std::string& scratch) {
    // Loading with RTLD_LOCAL keeps the library's symbols out of the test program's own lookup, so
    // OggVorbisToWav is reached through this handle. A failed load is recorded with EXPECT and
    // answered with an empty vector, since the ASSERT macros cannot be used in a function that
    // returns a value.
    void* library = dlopen(QVOGG_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (library == nullptr) {
        return {};
    }
    const auto toWav = reinterpret_cast<QvOggVorbisToWavFn>(dlsym(library, "OggVorbisToWav"));
    // The result must exceed the header size, so a reference that holds a header and no samples
    // already fails here instead of serving as something to compare with.
    EXPECT_GT(toWav(source.c_str(), scratch.c_str(), flags), QVOGG_HEADER_SIZE);
    dlclose(library);
    std::vector<uint8_t> bytes = qvtest::readFile(scratch);
    // The bytes are in memory by now. The scratch file lies in the folder that callers list with
    // filesBelow, so one left behind would show up as an unexpected file in their next row.
    std::remove(scratch.c_str());
    return bytes;
}

// Every file below folder, by its path relative to folder.
std::vector<std::string> filesBelow(const std::string& folder) {
    // Directories are skipped, so the empty out and tmp folders do not appear in the result, while
    // any file inside them does, as for example out/x.wav.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    // Directory iteration has no specified order. Sorting lets the caller compare the list with
    // ==, provided it sorts its expected names the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture object for each test, so the tests share no files and may reuse
// names such as tune.ogg or out.wav.
class ToolsTest : public ::testing::Test {
protected:
    // Puts the program's path before args, as argv[0], and runs it on the fixture's folder. The
    // input is the path of a file to feed to standard input; the empty default stands for none.
    qvtest::RunResult convert(const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> argv = {QVOGG_CONVERT_FILE};
        argv.insert(argv.end(), args.begin(), args.end());
        return qvtest::runProgram(argv, folder.path(), input);
    }

    qvtest::TempFolder folder;
};

// Runs the converter once per row and checks three things together: the exit code, the message on
// the stream that belongs to that code, and the size of out.wav. Success is 0, a conversion that
// could not be done is 1, and arguments refused beforehand are 2.
TEST_F(ToolsTest, ConvertSaysWhatItWroteOrWhyNot) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::string notOgg = folder.file("notes.txt");
    qvtest::writeFile(notOgg, {'h', 'i'});
    const std::string readOnly = folder.file("locked.wav");
    qvtest::writeFile(readOnly, {1});
    // Without a write bit for anyone, the existing file is what the read-only row needs to be
    // refused with exit code 1.
    chmod(readOnly.c_str(), 0444);
    const std::string out = folder.file("out.wav");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string says;  // in stdout on success, in stderr otherwise
        int64_t writes;    // bytes of out.wav afterwards, -1 for none
    };
    // The sizes follow from 66150 stereo frames and a 46-byte header. Full quality is 66150 * 2
    // channels * 2 bytes + 46 = 264646. Reduced halves the frames to 33075 at one byte each,
    // giving 33121. Flags 3 keeps 16 bits, so 33075 * 2 + 46 = 66196.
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
        {"destination is the source", {"-o", source, source}, 2, "the same file", -1},
        {"missing source",
         {folder.file("none.ogg"), out},
         1,
         "cannot open " + folder.file("none.ogg") + ": No such file or directory",
         -1},
        {"not Ogg Vorbis", {notOgg, out}, 1, "not an Ogg Vorbis stream", -1},
        {"damaged", {qvtest::makeDamaged(folder), out}, 1, "damaged Ogg Vorbis stream", -1},
        {"missing folder",
         {source, folder.file("no/out.wav")},
         1,
         "cannot write " + folder.file("no/out.wav") + ": No such file or directory",
         -1},
        {"read-only destination",
         {source, readOnly},
         1,
         "cannot write " + readOnly + ": the file is read-only",
         -1},
        {"flags not a number", {"--flags", "x", source, out}, 2, "--flags needs a number", -1},
        {"no source", {"--reduced"}, 2, "usage:", -1},
        {"unknown option", {"--fast", source, out}, 2, "unknown option --fast", -1},
        {"version", {"--version"}, 0, "qvogg-convert " QVOGG_VERSION, -1},
        {"help", {"--help"}, 0, "--reduced", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without out.wav. Otherwise the file of an earlier successful row would
        // still be there, and the rows that expect -1 would measure it.
        std::remove(out.c_str());
        const qvtest::RunResult run = convert(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        // A successful run reports on standard output and a refused one on standard error, so the
        // expected exit code decides which text is searched.
        const std::string& text = row.exitCode == 0 ? run.out : run.err;
        EXPECT_NE(text.find(row.says), std::string::npos) << text;
        // This holds for failures as well: a source that turns out damaged must not leave a
        // partial out.wav behind.
        EXPECT_EQ(qvtest::fileSize(out), row.writes);
    }
    // The refused same-file conversion left the music as it was.
    FILE* music = std::fopen(source.c_str(), "rb");
    ASSERT_NE(music, nullptr);
    char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, music), 4u);
    std::fclose(music);
    // Every Ogg page begins with these four bytes. A converter that had opened its source for
    // writing would have emptied the file or put a WAV header in their place.
    EXPECT_EQ(std::string(magic, 4), "OggS");
}

// Each invocation writes exactly the files it names, each byte for byte the
// single conversion of its source at its flags, and nothing for wrong arguments.
TEST_F(ToolsTest, ConvertInvocationsWriteWhatSingleConversionsWrite) {
    // The names are chosen for the rules that derive targets: one with the Wav- prefix, one
    // without, one with an upper-case extension and one with no extension. A.ogg is there for the
    // last row, where its reduced copy gets the same name as that of Wav-A.ogg.
    qvtest::makeOgg(folder.file("Wav-A.ogg"), 44100, 2, 66150);
    qvtest::makeOgg(folder.file("B.ogg"), 11025, 1, 22050);
    qvtest::makeOgg(folder.file("c.OGG"), 22050, 2, 30001);
    qvtest::makeOgg(folder.file("d"), 44100, 1, 12345);
    qvtest::makeOgg(folder.file("A.ogg"), 8000, 1, 800);
    qvtest::writeFile(folder.file("notes.txt"), {'h', 'i'});
    fs::create_directory(folder.file("out"));
    // A copy of standard input that outlived its run would show in tmp/.
    fs::create_directory(folder.file("tmp"));
    const qvtest::ScopedEnv tmpdir("TMPDIR", folder.file("tmp"));
    // The files present before every row. The expected listing is these plus the row's outputs, so
    // a source that is deleted fails the comparison just as a stray output does.
    const std::vector<std::string> sources = {"A.ogg", "B.ogg", "Wav-A.ogg",
                                              "c.OGG", "d",     "notes.txt"};
    const std::string wavA = folder.file("Wav-A.ogg");
    const std::string b = folder.file("B.ogg");
    const std::string c = folder.file("c.OGG");
    const std::string d = folder.file("d");
    const std::string out = folder.file("out");
    struct Made {
        std::string source;  // in the folder
        int32_t flags;
    };
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::map<std::string, Made> files;  // what is written, relative to the folder
        std::string says;                   // in stderr, or in stdout when it is not a WAV file
        // Flags of -1 mark a row that puts no WAV file on standard output, as 0 is itself a valid
        // set of flags. The loop tests for flags >= 0.
        Made standardOutput = {"", -1};     // the WAV file on standard output
        std::string input = "";             // the file on standard input, in the folder
    };
    // Flags 7 is what --reduced and -r stand for, and --both makes one copy at 0 and one at 7. The
    // reduced copy's name replaces a leading Wav- by Midi- or else puts Midi- in front: Wav-A.ogg
    // gives Midi-A.wav, B.ogg gives Midi-B.wav. Rows with exit code 2 list no files even where a
    // valid source comes first, so the arguments have to be checked as a whole before anything is
    // converted. Exit code 1 can still come with files, from the sources that did convert.
    const Row rows[] = {
        {"several sources, each beside it",
         {wavA, b, c, d},
         0,
         {{"Wav-A.wav", {"Wav-A.ogg", 0}},
          {"B.wav", {"B.ogg", 0}},
          {"c.wav", {"c.OGG", 0}},
          {"d.wav", {"d", 0}}},
         "B.wav: 11025 Hz, 1 channel, 16 bits, 44146 bytes"},
        {"--flags=3 into a folder",
         {"--flags=3", "-d", out, wavA, b},
         0,
         {{"out/Wav-A.wav", {"Wav-A.ogg", 3}}, {"out/B.wav", {"B.ogg", 3}}},
         ""},
        {"--flags N and --output",
         {"--flags", "5", "--output", out + "/x.wav", c},
         0,
         {{"out/x.wav", {"c.OGG", 5}}},
         ""},
        {"-r and -o=",
         {"-r", "--output=" + out + "/y.wav", wavA},
         0,
         {{"out/y.wav", {"Wav-A.ogg", 7}}},
         ""},
        {"two names", {"--reduced", b, out + "/z.WAV"}, 0, {{"out/z.WAV", {"B.ogg", 7}}}, ""},
        {"--both names the copies as the installer does",
         {"--both", wavA, b},
         0,
         {{"Wav-A.wav", {"Wav-A.ogg", 0}},
          {"Midi-A.wav", {"Wav-A.ogg", 7}},
          {"B.wav", {"B.ogg", 0}},
          {"Midi-B.wav", {"B.ogg", 7}}},
         "Midi-A.wav: 22050 Hz, 1 channel, 8 bits, 33121 bytes"},
        {"--both -j 4 into a folder",
         {"--both", "-j", "4", "-d", out, wavA, b, c, d},
         0,
         {{"out/Wav-A.wav", {"Wav-A.ogg", 0}},
          {"out/Midi-A.wav", {"Wav-A.ogg", 7}},
          {"out/B.wav", {"B.ogg", 0}},
          {"out/Midi-B.wav", {"B.ogg", 7}},
          {"out/c.wav", {"c.OGG", 0}},
          {"out/Midi-c.wav", {"c.OGG", 7}},
          {"out/d.wav", {"d", 0}},
          {"out/Midi-d.wav", {"d", 7}}},
         ""},
        {"--jobs=4 reduced",
         {"--jobs=4", "-r", wavA, b, c, d},
         0,
         {{"Wav-A.wav", {"Wav-A.ogg", 7}},
          {"B.wav", {"B.ogg", 7}},
          {"c.wav", {"c.OGG", 7}},
          {"d.wav", {"d", 7}}},
         ""},
        {"- is standard output",
         {"--flags", "1", wavA, "-"},
         0,
         {},
         "standard output: 22050 Hz, 2 channels, 16 bits",
         {"Wav-A.ogg", 1}},
        {"-o - and --quiet", {"-q", "-o", "-", "-r", b}, 0, {}, "", {"B.ogg", 7}},
        {"a failure leaves the other sources converted",
         {wavA, folder.file("none.ogg"), b},
         1,
         {{"Wav-A.wav", {"Wav-A.ogg", 0}}, {"B.wav", {"B.ogg", 0}}},
         "cannot open " + folder.file("none.ogg")},
        {"--both with --reduced", {"--both", "-r", wavA}, 2, {}, "--both makes"},
        {"--output with two sources", {"-o", out + "/x.wav", wavA, b}, 2, {}, "--output names"},
        {"--output with --both",
         {"--both", "-o", out + "/x.wav", wavA},
         2,
         {},
         "--both writes two"},
        {"--output and --directory", {"-o", "x.wav", "-d", out, wavA}, 2, {}, "not both"},
        {"--directory that is no folder", {"-d", wavA, b}, 2, {}, "is not a folder"},
        {"--jobs 0", {"-j", "0", wavA}, 2, {}, "--jobs needs a number from 1"},
        {"--jobs=x", {"--jobs=x", wavA}, 2, {}, "--jobs needs a number from 1"},
        {"--flags without a value", {wavA, "--flags"}, 2, {}, "--flags needs a value"},
        {"one target for two sources", {wavA, wavA}, 2, {}, "would be written from both"},
        // The habits of oggdec and sox users: -b 16 is the depth, - is
        // standard input, a second name is the target or another source.
        {"-b 16 as oggdec takes it",
         {"-b", "16", b},
         0,
         {{"B.wav", {"B.ogg", 0}}},
         "B.wav: 11025 Hz"},
        {"-b16, --bits=16 and -Q",
         {"-b16", "--bits=16", "-Q", "-o", out + "/q.wav", wavA},
         0,
         {{"out/q.wav", {"Wav-A.ogg", 0}}},
         ""},
        {"--bits 16 with half the rate",
         {"--bits", "16", "--flags", "3", c, out + "/h.wav"},
         0,
         {{"out/h.wav", {"c.OGG", 3}}},
         ""},
        {"- reads standard input into DEST.wav",
         {"-r", "-", out + "/in.wav"},
         0,
         {{"out/in.wav", {"B.ogg", 7}}},
         "in.wav: 5512 Hz, 1 channel, 8 bits",
         {"", -1},
         "B.ogg"},
        {"- alone writes standard output",
         {"-"},
         0,
         {},
         "standard output: 44100 Hz, 2 channels, 16 bits",
         {"Wav-A.ogg", 0},
         "Wav-A.ogg"},
        {"- - with flags",
         {"--flags=1", "-", "-"},
         0,
         {},
         "standard output",
         {"B.ogg", 1},
         "B.ogg"},
        {"-o FILE -",
         {"-o", out + "/o.wav", "-"},
         0,
         {{"out/o.wav", {"c.OGG", 0}}},
         "",
         {"", -1},
         "c.OGG"},
        {"standard input that is not Ogg Vorbis",
         {"-", out + "/x.wav"},
         1,
         {},
         "not an Ogg Vorbis stream: standard input",
         {"", -1},
         "notes.txt"},
        {"-b 8", {"-b", "8", b}, 2, {}, "writes 16 bits per sample"},
        {"-b for --both", {"-b", wavA}, 2, {}, "writes 16 bits per sample"},
        {"--bits 16 with --reduced", {"--bits", "16", "-r", b}, 2, {}, "do not go together"},
        {"--bits 16 with --both", {"-b", "16", "--both", b}, 2, {}, "do not go together"},
        {"a second name that is no target", {b, out + "/x.raw"}, 2, {}, "is no Ogg file"},
        {"a second name that is no Ogg file",
         {b, folder.file("notes.txt")},
         2,
         {},
         "is no Ogg file"},
        {"a second .wav name with --both",
         {"--both", b, out + "/x.wav"},
         2,
         {},
         "cannot be the target"},
        {"- with another source", {"-", b}, 2, {}, "converted alone", {"", -1}, "B.ogg"},
        {"--both -", {"--both", "-"}, 2, {}, "standard input has no name", {"", -1}, "B.ogg"},
        {"--directory -", {"-d", out, "-"}, 2, {}, "standard input has no name", {"", -1}, "B.ogg"},
        {"--both copies that two sources share",
         {"--both", wavA, folder.file("A.ogg")},
         2,
         {},
         "Midi-A.wav would be written from both"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty input is handed on as the empty string, not joined to the folder's path, so
        // that convert sees it as no input.
        const qvtest::RunResult run =
            convert(row.args, row.input.empty() ? "" : folder.file(row.input));
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        std::vector<std::string> expected;
        for (const auto& [name, made] : row.files) {
            expected.push_back(name);
        }
        expected.insert(expected.end(), sources.begin(), sources.end());
        std::sort(expected.begin(), expected.end());
        // The complete listing is compared before any output is removed and before reference.wav
        // is made, so it shows exactly what the run left behind.
        EXPECT_EQ(filesBelow(folder.path()), expected);
        for (const auto& [name, made] : row.files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(qvtest::readFile(folder.file(name)),
                      singleConversion(folder.file(made.source), made.flags,
                                       folder.file("reference.wav")));
            // Removing the outputs brings the folder back to the bare sources for the next row,
            // which may write the same names again.
            std::remove(folder.file(name).c_str());
        }
        // When the audio itself goes to standard output, run.out holds the WAV bytes, so the
        // message is looked for in standard error even though the run succeeded. An empty says is
        // found in any text, which lets the quiet row pass through the same check.
        if (row.standardOutput.flags >= 0) {
            const std::vector<uint8_t> image(run.out.begin(), run.out.end());
            EXPECT_EQ(image,
                      singleConversion(folder.file(row.standardOutput.source),
                                       row.standardOutput.flags, folder.file("reference.wav")));
            EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        } else if (!row.says.empty()) {
            const std::string& text = row.exitCode == 0 ? run.out : run.err;
            EXPECT_NE(text.find(row.says), std::string::npos) << text;
        }
    }
}

// The progress line's share: the decoded size read from the stream's headers
// is what the library decodes, so the share ends at the whole stream.
TEST_F(ToolsTest, DecodeShareKnowsTheDecodedSize) {
    struct Row {
        int32_t rate, channels;
        int64_t frames;
    };
    // The rows vary the rate, the channel count and the length, including an odd number of frames
    // and a stream of a single frame.
    const Row rows[] = {{44100, 2, 66150}, {11025, 1, 22051}, {22050, 3, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        const std::string source = folder.file("tune.ogg");
        qvtest::makeOgg(source, row.rate, row.channels, row.frames);
        const std::vector<uint8_t> image =
            singleConversion(source, 0, folder.file("reference.wav"));
        // The WAV header takes 46 bytes, so the rest of the image is the decoded sound. For the
        // first row that is 66150 * 2 * 2 = 264600 bytes.
        EXPECT_EQ(DecodeShare::pcmBytes(source), static_cast<int64_t>(image.size()) - 46);
    }
    // A file that cannot be opened gives 0, the same value that percent answers with -1 in the
    // table below.
    EXPECT_EQ(DecodeShare::pcmBytes(folder.file("none.ogg")), 0);
    EXPECT_GT(DecodeShare::residentBytes(getpid()), 0);
    struct Share {
        int64_t pcm, start, now;
        int percent;
    };
    // The share is the growth from start to now, measured against pcm: (5500 - 5000) / 1000 is 50
    // percent. Growth past the total is held at 99 and a value below the start counts as 0. A
    // total of 0 or a start of -1 leaves nothing to measure against, and the answer is -1.
    const Share shares[] = {
        {1000, 5000, 5500, 50}, {1000, 5000, 9000, 99}, {1000, 5000, 4000, 0},
        {0, 5000, 5500, -1},    {1000, -1, 5500, -1},
    };
    for (const Share& share : shares) {
        EXPECT_EQ(DecodeShare::percent(share.pcm, share.start, share.now), share.percent);
    }
}

// The copy of standard input has no name from the moment it is made, so a
// run killed while it reads leaves nothing in the temporary folder.
TEST_F(ToolsTest, StandardInputLeavesNoFileWhenTheRunIsKilled) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::vector<uint8_t> music = qvtest::readFile(source);
    fs::create_directory(folder.file("tmp"));
    const qvtest::ScopedEnv tmpdir("TMPDIR", folder.file("tmp"));
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end of the pipe becomes the program's standard input. The write end is closed in
    // the child, because a process that holds a writer to its own input would not see that input
    // end.
    posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
    posix_spawn_file_actions_addclose(&actions, feed[1]);
    const std::string target = folder.file("out.wav");
    std::vector<std::string> args = {QVOGG_CONVERT_FILE, "-", target};
    // The pointers refer to the strings in args, so args must stay alive and unchanged until the
    // spawn. The loop goes by reference for the same reason: a copy would be gone after each pass.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number directly, with 0 for success. Passing environ hands the
    // child the current environment, and with it the TMPDIR set above.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, a program that dies early makes the write below fail. If
    // it stayed open, the write could fill the pipe and block with nobody reading.
    close(feed[0]);
    // Half the tune, then the program waits for the rest with its copy open.
    ASSERT_EQ(write(feed[1], music.data(), music.size() / 2),
              static_cast<ssize_t>(music.size() / 2));
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool copying = false;
    // Polls for about ten seconds at most, 2000 tries of 5 ms. The error_code overloads are used
    // because a descriptor may be closed between listing it and reading its link; such a link
    // gives an empty path, which does not match.
    for (int tries = 0; tries < 2000 && !copying; ++tries) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fds, error)) {
            // Linux shows an unlinked open file by its former path with a suffix added, so the
            // test is for a path that starts with the temporary folder, not for an exact name.
            const std::string points = fs::read_symlink(entry.path(), error).string();
            copying = copying || points.find(folder.file("tmp")) == 0;
        }
        if (!copying) {
            usleep(5000);
        }
    }
    EXPECT_TRUE(copying) << "the program never opened its copy";
    // The copy is open at this moment and yet the folder lists nothing. This is the real proof
    // that it has no name; the same check after the kill shows that none appeared later.
    EXPECT_TRUE(fs::is_empty(folder.file("tmp")));
    // SIGKILL cannot be caught, so no cleanup code of the program gets a chance to run and hide a
    // file that had a name.
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting makes sure that the process is gone and its descriptors are closed before the folder
    // is looked at again.
    waitpid(pid, &status, 0);
    // The write end stays open until the program is dead. Closed earlier, it would end the input,
    // and the program would go on by itself with half a tune.
    close(feed[1]);
    EXPECT_TRUE(fs::is_empty(folder.file("tmp")));
    EXPECT_FALSE(qvtest::exists(target));
}

TEST_F(ToolsTest, SynthWritesExactlyTheFramesAskedFor) {
    struct Row {
        std::vector<std::string> args;
        int64_t frames;
        int rate, channels;
    };
    // A length in seconds is multiplied by the rate: 1.5 * 44100 = 66150 and 2 * 11025 = 22050
    // frames. The first two rows name neither rate nor channels and so fix the defaults, 44100 Hz
    // and stereo.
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
        // Once ov_open succeeds, the decoder owns the file, and ov_clear closes it. This is why no
        // fclose follows.
        ASSERT_EQ(ov_open(file, &decoder, nullptr, 0), 0);
        // With -1 as the link, ov_pcm_total adds up the whole file, while ov_info describes the
        // current logical stream.
        EXPECT_EQ(ov_pcm_total(&decoder, -1), row.frames);
        EXPECT_EQ(ov_info(&decoder, -1)->rate, row.rate);
        EXPECT_EQ(ov_info(&decoder, -1)->channels, row.channels);
        ov_clear(&decoder);
    }
    // Zero channels must be refused as a wrong argument, before the output file is created.
    const qvtest::RunResult bad = qvtest::runProgram(
        {QVOGG_SYNTH_FILE, folder.file("x.ogg"), "--channels", "0", "--frames", "5"},
        folder.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(qvtest::exists(folder.file("x.ogg")));
}

}  // namespace
