// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CommandRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF bytes exactly as given, and the temporary stream closes at the end
// of the statement, so the file is complete before the script reads it.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Result = qvtest::CommandRun;

class ToCp932Test : public testing::Test {
protected:
    // The script macro must be a string literal, since it is joined to its neighbours at compile
    // time; the single quotes keep a path with spaces as one argument.
    Result convert(const fs::path& in, const fs::path& out) const {
        return qvtest::runCommand("bash '" QV_TO_CP932_SCRIPT "' '" + in.string() + "' '" +
                                  out.string() + "'");
    }

    qvtest::TempFolder m_folder{"to-cp932"};
    // Members initialise in declaration order, so this must stay below m_folder.
    fs::path m_root = m_folder.path();
};

// "表" is 0x95 0x5C in code page 932: its second byte is a backslash, which a
// conversion through strict Shift_JIS would not give.
TEST_F(ToCp932Test, WritesCodePage932WithCrLfAndWithoutAByteOrderMark) {
    // The input mixes a CRLF, a bare LF and an unterminated last line; all three must come out
    // ending in exactly one CRLF.
    writeFile(m_root / "in.ini", "\xEF\xBB\xBF[information]\r\ntitle=\xE8\xA1\xA8\nexe=a\\b.exe");
    const Result result = convert(m_root / "in.ini", m_root / "out.ini");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(m_root / "out.ini"), "[information]\r\ntitle=\x95\x5C\r\nexe=a\\b.exe\r\n");
}

TEST_F(ToCp932Test, RefusesWhatItCannotConvertAndKeepsTheOldFile) {
    writeFile(m_root / "old.ini", "[information]\r\ntitle=old\r\n");
    struct Row {
        const char* name;
        std::string input;
        const char* message;
    };
    // C3 A9 is "é", which code page 932 lacks; 0x95 cannot start a UTF-8 character.
    const Row rows[] = {
        {"character outside code page 932", "a=1\ntitle=Caf\xC3\xA9\nb=2\n", "line 2: title=Caf"},
        {"already code page 932", "title=\x95\x5C\r\n", "reads as code page 932 already"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(m_root / "in.ini", row.input);
        const Result result = convert(m_root / "in.ini", m_root / "old.ini");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
        EXPECT_EQ(readFile(m_root / "old.ini"), "[information]\r\ntitle=old\r\n");
        // Just in.ini and old.ini may remain, so a leftover partial output would raise the count
        // to 3.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 2);
    }
}

}  // namespace
