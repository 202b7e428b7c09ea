#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <functional>

#include "FileSizeLimit.h"
#include "HostError.h"
#include "HostFiles.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

class HostFilesTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
    }
};

timespec mtimeOf(const QString& hostPath) {
    struct stat st {};
    ::stat(QFile::encodeName(hostPath).constData(), &st);
    return st.st_mtim;
}

TEST_F(HostFilesTest, CopyKeepsPermissionsAndTimeAndLeavesNoTemporaryFile) {
    writeBytes(driveC("src/a.dat"), "source bytes");
    setMode(driveC("src/a.dat"), 0444);
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(driveC("src/a.dat")).constData(), times, 0),
              0);
    QDir().mkpath(driveC("dst"));

    HostFiles::copyFile(QStringLiteral("C:\\src\\a.dat"), QStringLiteral("C:\\DST\\a.dat"));

    EXPECT_EQ(readBytes(driveC("dst/a.dat")), QByteArray("source bytes"));
    EXPECT_EQ(modeOf(driveC("dst/a.dat")), 0444u);
    EXPECT_EQ(mtimeOf(driveC("dst/a.dat")).tv_sec, 1234567890);
    EXPECT_EQ(mtimeOf(driveC("dst/a.dat")).tv_nsec, 123456789);
    EXPECT_EQ(entries(driveC("dst")), QStringList{QStringLiteral("a.dat")});
}

