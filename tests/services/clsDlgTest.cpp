// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "FolderPicker.h"
#include "ScriptedPicker.h"
#include "clsDlg.h"

namespace {

// Plays one scripted picker answer per row and checks what BrowseFolder hands back. One trailing
// backslash is dropped, so "C:\Games\" gives "C:\Games", but "C:\" keeps its own, since a bare
// "C:" does not name the root.
TEST(clsDlg, BrowseFolderReturnsTheChoiceWithoutTrailingBackslash) {
    ScriptedPicker picker;
    FolderPicker::setCurrent(&picker);
    struct Row {
        const char* answer;
        const char* result;
    } rows[] = {
        {"", ""},     {"C:\\Games", "C:\\Games"}, {"C:\\Games\\", "C:\\Games"}, {"C:\\", "C:\\"},
        {"D:", "D:"},
    };
    int owner = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        picker.answer = QString::fromUtf8(row.answer);
        EXPECT_EQ(clsDlg().BrowseFolder("C:\\Program Files", &owner),
                  QString::fromUtf8(row.result));
        EXPECT_EQ(picker.starts.last(), QStringLiteral("C:\\Program Files"));
        EXPECT_EQ(picker.owner, &owner);
    }
    // The picker is a local whose address was registered, so it must be unregistered before it
    // goes.
    FolderPicker::setCurrent(nullptr);
    EXPECT_EQ(clsDlg().BrowseFolder("C:\\", nullptr), QString());
}

}  // namespace
