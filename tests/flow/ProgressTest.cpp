// SPDX-License-Identifier: MIT
#include "FakeSetupWindow.h"
#include "TestPrefix.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"
#include "clsSetup.h"

namespace {

// The progress label and bar of the copy and of the music pass.
class Progress : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        path = std::make_unique<clsPath>();
        freshRun();
    }

    // A new run state on a new window, for the next row of a table.
    void freshRun() {
        windowHolder = std::make_unique<FakeSetupWindow>();
        setup = std::make_unique<clsSetup>(ini, *path, fso);
        setup->setWindow(*windowHolder);
    }

    clsIni ini;
    clsFso fso;
    std::unique_ptr<clsPath> path;
    std::unique_ptr<FakeSetupWindow> windowHolder;
    std::unique_ptr<clsSetup> setup;
    FakeSetupWindow& window() { return *windowHolder; }
};

TEST_F(Progress, FileLabelAndBarCountTheFilesBeforeTheCurrentOne) {
    struct Row {
        const char* name;
        int32_t files;
        int32_t update;
        QString label;
        int bar;
    };
    const Row rows[] = {
        {"first of 200", 200, 1, "コピー 1/200 (0%)", 0},
        {"last of 200 never shows 100%", 200, 200, "コピー 200/200 (99%)", 4193},
        {"30th of 100: the quotient lies below 29%", 100, 30, "コピー 30/100 (28%)", 1222},
        {"58th of 100", 100, 58, "コピー 58/100 (56%)", 2402},
        {"59th of 100", 100, 59, "コピー 59/100 (57%)", 2444},
        {"only file", 1, 1, "コピー 1/1 (0%)", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRun();
        setup->CopyText = "コピー";
        setup->FileMax = row.files;
        for (int32_t i = 0; i < row.update; ++i) {
            setup->ProgressFile();
        }
        EXPECT_EQ(window().text(Control::lblProgress), row.label);
        EXPECT_EQ(window().width(Control::shpProgress), row.bar);
        EXPECT_EQ(window().eventPasses(), row.update);
    }
}

TEST_F(Progress, FileUpdatesSetLabelThenBarThenLetEventsRun) {
    setup->CopyText = "C";
    setup->FileMax = 3;
    for (int i = 0; i < 3; ++i) {
        setup->ProgressFile();
    }
    EXPECT_EQ(window().progress,
              QStringList({"label:C 1/3 (0%)", "bar:0", "events", "label:C 2/3 (33%)", "bar:1405",
                           "events", "label:C 3/3 (66%)", "bar:2810", "events"}));
}

TEST_F(Progress, MusicHeadNamesTheSourceNowStartingAndTheShareFinished) {
    struct Row {
        const char* name;
        int32_t sources;
        int32_t update;
        QString head;
        int bar;
    };
    const Row rows[] = {
        {"1 of 3", 3, 1, " 1/3 (0%) ", 0},
        {"2 of 3", 3, 2, " 2/3 (33%) ", 1405},
        {"3 of 3", 3, 3, " 3/3 (66%) ", 2810},
        {"3 of 12", 12, 3, " 3/12 (16%) ", 702},
        {"30 of 100", 100, 30, " 30/100 (28%) ", 1222},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRun();
        setup->DcLoadText = "読込";
        setup->MusicMax = row.sources;
        for (int32_t i = 0; i < row.update; ++i) {
            setup->ProgressMusic();
        }
        EXPECT_EQ(setup->DcBaseText, row.head);
        EXPECT_EQ(window().text(Control::lblProgress), row.head + "読込");
        EXPECT_EQ(window().width(Control::shpProgress), row.bar);
        EXPECT_EQ(window().eventPasses(), row.update);
    }
}

// The bar's full scale is the frame's width as the window has it.
TEST_F(Progress, BarScalesWithTheFrame) {
    window().setWidth(Control::shpBorder, 1000);
    setup->FileMax = 4;
    setup->MusicMax = 4;
    setup->ProgressFile();
    setup->ProgressFile();
    EXPECT_EQ(window().width(Control::shpProgress), 250);
    setup->ProgressMusic();
    setup->ProgressMusic();
    setup->ProgressMusic();
    EXPECT_EQ(window().width(Control::shpProgress), 500);
}

TEST_F(Progress, GSubRescansFromTheStart) {
    struct Row {
        const char* name;
        QString text, find, replace, result;
    };
    const Row rows[] = {
        {"every occurrence", "a\\nb\\nc", "\\n", "\r\n", "a\r\nb\r\nc"},
        {"a backslash before the escape stays", "\\\\n", "\\n", "\r\n", "\\\r\n"},
        {"capital N is no escape", "a\\Nb", "\\n", "\r\n", "a\\Nb"},
        {"an occurrence formed by a replacement", "aab", "ab", "b", "b"},
        {"case-sensitive", "wav-A Wav-B", "Wav-", "Midi-", "wav-A Midi-B"},
        {"an empty search changes nothing", "abc", "", "x", "abc"},
        {"a replacement holding the search is one pass", "ab", "b", "bb", "abb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(setup->GSub(row.text, row.find, row.replace), row.result);
    }
}

TEST_F(Progress, AlertShowsTheTextWithLineBreaksUnderTheCaption) {
    window().setCaption("題名 ver.1.0");
    setup->Alert("一行目\\n二行目");
    EXPECT_EQ(window().messages, QStringList({"題名 ver.1.0|一行目\r\n二行目"}));
}

}  // namespace
