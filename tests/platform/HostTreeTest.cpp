// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <optional>

#include "HostTree.h"
#include "TempFolder.h"

namespace {

// Checks how host file names, which are plain bytes, become text, and in what form a folder tree
// is listed. A name is read as UTF-8 if it can be, else as code page 932, and an escaped form
// exists for showing bytes that neither reads. The listing runs over a real temporary tree with
// symbolic links in it, once to the end and once with a callback that throws part-way.
TEST(HostTree, NamesAreReadAsUtf8ElseCodePage932) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QString decoded;  // "" when neither
        bool fromCp932;
        QString escaped;
    };
    const Row rows[] = {
        {"UTF-8", "\xe8\xa1\xa8.txt", QStringLiteral("表.txt"), false, QStringLiteral("表.txt")},
        {"code page 932, second byte a backslash", "\x95\x5c.txt", QStringLiteral("表.txt"), true,
         QStringLiteral("\\x95\\.txt")},
        {"half-width katakana", "\xb1\xb2", QStringLiteral("ｱｲ"), true,
         QStringLiteral("\\xB1\\xB2")},
        {"a lead byte without its second byte", "\x81\x20x", QString(), false,
         QStringLiteral("\\x81 x")},
        {"a byte in neither", "a\xff", QString(), false, QStringLiteral("a\\xFF")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of the expected answer, so a decodeName that leaves the flag
        // alone fails the check.
        bool fromCp932 = !row.fromCp932;
        EXPECT_EQ(HostTree::decodeName(row.bytes, &fromCp932), row.decoded);
        if (!row.decoded.isEmpty()) {
            EXPECT_EQ(fromCp932, row.fromCp932);
        }
        // In a name that is not UTF-8 the bytes above ASCII are escaped and the ASCII ones stay:
        // 0x95 0x5C gives \x95 followed by a plain backslash.
        EXPECT_EQ(HostTree::escapedName(row.bytes), row.escaped);
    }
}

// Each folder's files, then each subfolder before what it holds; a link
// listed under its own name, read from its target; one call of the callback
// per folder read, and a callback that throws ends the listing.
TEST(HostTree, ListsInTheCopysOrderAndLetsTheCallerStopIt) {
    const qvtest::TempFolder temp("host-tree");
    namespace fs = std::filesystem;
    // Canonical, because the host paths checked below are resolved link targets; a temporary
    // folder itself reached through a link would spell them differently.
    const fs::path top = fs::canonical(temp.path()) / "Game";
    for (const char* file : {"b.txt", "A.txt", "sub/c.txt", "sub/deep/d.txt", "z/e.txt"}) {
        fs::create_directories((top / file).parent_path());
        std::ofstream(top / file) << file;
    }
    // A relative target counts from the folder the link lies in, so this one means Game/sub/deep
    // and the next one Game/A.txt.
    fs::create_symlink("sub/deep", top / "link");
    fs::create_symlink("../A.txt", top / "z" / "alias");

    int reads = 0;
    const std::vector<HostTree::Entry> entries =
        HostTree::list(QByteArray::fromStdString(top.string()), "C:\\Game", [&] { ++reads; });
    QStringList listed;
    for (const HostTree::Entry& entry : entries) {
        listed << entry.path + (entry.isFolder ? "\\" : "");
    }
    EXPECT_EQ(listed,
              QStringList({"C:\\Game\\A.txt", "C:\\Game\\b.txt", "C:\\Game\\link\\",
                           "C:\\Game\\link\\d.txt", "C:\\Game\\sub\\", "C:\\Game\\sub\\c.txt",
                           "C:\\Game\\sub\\deep\\", "C:\\Game\\sub\\deep\\d.txt", "C:\\Game\\z\\",
                           "C:\\Game\\z\\alias", "C:\\Game\\z\\e.txt"}));
    // Entry 2 is the link and entry 9 is z\alias: the Windows path keeps the link's name while the
    // host path is that of the target.
    EXPECT_EQ(entries[2].hostPath, QByteArray::fromStdString((top / "sub" / "deep").string()));
    EXPECT_EQ(entries[9].hostPath, QByteArray::fromStdString((top / "A.txt").string()));
    // The deep folder is read twice, once through the link and once in its own place.
    EXPECT_EQ(reads, 5);  // Game, link, sub, deep, z

    struct Stop {};
    int beforeStop = 0;
    EXPECT_THROW(HostTree::list(QByteArray::fromStdString(top.string()), "C:\\Game",
                                [&] {
                                    if (++beforeStop == 2) {
                                        throw Stop();
                                    }
                                }),
                 Stop);
    // Still 2, so no further folder was read after the throw.
    EXPECT_EQ(beforeStop, 2);
}

}  // namespace
