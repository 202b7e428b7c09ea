// SPDX-License-Identifier: MIT
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFileInfo>
#include <cstdlib>

#include "HostError.h"
#include "TestPrefix.h"
#include "WinePrefix.h"
#include "clsFso.h"

namespace {

// Fixture for the tests that touch files: each gets its own prefix set-up, and driveC() gives the
// host path behind a "C:\" path, so results can be checked from both sides. Tests of pure path or
// number work use the plain clsFso suite instead, because googletest does not allow TEST and
// TEST_F in one suite.
class clsFsoTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        // The result is dropped: the call is made for its effect, and only after the base set-up
        // has run.
        WinePrefix::current();
    }
    clsFso m_fso;
};

// Parents lose their trailing separator unless they are a root: "C:\Game\a.exe" gives "C:\Game",
// while "C:\Game" gives "C:\". A trailing backslash on the input adds no level. A server and share
// together count as the drive, and a root or a bare name has no parent. Letter case and forward
// slashes come back as they were passed.
TEST(clsFso, DriveAndParentNames) {
    const clsFso fso;
    struct Row {
        const char* path;
        const char* drive;
        const char* parent;
    } rows[] = {
        {"C:\\Game\\a.exe", "C:", "C:\\Game"},
        {"C:\\Game\\", "C:", "C:\\"},
        {"C:\\Game", "C:", "C:\\"},
        {"C:\\", "C:", ""},
        {"C:", "C:", ""},
        {"d:/x/y", "d:", "d:/x"},
        {"\\\\server\\share\\a", "\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share", ""},
        {"\\a\\b", "", "\\a"},
        {"\\a", "", "\\"},
        {"a\\b", "", "a"},
        {"a", "", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(fso.GetDriveName(row.path), QString::fromUtf8(row.drive));
        EXPECT_EQ(fso.GetParentFolderName(row.path), QString::fromUtf8(row.parent));
    }
}

TEST_F(clsFsoTest, CopyFileFollowsItsSixRows) {
    struct Row {
        const char* name;
        bool destinationExists;
        bool sourceExists;
        bool overwrite;
        bool result;
        QByteArray destinationAfter;  // empty: no destination
        // Checked only in rows that expect a destination afterwards.
        bool readOnlyAfter;
    } rows[] = {
        {"nothing there", false, false, false, false, "", false},
        {"nothing there, overwrite", false, false, true, false, "", false},
        {"new copy", false, true, false, true, "new", true},
        {"new copy, overwrite", false, true, true, true, "new", true},
        {"no source, destination kept", true, false, false, false, "old", true},
        {"no source, read-only bit cleared", true, false, true, false, "old", false},
        {"no overwrite, destination kept", true, true, false, false, "old", true},
        {"read-only destination replaced", true, true, true, true, "new", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from nothing, so files left by the row before cannot decide its result.
        QFile::remove(driveC("src.txt"));
        QFile::remove(driveC("dst.txt"));
        if (row.sourceExists) {
            writeBytes(driveC("src.txt"), "new");
            setMode(driveC("src.txt"), 0444);  // a file from a read-only medium
        }
        if (row.destinationExists) {
            writeBytes(driveC("dst.txt"), "old");
            // The destination is read-only in every row that has one, so overwriting must first
            // clear that bit. With overwrite set and no source, the bit is cleared although the
            // copy returns false and the content stays "old".
            setMode(driveC("dst.txt"), 0444);
        }
        EXPECT_EQ(m_fso.CopyFile("C:\\src.txt", "C:\\dst.txt", row.overwrite), row.result);
        EXPECT_EQ(readBytes(driveC("dst.txt")), row.destinationAfter);
        if (!row.destinationAfter.isEmpty()) {
            // Bit 1 is the read-only attribute. A new copy carries it too, taken over from the
            // 0444 source.
            EXPECT_EQ(m_fso.GetFileAttributes("C:\\dst.txt") & 1, row.readOnlyAfter ? 1 : 0);
        }
    }
}

TEST_F(clsFsoTest, CopyFileFindsTheDestinationWhateverItsCase) {
    writeBytes(driveC("g/src.txt"), "new");
    writeBytes(driveC("g/Dst.txt"), "old");
    EXPECT_FALSE(m_fso.CopyFile("C:\\g\\src.txt", "C:\\G\\DST.TXT", false));
    EXPECT_EQ(readBytes(driveC("g/Dst.txt")), "old");
    EXPECT_TRUE(m_fso.CopyFile("C:\\g\\src.txt", "C:\\G\\DST.TXT", true));
    EXPECT_EQ(readBytes(driveC("g/Dst.txt")), "new");
    // Just two names prove that the overwrite went into Dst.txt and did not create a DST.TXT
    // beside it.
    EXPECT_EQ(entries(driveC("g")), (QStringList{"Dst.txt", "src.txt"}));
    // A destination on no drive is an error once the source is there.
    EXPECT_THROW(m_fso.CopyFile("C:\\g\\src.txt", "Q:\\dst.txt", true), HostError);
    // A missing source is reported as false before the unknown drive can raise the error above.
    EXPECT_FALSE(m_fso.CopyFile("C:\\g\\none.txt", "Q:\\dst.txt", true));
}

TEST_F(clsFsoTest, CreateFolderMakesMissingParents) {
    EXPECT_TRUE(m_fso.CreateFolder("C:\\Program Files\\A\\B\\C\\"));
    EXPECT_TRUE(QFileInfo(driveC("Program Files/A/B/C")).isDir());
    EXPECT_TRUE(m_fso.CreateFolder("c:\\program files\\a"));  // exists: nothing to do
    // A second entry "a" here would mean the lower-case call had missed the existing folder.
    EXPECT_EQ(entries(driveC("Program Files")), QStringList{"A"});
}

TEST_F(clsFsoTest, ClimbsUpTheParentsEnd) {
    // None of these paths has an existing ancestor, so the climb through the parents has to end in
    // an error.
    EXPECT_THROW(m_fso.CreateFolder("Q:\\a\\b"), HostError);
    EXPECT_THROW(m_fso.CreateFolder("\\a\\b"), HostError);
    EXPECT_THROW(m_fso.CreateFolder("a\\b"), HostError);
    struct Row {
        const char* path;
        const char* expected;
    } rows[] = {
        {"C:\\Program Files\\", "C:\\Program Files\\"},
        {"C:\\Program Files\\Game\\Sub\\", "C:\\Program Files"},
        {"C:\\nothing", "C:\\"},
        {"Q:\\Game", ""},
        {"\\Game", ""},
        {"Game", ""},
        {"", ""},
    };
    // A folder that exists comes back exactly as passed, trailing backslash included. Otherwise
    // the nearest existing parent is returned: "C:\Program Files\Game\Sub\" goes through
    // "C:\Program Files\Game" to "C:\Program Files", now without the backslash. An empty result
    // means that no parent exists.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(m_fso.GetExistFolderName(row.path), QString::fromUtf8(row.expected));
    }
}

TEST_F(clsFsoTest, ExistenceAndAttributes) {
    writeBytes(driveC("Game/a.exe"), "x");
    EXPECT_TRUE(m_fso.FileExists("C:\\GAME\\A.EXE"));
    EXPECT_FALSE(m_fso.FileExists("C:\\Game"));
    EXPECT_TRUE(m_fso.FolderExists("C:\\Game\\"));
    EXPECT_FALSE(m_fso.FolderExists("C:\\Game\\a.exe"));
    // Paths that lead to no drive of the prefix answer false and must not throw.
    for (const char* bad : {"", "Q:\\x", "\\\\server\\share\\x", "relative", ":"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m_fso.FileExists(bad));
        EXPECT_FALSE(m_fso.FolderExists(bad));
    }
    // Only the drive part counts; the folder behind it need not exist.
    EXPECT_TRUE(m_fso.DriveExists("c:\\anything"));
    EXPECT_FALSE(m_fso.DriveExists("Q:\\"));
    EXPECT_FALSE(m_fso.DriveExists("\\\\server\\share"));

    EXPECT_EQ(m_fso.GetFileAttributes("C:\\none"), -1);
    // Setting attributes on a missing file reports success but must not create the file, while
    // reading them gives -1.
    EXPECT_TRUE(m_fso.SetFileAttributes("C:\\none", 1));
    EXPECT_FALSE(m_fso.FileExists("C:\\none"));
    const int16_t attributes = m_fso.GetFileAttributes("C:\\Game\\a.exe");
    // The old bits are kept by the OR, so the comparison below also shows that no other attribute
    // changed.
    EXPECT_TRUE(m_fso.SetFileAttributes("C:\\Game\\a.exe", attributes | 1));
    EXPECT_EQ(m_fso.GetFileAttributes("C:\\Game\\a.exe"), attributes | 1);
    // A read-only file is deleted only when the second argument is true; otherwise the call throws
    // and the file stays.
    EXPECT_THROW(m_fso.DeleteFile("C:\\Game\\a.exe", false), HostError);
    EXPECT_TRUE(m_fso.DeleteFile("C:\\Game\\a.exe", true));
    EXPECT_FALSE(m_fso.FileExists("C:\\Game\\a.exe"));
}

// Exact halves go to the even neighbour, and one byte more than half rounds up. The last row is
// 2^42 megabytes, beyond int32_t, so the result stops at 2147483647.
TEST(clsFso, FreeSpaceRoundsHalfToEven) {
    struct Row {
        uint64_t bytes;
        int32_t megabytes;
    } rows[] = {
        {0, 0},
        {524288, 0},  // half a megabyte: to the even 0
        {524289, 1},
        {1048576, 1},
        {1572864, 2},  // one and a half: to the even 2
        {2621440, 2},  // two and a half: to the even 2
        {3670016, 4},  // three and a half: to the even 4
        {1234ull * 1048576, 1234},
        {1ull << 62, 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(clsFso::roundedMegabytes(row.bytes), row.megabytes);
    }
}

TEST_F(clsFsoTest, FreeSpaceOfADrive) {
    EXPECT_EQ(m_fso.GetFreeSpace("Q:\\Game"), 0);
    EXPECT_EQ(m_fso.GetFreeSpaceEx("Q:\\Game"), QStringLiteral("0MB"));
    EXPECT_EQ(m_fso.GetFreeSpace("\\Game"), 0);
    // No test step creates the Game folder, so a path that does not exist yet must still give the
    // space of its drive.
    const int32_t free = m_fso.GetFreeSpace("C:\\Program Files\\Game\\");
    EXPECT_GT(free, 0);
    const QString text = m_fso.GetFreeSpaceEx("C:\\");
    EXPECT_TRUE(text.endsWith("MB"));
    bool ok = false;
    // The two readings are taken one after the other on a live disk, hence the tolerance of 64 MB.
    EXPECT_NEAR(text.chopped(2).toInt(&ok), free, 64);
    EXPECT_TRUE(ok);
}

TEST_F(clsFsoTest, FreeSpaceIsThatOfTheDiskThatHoldsTheFolder) {
    // A folder of drive C: that lies on another file system: the memory
    // disk of /dev/shm.
    const QString other = QStringLiteral("/dev/shm");
    struct statvfs otherFs;
    struct statvfs rootFs;
    // Equal file system ids would mean one disk, and the test could not tell a right answer from a
    // wrong one.
    if (::statvfs(QFile::encodeName(other).constData(), &otherFs) != 0 ||
        ::statvfs(QFile::encodeName(driveC()).constData(), &rootFs) != 0 ||
        otherFs.f_fsid == rootFs.f_fsid) {
        GTEST_SKIP() << "no second file system at " << other.toStdString();
    }
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(),
                        QFile::encodeName(driveC("Disk2")).constData()),
              0);
    // f_bavail counts blocks of f_frsize bytes; the cast keeps the product in 64 bits.
    const auto megabytes = [](const struct statvfs& fs) {
        return clsFso::roundedMegabytes(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize);
    };
    // Other tests write to the same disks meanwhile.
    constexpr int32_t kSlack = 64;
    // With a gap above 128 MB, no reading can lie within 64 MB of both disks, so a match names one
    // disk.
    ASSERT_GT(std::abs(megabytes(otherFs) - megabytes(rootFs)), 2 * kSlack)
        << "both disks have as much free";
    // The folder itself, and a folder yet to be made in it.
    for (const char* path : {"C:\\Disk2", "C:\\Disk2\\Games\\New Game\\"}) {
        SCOPED_TRACE(path);
        EXPECT_NEAR(m_fso.GetFreeSpace(QString::fromLatin1(path)), megabytes(otherFs), kSlack);
    }
    // A folder outside the link must still report the disk that holds drive C:.
    EXPECT_NEAR(m_fso.GetFreeSpace("C:\\Games\\"), megabytes(rootFs), kSlack);
}

// The folder part keeps the caller's spelling, while file names keep their case on disk. A
// trailing backslash is not doubled, and the Music folder stays out of the file list.
TEST_F(clsFsoTest, ListingGivesFullPathsThatBeginWithTheFolderAsPassed) {
    writeBytes(driveC("Game/b.txt"), "x");
    writeBytes(driveC("Game/A.txt"), "x");
    QDir().mkpath(driveC("Game/Music"));
    EXPECT_EQ(m_fso.GetFolderFiles("c:\\game"),
              (QStringList{"c:\\game\\A.txt", "c:\\game\\b.txt"}));
    EXPECT_EQ(m_fso.GetFolderFiles("C:\\Game\\"),
              (QStringList{"C:\\Game\\A.txt", "C:\\Game\\b.txt"}));
    EXPECT_EQ(m_fso.GetFolderSubFolders("C:\\Game"), QStringList{"C:\\Game\\Music"});
    EXPECT_EQ(m_fso.GetFolderSubFolders("C:\\Game\\Music"), QStringList{});
    // A missing folder is an error, unlike an empty one, which gives an empty list.
    EXPECT_THROW(m_fso.GetFolderFiles("C:\\none"), HostError);
}

}  // namespace
