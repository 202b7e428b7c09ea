// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "InstallManifest.h"
#include "Uninstaller.h"

namespace {

// A manifest with an entry of every kind, and paths that need escaping.
InstallManifest everyKind() {
    InstallManifest manifest;
    manifest.addInstallFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    manifest.addFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    manifest.addFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\save"));
    manifest.addFile(QStringLiteral("C:\\Program Files\\瑠璃玉\\100%\tdone\r\n.txt"),
                     {12, 1700000000123456789});
    manifest.addFile(QStringLiteral("C:\\Program Files\\瑠璃玉\\game"), {0, 0});
    manifest.addPlanned(QStringLiteral("C:\\Program Files\\瑠璃玉\\game"), {5, 6});
    manifest.addShortcut(QStringLiteral("C:\\users\\u\\Desktop\\瑠璃玉.desktop"),
                         {QStringLiteral("/home/u/.local/share/icons/a.png"),
                          QStringLiteral("/home/u/Desktop/瑠璃玉.desktop")});
    manifest.addShortcut(QStringLiteral("C:\\users\\u\\Start Menu\\瑠璃玉.lnk"), {});
    return manifest;
}

TEST(InstallManifest, TextReadsBackAsTheSameManifest) {
    const InstallManifest written = everyKind();
    const QByteArray text = written.text();
    EXPECT_TRUE(text.startsWith("qvsetup-manifest\t1\n")) << text.constData();
    // One entry a line: the line breaks and the TAB of a name are escaped.
    EXPECT_TRUE(
        text.contains("file\t12\t1700000000123456789\tC:\\Program Files\\"
                      "\xE7\x91\xA0\xE7\x92\x83\xE7\x8E\x89\\100%25%09done%0D%0A.txt\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("folder\tC:\\Program Files\\\xE7\x91\xA0\xE7\x92\x83\xE7\x8E\x89\n"))
        << "a folder is written without its trailing backslash";

    const std::optional<InstallManifest> read = InstallManifest::parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(), text);
    EXPECT_EQ(read->installFolders(), written.installFolders());
    EXPECT_EQ(read->folders(), written.folders());
    EXPECT_EQ(read->files(), written.files());
    EXPECT_EQ(read->planned(), written.planned());
    EXPECT_EQ(read->shortcuts(), written.shortcuts());
    EXPECT_FALSE(read->incomplete());
}

TEST(InstallManifest, ALaterRunUpdatesWhatItWroteAgain) {
    InstallManifest manifest = everyKind();
    const QString game = QStringLiteral("C:\\Program Files\\瑠璃玉\\game");
    manifest.addFile(game, {7, 9});
    manifest.addInstallFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    manifest.removeShortcut(QStringLiteral("C:\\users\\u\\Desktop\\瑠璃玉.desktop"));
    const InstallManifest::Stamp updated{7, 9};
    EXPECT_EQ(manifest.files().value(game), updated);
    EXPECT_EQ(manifest.installFolders().size(), 1);
    EXPECT_FALSE(manifest.text().contains("export\t")) << "exports go with their shortcut";
}

TEST(InstallManifest, RefusesTextThatIsNoManifest) {
    struct Row {
        const char* name;
        QByteArray text;
        int badLine;
    };
    const QByteArray head = "qvsetup-manifest\t1\n";
    const Row rows[] = {
        {"empty", "", 1},
        {"no head", "folder\tC:\\a\n", 1},
        {"another version", "qvsetup-manifest\t2\n", 1},
        {"unknown kind", head + "link\tC:\\a\n", 2},
        {"missing field", head + "file\t12\tC:\\a\n", 2},
        {"size no number", head + "file\tx\t1\tC:\\a\n", 2},
        {"negative size", head + "file\t-1\t1\tC:\\a\n", 2},
        {"bad escape", head + "folder\tC:\\a%2\n", 2},
        {"empty path", head + "folder\t\n", 2},
        {"export before its shortcut", head + "export\tC:\\s.lnk\t/h/a.png\n", 2},
        {"no UTF-8", head + "# note\nfolder\tC:\\\xFF\n", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int badLine = 0;
        EXPECT_FALSE(InstallManifest::parse(row.text, &badLine));
        EXPECT_EQ(badLine, row.badLine);
    }
    const std::optional<InstallManifest> commented =
        InstallManifest::parse(head + "\n# written by hand\nincomplete\n");
    ASSERT_TRUE(commented);
    EXPECT_TRUE(commented->incomplete());
}

TEST(Uninstaller, TellsWhatLiesInAnInstallPlace) {
    struct Row {
        const char* path;
        const char* folder;
        bool below;
    };
    const Row rows[] = {
        {"C:\\Game\\a.txt", "C:\\Game\\", true},
        {"C:\\Game", "C:\\Game\\", true},
        {"c:/game/SAVE/a", "C:\\Game", true},
        {"C:\\Gamer\\a", "C:\\Game", false},
        {"C:\\Game\\..\\Windows\\a", "C:\\Game", false},
        {"C:\\Game\\.\\a", "C:\\Game", false},
        {"D:\\Game\\a", "C:\\Game", false},
        {"\\Game\\a", "C:\\Game", false},
        {"C:\\", "C:\\Game", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Uninstaller::isBelow(QString::fromUtf8(row.path), QString::fromUtf8(row.folder)),
                  row.below);
    }
}

}  // namespace
