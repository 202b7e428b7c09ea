// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CommandRun.h"
#include "TempFolder.h"

namespace {

// qvsetup-profile prints one value in UTF-8 as the installer reads it, and
// tells a file it cannot read and wrong arguments apart by its status.
TEST(ProfileTool, PrintsTheValueTheInstallerReadsInUtf8) {
    const qvtest::TempFolder folder("profile-tool");
    // "ゲーム" in code page 932; the key's line is indented, quoted and
    // spelled in other letters; a key without '=' reads as empty.
    std::ofstream(folder.file("qvsetup.ini"), std::ios::binary)
        << "; note\r\n[Information]\r\n  Title = \"\x83\x51\x81\x5b\x83\x80\" \r\nexe\r\n"
           "exe=late.exe\r\n[information]\r\nmusic=second\r\n";
    struct Row {
        const char* name;
        std::string arguments;
        int status;
        std::string output;
    };
    const std::string ini = "'" + folder.file("qvsetup.ini") + "'";
    const Row rows[] = {
        {"a value", ini + " information TITLE", 0, "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\n"},
        {"the first key wins", ini + " information exe", 0, "\n"},
        {"the first section wins", ini + " information music", 0, "\n"},
        {"a missing section", ini + " else folder", 0, "\n"},
        {"a missing file", "'" + folder.file("none.ini") + "' information title", 1, ""},
        {"a folder", "'" + folder.path() + "' information title", 1, ""},
        {"too few arguments", ini + " information", 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qvtest::CommandRun run = qvtest::runCommand("'" QV_PROFILE_TOOL "' " + row.arguments);
        EXPECT_EQ(run.status, row.status) << run.output;
        if (row.status == 0) {
            EXPECT_EQ(run.output, row.output);
        } else {
            EXPECT_NE(run.output.find(row.status == 2 ? "usage" : "cannot read"), std::string::npos)
                << run.output;
        }
    }
}

}  // namespace
