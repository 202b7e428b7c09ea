// SPDX-License-Identifier: MIT
#include <QFileInfo>

#include "HostError.h"
#include "TestPrefix.h"
#include "WinePrefix.h"
#include "clsFso.h"
#include "clsPath.h"

namespace {

// Checks how a folder and a file name are joined, and which special folders clsPath finds in
// prefixes of different states. Tests that need a particular state, such as a bare drive C:, a
// dangling link or no drive, build it on disk before they make the clsPath. Results are compared
// as Windows paths and, where a folder must exist, looked up on disk too.
class clsPathTest : public TestPrefix {};

TEST(clsPath, AddPathJoinsWithExactlyOneBackslash) {
    // A file that starts with a backslash, or has a colon as its second character, is returned
    // alone and the folder is dropped; "1:x" shows that the character before the colon need not be
    // a letter. A slash at the folder's end does not count as a separator, so "C:\x/" still gets a
    // backslash.
    struct Row {
        const char* file;
        const char* folder;
        const char* expected;
    } rows[] = {
        {"", "C:\\Game", "C:\\Game\\"},
        {"", "C:\\Game\\", "C:\\Game\\"},
        {"a.exe", "C:\\Game", "C:\\Game\\a.exe"},
        {"a.exe", "C:\\Game\\", "C:\\Game\\a.exe"},
        {"\\x", "C:\\Game", "\\x"},
        {"D:\\x", "C:\\Game", "D:\\x"},
        {"1:x", "C:\\Game", "1:x"},
        {"a.exe", "", "\\a.exe"},
        {"", "", "\\"},
        {"Game\\", "C:\\Program Files", "C:\\Program Files\\Game\\"},
        {"a", "C:\\x/", "C:\\x/\\a"},
        {"x", "C:\\Game", "C:\\Game\\x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " | " + row.folder);
        EXPECT_EQ(clsPath::AddPath(row.file, row.folder), QString::fromUtf8(row.expected));
        // Both classes offer AddPath and must agree on every row.
        EXPECT_EQ(clsFso::AddPath(row.file, row.folder), QString::fromUtf8(row.expected));
    }
}

TEST_F(clsPathTest, UserFoldersAreInThePrefix) {
    const clsPath path;
    const QString user = QStringLiteral("C:\\users\\") + WinePrefix::userName();
    EXPECT_EQ(path.ProgramFiles(), QStringLiteral("C:\\Program Files"));
    EXPECT_EQ(path.Desktop(), user + QStringLiteral("\\Desktop"));
    EXPECT_EQ(path.MyDocuments(), user + QStringLiteral("\\Documents"));
    EXPECT_EQ(
        path.StartMenuPrograms(),
        user + QStringLiteral("\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"));
    const clsFso fso;
    for (const QString& folder :
         {path.ProgramFiles(), path.Desktop(), path.MyDocuments(), path.StartMenuPrograms()}) {
        EXPECT_TRUE(fso.FolderExists(folder)) << folder.toStdString();
    }
}

TEST_F(clsPathTest, MissingUserFoldersAreMade) {
    QDir().mkpath(driveC());  // a prefix with a bare drive C: and no user folders
    const clsPath path;
    EXPECT_TRUE(QFileInfo(driveC("users/") + WinePrefix::userName() + "/Desktop").isDir());
    EXPECT_TRUE(clsFso().FolderExists(path.MyDocuments()));
}

TEST_F(clsPathTest, AFolderLinkedToNothingIsNamedInAnError) {
    // The prefix is made complete first, so that the link put in place of the desktop below is not
    // replaced by a newly made folder.
    WinePrefix::current();
    const QString desktop = driveC("users/") + WinePrefix::userName() + "/Desktop";
    // One call removes a real folder, the other a link or file. The name must be free, because
    // QFile::link fails on one that is taken.
    QDir(desktop).removeRecursively();
    QFile::remove(desktop);
    ASSERT_TRUE(QFile::link(temp() + "/nonexistent", desktop));
    // The error may come from the constructor or from Desktop(), so both calls stand inside the
    // try.
    try {
        const clsPath path;
        ADD_FAILURE() << "no error; the desktop is " << path.Desktop().toStdString();
    } catch (const HostError& error) {
        // The error carries the Windows path of the folder, while its message names the host path
        // the link points to.
        EXPECT_EQ(error.windowsPath(),
                  QStringLiteral("C:\\users\\") + WinePrefix::userName() + "\\Desktop");
        EXPECT_TRUE(error.message().contains(temp() + "/nonexistent"))
            << error.message().toStdString();
    }
}

TEST_F(clsPathTest, WithoutDriveCEveryFolderIsTheRootOfC) {
    QDir().mkpath(prefix() + "/dosdevices");  // a prefix without any drive
    const clsPath path;
    for (const QString& folder :
         {path.ProgramFiles(), path.Desktop(), path.MyDocuments(), path.StartMenuPrograms()}) {
        EXPECT_EQ(folder, QStringLiteral("C:\\"));
    }
}

}  // namespace
