// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "FolderPicker.h"
#include "clsDlg.h"

namespace {

// Answers with a given path and remembers what it was asked.
class ScriptedPicker : public FolderPicker {
public:
    QString pickFolder(const QString& startFolder, void* owner) override {
        m_start = startFolder;
        m_owner = owner;
        return m_answer;
    }
    QString m_answer;
    QString m_start;
    void* m_owner = nullptr;
};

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
        picker.m_answer = QString::fromUtf8(row.answer);
        EXPECT_EQ(clsDlg().BrowseFolder("C:\\Program Files", &owner),
                  QString::fromUtf8(row.result));
        EXPECT_EQ(picker.m_start, QStringLiteral("C:\\Program Files"));
        EXPECT_EQ(picker.m_owner, &owner);
    }
    FolderPicker::setCurrent(nullptr);
    EXPECT_EQ(clsDlg().BrowseFolder("C:\\", nullptr), QString());
}

}  // namespace