TEST_F(HostFilesTest, CopyReplacesAWritableFileUnderItsExistingName) {
    writeBytes(driveC("a.txt"), "new");
    writeBytes(driveC("B.TXT"), "old");
    HostFiles::copyFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt"));
    EXPECT_EQ(readBytes(driveC("B.TXT")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(driveC("b.txt")));
}

// Root passes every permission check of the kernel; the layer's own check
// keeps read-only files as Windows does.
TEST_F(HostFilesTest, ReadOnlyFilesAreKeptEvenForRoot) {
    writeBytes(driveC("a.txt"), "new");
    writeBytes(driveC("ro.txt"), "keep");
    setMode(driveC("ro.txt"), 0444);
    EXPECT_THROW(HostFiles::copyFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\ro.txt")),
                 HostError);
    EXPECT_THROW(HostFiles::deleteFile(QStringLiteral("C:\\ro.txt"), false), HostError);
    EXPECT_EQ(readBytes(driveC("ro.txt")), QByteArray("keep"));
    HostFiles::deleteFile(QStringLiteral("C:\\ro.txt"), true);
    EXPECT_FALSE(QFileInfo::exists(driveC("ro.txt")));
}

TEST_F(HostFilesTest, CopyThatFailsPartWayLeavesTheDestinationAsItWas) {
    writeBytes(driveC("big.bin"), QByteArray(256 * 1024, 'x'));
    writeBytes(driveC("dst/big.bin"), "old");
    try {
        FileSizeLimit limit(64 * 1024);
        HostFiles::copyFile(QStringLiteral("C:\\big.bin"), QStringLiteral("C:\\dst\\big.bin"));
        FAIL() << "the copy was reported as made";
    } catch (const HostError& error) {
        EXPECT_EQ(error.operation(), QStringLiteral("CopyFile"));
        EXPECT_EQ(error.windowsPath(), QStringLiteral("C:\\dst\\big.bin"));
        EXPECT_EQ(error.hostPath(), driveC("dst/big.bin"));
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_EQ(readBytes(driveC("dst/big.bin")), QByteArray("old"));
    EXPECT_EQ(entries(driveC("dst")), QStringList{QStringLiteral("big.bin")});
}

TEST_F(HostFilesTest, FailuresNameOperationAndPaths) {
    struct Row {
        const char* name;
        std::function<void()> call;
        QString operation;
    } rows[] = {
        {"copy of a missing source",
         [] { HostFiles::copyFile(QStringLiteral("C:\\none"), QStringLiteral("C:\\x")); },
         QStringLiteral("CopyFile")},
        {"copy into a missing folder",
         [this] {
             writeBytes(driveC("s"), "s");
             HostFiles::copyFile(QStringLiteral("C:\\s"), QStringLiteral("C:\\no\\x"));
         },
         QStringLiteral("CopyFile")},
        {"copy on a drive that does not exist",
         [] { HostFiles::copyFile(QStringLiteral("Q:\\s"), QStringLiteral("C:\\x")); },
         QStringLiteral("CopyFile")},
        {"delete of a missing file",
         [] { HostFiles::deleteFile(QStringLiteral("C:\\none"), true); },
         QStringLiteral("DeleteFile")},
        {"delete of a folder",
         [] { HostFiles::deleteFile(QStringLiteral("C:\\Program Files"), true); },
         QStringLiteral("DeleteFile")},
        {"folder under a missing parent",
         [] { HostFiles::createFolder(QStringLiteral("C:\\no\\such")); },
         QStringLiteral("CreateFolder")},
        {"listing of a missing folder", [] { HostFiles::listFolder(QStringLiteral("C:\\none")); },
         QStringLiteral("GetFolder")},
        {"free space of a missing drive", [] { HostFiles::freeBytes(QStringLiteral("Q:")); },
         QStringLiteral("GetFreeSpace")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no error";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), row.operation);
            EXPECT_FALSE(error.windowsPath().isEmpty());
            EXPECT_FALSE(error.message().isEmpty());
            EXPECT_FALSE(error.userText().isEmpty());
        }
    }
}

TEST_F(HostFilesTest, AttributesFollowTheOwnerWriteBit) {
    writeBytes(driveC("f.txt"), "x");
    setMode(driveC("f.txt"), 0666);
    EXPECT_EQ(HostFiles::attributes(QStringLiteral("C:\\f.txt")), 32);
    EXPECT_EQ(HostFiles::attributes(QStringLiteral("C:\\Program Files")), 16);
    EXPECT_EQ(HostFiles::attributes(QStringLiteral("C:\\none")), -1);
    EXPECT_EQ(HostFiles::attributes(QStringLiteral("Q:\\none")), -1);

    HostFiles::setAttributes(QStringLiteral("C:\\F.TXT"), 33);
    EXPECT_EQ(modeOf(driveC("f.txt")), 0444u);
    EXPECT_EQ(HostFiles::attributes(QStringLiteral("C:\\f.txt")), 33);
    HostFiles::setAttributes(QStringLiteral("C:\\f.txt"), 32);
    EXPECT_EQ(modeOf(driveC("f.txt")), 0644u);
    HostFiles::setAttributes(QStringLiteral("C:\\none"), 1);  // nothing to do
}

TEST_F(HostFilesTest, ListingSeparatesFilesAndFoldersInNameOrder) {
    for (const char* name : {"b.txt", "A.txt", "a.txt", "C.ogg"}) {
        writeBytes(driveC("g/") + name, "x");
    }
    QDir().mkpath(driveC("g/Sub"));
    QDir().mkpath(driveC("g/music"));
    QDir().mkpath(temp() + "/elsewhere");
    ASSERT_EQ(::symlink(QFile::encodeName(temp() + "/elsewhere").constData(),
                        QFile::encodeName(driveC("g/linked")).constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(driveC("g/dangling")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(driveC("g/pipe")).constData(), 0600), 0);

    const HostFiles::Listing listing = HostFiles::listFolder(QStringLiteral("c:\\G\\"));
    EXPECT_EQ(listing.files, (QStringList{"A.txt", "a.txt", "b.txt", "C.ogg"}));
    EXPECT_EQ(listing.folders, (QStringList{"linked", "music", "Sub"}));
}

TEST_F(HostFilesTest, FreeSpaceIsWhatTheUserMayUse) {
    struct statvfs fs;
    ASSERT_EQ(::statvfs(QFile::encodeName(driveC()).constData(), &fs), 0);
    const uint64_t expected = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    const uint64_t got = HostFiles::freeBytes(QStringLiteral("C:"));
    // Other tests write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

}  // namespace
