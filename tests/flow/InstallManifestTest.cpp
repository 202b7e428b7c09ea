// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "InstallManifest.h"
#include "Uninstaller.h"

namespace {

// A manifest with an entry of every kind, and paths that need escaping.
InstallManifest everyKind() {
    InstallManifest manifest;
    manifest.addInstallFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    manifest.addFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    manifest.addFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\save"));
    // A percent sign needs escaping too, since it introduces the escapes. The time has more digits
    // than a double can hold exactly, so a detour through floating point would show as a changed
    // value.
    manifest.addFile(QStringLiteral("C:\\Program Files\\瑠璃玉\\100%\tdone\r\n.txt"),
                     {12, 1700000000123456789});
    // The same path is listed as a file and as planned, with different stamps, so a manifest that
    // mixed up the two lists would not read back equal.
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
    // Equal text alone would not reveal something that text() leaves out, so the lists are also
    // compared with those of the manifest that was written.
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
    // The file was listed with {0, 0}; adding it again must replace that stamp, not make a second
    // entry.
    manifest.addFile(game, {7, 9});
    manifest.addInstallFolder(QStringLiteral("C:\\Program Files\\瑠璃玉\\"));
    // This is the one shortcut in the manifest that has exports, so after its removal no export
    // line at all may remain.
    manifest.removeShortcut(QStringLiteral("C:\\users\\u\\Desktop\\瑠璃玉.desktop"));
    const InstallManifest::Stamp updated{7, 9};
    EXPECT_EQ(manifest.files().value(game), updated);
    EXPECT_EQ(manifest.installFolders().size(), 1);
    EXPECT_FALSE(manifest.text().contains("export\t")) << "exports go with their shortcut";
}

TEST(InstallManifest, WritesEachPathAsUtf8WithItsEscapesAndCountsItsText) {
    struct Row {
        const char* name;
        std::u16string_view path;
        const char* written;  // the path's field in the text
    };
    // The rows cover characters of one, two, three and four UTF-8 bytes. U+1F600 is two UTF-16
    // units but four bytes, so a size counted in units would be wrong. Space and ~ mark the ends
    // of the range written as it is, while 0x1F and 0x7F just outside it are escaped.
    const Row rows[] = {
        {"ASCII", u"C:\\Game\\data\\file07.dat", "C:\\Game\\data\\file07.dat"},
        {"printable edges", u"C:\\ !~", "C:\\ !~"},
        {"Latin-1", u"C:\\Caf\u00E9\\\u00FF", "C:\\Caf\xC3\xA9\\\xC3\xBF"},
        {"Japanese", u"C:\\\u30B2\u30FC\u30E0\\\u97F3\u697D.ogg",
         "C:\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\\\xE9\x9F\xB3\xE6\xA5\xBD.ogg"},
        {"surrogate pair", u"C:\\\U0001F600.txt", "C:\\\xF0\x9F\x98\x80.txt"},
        {"escaped", u"C:\\100%\t\r\n\x01\x1F\x7F", "C:\\100%25%09%0D%0A%01%1F%7F"},
        {"escaped beside non-ASCII", u"C:\\%\u97F3\t\U0001F600",
         "C:\\%25\xE9\x9F\xB3%09\xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QString::fromUtf16(row.path.data(), row.path.size());
        const QByteArray field(row.written);
        InstallManifest manifest;
        manifest.addInstallFolder(path);
        manifest.addFolder(path);
        // Stamps of times before 1970 read back too.
        manifest.addFile(path, {4096, -1});
        // The lowest 64-bit value has no positive counterpart, so code that writes or reads the
        // digits first and negates afterwards would overflow here.
        manifest.addPlanned(path, {0, std::numeric_limits<int64_t>::min()});
        manifest.addShortcut(path, {path});
        manifest.setIncomplete(true);
        const QByteArray text = manifest.text();
        // This fixes the order of the kinds as well as their fields. The export line names its
        // shortcut first and the exported path second; both are the same field here because the
        // row's path serves for both.
        EXPECT_EQ(text, "qvsetup-manifest\t1\ninstall\t" + field + "\nfolder\t" + field +
                            "\nfile\t4096\t-1\t" + field + "\nplanned\t0\t-9223372036854775808\t" +
                            field + "\nshortcut\t" + field + "\nexport\t" + field + "\t" + field +
                            "\nincomplete\n");
        // textSize() must agree with the real text to the byte, escapes and multi-byte characters
        // included.
        EXPECT_EQ(manifest.textSize(), text.size());
        const std::optional<InstallManifest> read = InstallManifest::parse(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(), text);
        EXPECT_EQ(read->files(), manifest.files());
    }
}

TEST(InstallManifest, CountsItsTextWithFilesAddedAsAddFileWould) {
    const InstallManifest base = everyKind();
    // The time is the same for all files, so the lines differ in length only through their paths
    // and sizes.
    const auto file = [](const char* path, int64_t size) {
        return std::pair<QString, InstallManifest::Stamp>(QString::fromUtf8(path),
                                                          {size, 1700000000000000000});
    };
    struct Row {
        const char* name;
        std::vector<std::pair<QString, InstallManifest::Stamp>> files;
    };
    // When a path comes twice, the later stamp counts: sizes 1 and then 123456 make one line with
    // six digits, and the reverse order makes one with a single digit. A file that the base
    // already lists adds just the difference: going from size 0 and time 0 to 99999 and a 19-digit
    // time adds 4 + 18 = 22 bytes, not a whole line.
    const Row rows[] = {
        {"none", {}},
        {"in order", {file("C:\\A", 1), file("C:\\B", 2), file("D:\\z", 3)}},
        {"out of order", {file("D:\\z", 3), file("C:\\a", 1), file("C:\\B", 2)}},
        {"a path twice, the later larger",
         {file("C:\\a", 1), file("C:\\b", 2), file("C:\\a", 123456)}},
        {"a path twice, the later smaller", {file("C:\\a", 123456), file("C:\\a", 1)}},
        {"a listed file restamped",
         {file("C:\\Program Files\\瑠璃玉\\game", 99999),
          file("C:\\Program Files\\瑠璃玉\\zz", 1)}},
        {"sorted, then a tail",
         {file("C:\\a", 1), file("C:\\c", 2), file("C:\\e", 3), file("C:\\b\\100%", 4),
          file("C:\\c", 55555), file("C:\\音楽\\a.wav", 6)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected size comes from really adding the files to a copy. The base stays
        // unchanged, so the rows do not affect one another.
        InstallManifest added = base;
        for (const auto& [path, stamp] : row.files) {
            added.addFile(path, stamp);
        }
        EXPECT_EQ(base.textSize(row.files), added.text().size());
    }
}

TEST(InstallManifest, SettlesWhatWasPlannedAsWrittenOrGone) {
    // A planned stamp equal to the listed one is settled without a question, as for C:\c.
    // Otherwise the answer decides: yes puts the planned stamp on the file line, as for C:\d, and
    // no keeps the old line, as for C:\e, or leaves the file unlisted if it had none, as for C:\a.
    struct Row {
        const char* path;
        std::optional<InstallManifest::Stamp> listed;   // its file line before
        std::optional<InstallManifest::Stamp> planned;  // its planned line
        bool written;                                   // what the question answers
        bool asked;
        std::optional<InstallManifest::Stamp> settled;  // its file line after
    };
    const InstallManifest::Stamp one{1, 10}, two{2, 20};
    // In the order of the paths, the order the questions come in.
    const Row rows[] = {
        {"C:\\a", std::nullopt, one, false, true, std::nullopt},
        {"C:\\b", std::nullopt, one, true, true, one},
        {"C:\\c", one, one, false, false, one},
        {"C:\\d", two, one, true, true, one},
        {"C:\\e", two, one, false, true, two},
        {"C:\\f", two, std::nullopt, false, false, two},
        {"C:\\g\\h", std::nullopt, two, true, true, two},
    };
    InstallManifest manifest;
    InstallManifest expected;
    QStringList wanted;
    for (const Row& row : rows) {
        const QString path = QString::fromUtf8(row.path);
        if (row.listed) {
            manifest.addFile(path, *row.listed);
        }
        if (row.planned) {
            manifest.addPlanned(path, *row.planned);
        }
        // The expected manifest never gets planned entries, so the comparison of the texts at the
        // end also shows that no planned line is left over.
        if (row.settled) {
            expected.addFile(path, *row.settled);
        }
        if (row.asked) {
            wanted << path;
        }
    }
    QStringList asked;
    manifest.settlePlanned([&](const QString& path, InstallManifest::Stamp stamp) {
        asked << path;
        for (const Row& row : rows) {
            if (path == QString::fromUtf8(row.path)) {
                // The question must carry the planned stamp, not the listed one; for C:\d and C:\e
                // the two differ.
                EXPECT_EQ(stamp, *row.planned) << row.path;
                return row.written;
            }
        }
        // A question about a path outside the table fails the test instead of passing as a plain
        // no.
        ADD_FAILURE() << qPrintable(path);
        return false;
    });
    // This checks the order of the questions and also that C:\c and C:\f raised none.
    EXPECT_EQ(asked, wanted);
    EXPECT_EQ(manifest.files(), expected.files());
    EXPECT_TRUE(manifest.planned().isEmpty());
    EXPECT_EQ(manifest.text(), expected.text());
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
        {"time with a plus", head + "file\t1\t+1\tC:\\a\n", 2},
        {"time a minus alone", head + "planned\t1\t-\tC:\\a\n", 2},
        {"bad escape", head + "folder\tC:\\a%2\n", 2},
        {"empty path", head + "folder\t\n", 2},
        {"export before its shortcut", head + "export\tC:\\s.lnk\t/h/a.png\n", 2},
        {"no UTF-8", head + "# note\nfolder\tC:\\\xFF\n", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Zero is no valid line number, so a parse that failed without reporting a line would be
        // noticed.
        int badLine = 0;
        EXPECT_FALSE(InstallManifest::parse(row.text, &badLine));
        EXPECT_EQ(badLine, row.badLine);
    }
    // Blank lines and lines that begin with # are skipped, and the entry after them still takes
    // effect.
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
    // The folder itself counts as below, letter case and the kind of slash do not matter, and a
    // trailing backslash on the folder is optional. C:\Gamer shares only the leading letters with
    // C:\Game. A path with a . or .. part is refused even where it would stay inside, as
    // C:\Game\.\a would, and so is a path without a drive.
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
