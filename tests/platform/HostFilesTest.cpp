// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <cstring>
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
    // A small file is copied by the kernel's copy or by reads and writes; a
    // large one is first offered as a reflink.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"small", "source bytes"},
        {"large enough for a reflink", QByteArray((64 << 10) + 3, 'r')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(driveC("dst")).removeRecursively();
        writeBytes(driveC("src/a.dat"), row.bytes);
        setMode(driveC("src/a.dat"), 0444);
        const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, QFile::encodeName(driveC("src/a.dat")).constData(), times, 0), 0);
        QDir().mkpath(driveC("dst"));

        HostFiles::copyFile(QStringLiteral("C:\\src\\a.dat"), QStringLiteral("C:\\DST\\a.dat"));

        EXPECT_EQ(readBytes(driveC("dst/a.dat")), row.bytes);
        EXPECT_EQ(modeOf(driveC("dst/a.dat")), 0444u);
        EXPECT_EQ(mtimeOf(driveC("dst/a.dat")).tv_sec, 1234567890);
        EXPECT_EQ(mtimeOf(driveC("dst/a.dat")).tv_nsec, 123456789);
        EXPECT_EQ(entries(driveC("dst")), QStringList{QStringLiteral("a.dat")});
        setMode(driveC("src/a.dat"), 0644);
    }
}

// Files made one after another in a folder kept open keep their sources'
// bits whatever the umask takes away, one that the umask spares after one
// that it does not, and the other way round.
TEST_F(HostFilesTest, CopiesInAKeptFolderKeepTheirBitsUnderAnyUmask) {
    const mode_t modes[] = {0644, 0644, 0666, 0666, 0600, 0644, 0755};
    QDir().mkpath(driveC("kept"));
    const mode_t mask = ::umask(022);
    HostFiles::KeptFolders kept;
    for (size_t i = 0; i < std::size(modes); ++i) {
        const QString name = QStringLiteral("f%1.dat").arg(i);
        writeBytes(driveC("src/") + name, "bytes");
        setMode(driveC("src/") + name, modes[i]);
        HostFiles::Copy copy;
        copy.sourceWindows = QStringLiteral("C:\\src\\") + name;
        copy.sourceHost = QFile::encodeName(driveC("src/") + name);
        copy.destinationWindows = QStringLiteral("C:\\kept\\") + name;
        copy.destinationHost = driveC("kept/") + name;
        copy.destinationMayExist = false;
        EXPECT_TRUE(HostFiles::copyMapped(copy, nullptr, &kept));
        EXPECT_EQ(modeOf(driveC("kept/") + name), modes[i]) << i;
    }
    ::umask(mask);
}

TEST_F(HostFilesTest, CopyReplacesAWritableFileUnderItsExistingName) {
    writeBytes(driveC("a.txt"), "new");
    writeBytes(driveC("B.TXT"), "old");
    HostFiles::copyFile(QStringLiteral("C:\\a.txt"), QStringLiteral("C:\\b.txt"));
    EXPECT_EQ(readBytes(driveC("B.TXT")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(driveC("b.txt")));
}

// A file is never written onto itself: by its own name, through a hard link
// or through a link to it, the copy leaves it exactly as it is (the same
// inode, its links, its mode with the set-user-id bit), even read-only.
TEST_F(HostFilesTest, CopyOntoItselfLeavesTheFileAlone) {
    writeBytes(driveC("game/run"), "program");
    setMode(driveC("game/run"), 04555);
    const QByteArray source = QFile::encodeName(driveC("game/run"));
    ASSERT_EQ(::link(source.constData(), QFile::encodeName(driveC("game/hard")).constData()), 0);
    ASSERT_EQ(::symlink(source.constData(), QFile::encodeName(driveC("game/soft")).constData()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(source.constData(), &before), 0);
    for (const char* destination :
         {"C:\\game\\run", "C:\\GAME\\RUN", "C:\\game\\hard", "C:\\game\\soft"}) {
        SCOPED_TRACE(destination);
        HostFiles::copyFile(QStringLiteral("C:\\game\\run"), QString::fromLatin1(destination));
        struct stat after {};
        ASSERT_EQ(::stat(source.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_mode & 07777, 04555u);
        EXPECT_EQ(readBytes(driveC("game/run")), QByteArray("program"));
    }
    EXPECT_EQ(entries(driveC("game")),
              (QStringList{QStringLiteral("hard"), QStringLiteral("run"), QStringLiteral("soft")}));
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
        EXPECT_EQ(error.operation(), HostOperation::CopyFile);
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
        HostOperation operation;
    } rows[] = {
        {"copy of a missing source",
         [] { HostFiles::copyFile(QStringLiteral("C:\\none"), QStringLiteral("C:\\x")); },
         HostOperation::CopyFile},
        {"copy into a missing folder",
         [this] {
             writeBytes(driveC("s"), "s");
             HostFiles::copyFile(QStringLiteral("C:\\s"), QStringLiteral("C:\\no\\x"));
         },
         HostOperation::CopyFile},
        {"copy on a drive that does not exist",
         [] { HostFiles::copyFile(QStringLiteral("Q:\\s"), QStringLiteral("C:\\x")); },
         HostOperation::CopyFile},
        {"delete of a missing file",
         [] { HostFiles::deleteFile(QStringLiteral("C:\\none"), true); },
         HostOperation::DeleteFile},
        {"delete of a folder",
         [] { HostFiles::deleteFile(QStringLiteral("C:\\Program Files"), true); },
         HostOperation::DeleteFile},
        {"folder under a missing parent",
         [] { HostFiles::createFolder(QStringLiteral("C:\\no\\such")); },
         HostOperation::CreateFolder},
        {"listing of a missing folder", [] { HostFiles::listFolder(QStringLiteral("C:\\none")); },
         HostOperation::GetFolder},
        {"free space of a missing drive", [] { HostFiles::freeBytes(QStringLiteral("Q:")); },
         HostOperation::GetFreeSpace},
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

TEST_F(HostFilesTest, ListingOfNamesHoldingATextIgnoresCase) {
    // ASCII names are matched as their bytes, the others as text; both
    // without regard to case, as Qt's comparison folds them.
    for (const char* name : {"a.ogg", "B.OGG", "c.Ogg.bak", "d.og", "e.ogx", "ogg", "曲.OGG",
                             "\xc3\xa9.oGg", "f.txt", ".OGG"}) {
        writeBytes(driveC("g/") + QString::fromUtf8(name), "x");
    }
    QDir().mkpath(driveC("g/dir.ogg"));
    const HostFiles::Listing listing =
        HostFiles::listFolder(QStringLiteral("C:\\g"), QStringLiteral(".ogg"));
    EXPECT_EQ(listing.files,
              (QStringList{".OGG", "a.ogg", "B.OGG", "c.Ogg.bak", QString::fromUtf8("\xc3\xa9.oGg"),
                           QString::fromUtf8("曲.OGG")}));
    EXPECT_EQ(listing.folders, QStringList{"dir.ogg"});
    // Non-ASCII text is looked for in every name as text.
    EXPECT_EQ(HostFiles::listFolder(QStringLiteral("C:\\g"), QString::fromUtf8("曲")).files,
              QStringList{QString::fromUtf8("曲.OGG")});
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

namespace {

const QString kInvalidName =
    QStringLiteral("ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。");

// The error message of a call, or "" when it raised none.
QString refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HostError& error) {
        return error.message();
    }
    return QString();
}

}  // namespace

// What Windows refuses to make is not made here either, as a folder or as a
// copy's destination; what it takes is made.
TEST_F(HostFilesTest, NamesThatWindowsRefusesAreNotMade) {
    writeBytes(driveC("src.txt"), "s");
    QDir().mkpath(driveC("folders"));
    struct Row {
        QString name;
        bool refused;
    };
    const Row rows[] = {
        {"a?b", true},      {"a*b", true},       {"a<b", true},       {"a>b", true},
        {"a|b", true},      {"a\"b", true},      {"a:b", true},       {"tab\tname", true},
        {"CON", true},      {"nul.txt", true},   {"Com1", true},      {"LPT9.dat", true},
        {"aux .txt", true}, {"trailing.", true}, {"trailing ", true}, {"CONSOLE", false},
        {"COM10", false},   {"con-fig", false},  {"a.b.c", false},    {"表.txt", false},
        {".hidden", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString folder = QStringLiteral("C:\\folders\\") + row.name;
        const QString file = QStringLiteral("C:\\") + row.name;
        const QString folderRefusal = refusalOf([&] { HostFiles::createFolder(folder); });
        const QString copyRefusal =
            refusalOf([&] { HostFiles::copyFile(QStringLiteral("C:\\src.txt"), file); });
        EXPECT_EQ(folderRefusal, row.refused ? kInvalidName : QString());
        EXPECT_EQ(copyRefusal, row.refused ? kInvalidName : QString());
        EXPECT_EQ(HostFiles::isFolder(folder), !row.refused);
        EXPECT_EQ(HostFiles::isFile(file), !row.refused);
    }
}

// A name that ends in a separator names a folder: the file of that name is
// no answer to it.
TEST_F(HostFilesTest, APathEndingInASeparatorIsNoFile) {
    writeBytes(driveC("Game/Game.EXE"), "x");
    EXPECT_TRUE(HostFiles::isFile(QStringLiteral("C:\\Game\\Game.EXE")));
    EXPECT_FALSE(HostFiles::isFile(QStringLiteral("C:\\Game\\Game.EXE\\")));
    EXPECT_FALSE(HostFiles::isFile(QStringLiteral("C:\\Game\\Game.EXE/")));
    EXPECT_TRUE(HostFiles::isFolder(QStringLiteral("C:\\Game\\")));
}

// A symbolic link is written through and stays a link; what is not a regular
// file is refused before anything is made; every name the file system takes
// can be written, however long.
TEST_F(HostFilesTest, DestinationsAreWrittenThroughLinksAndDevicesAreRefused) {
    writeBytes(driveC("src.txt"), "new");
    writeBytes(driveC("real.txt"), "old");
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(driveC("link.txt")).constData()), 0);
    ASSERT_EQ(::symlink("link.txt", QFile::encodeName(driveC("chain.txt")).constData()), 0);
    ASSERT_EQ(::symlink("made.txt", QFile::encodeName(driveC("dangling.txt")).constData()), 0);
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(driveC("device")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(driveC("fifo")).constData(), 0644), 0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(driveC("loop")).constData()), 0);
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");

    const QString notRegular =
        QStringLiteral("通常のファイルではありません (デバイス、名前付きパイプまたはソケットです)");
    struct Row {
        const char* destination;
        QString refusal;      // "" when the copy is made
        const char* written;  // host file that holds the copy
    };
    const QString loop = HostError::reasonText(ELOOP);
    const Row rows[] = {
        {"link.txt", QString(), "real.txt"},     {"chain.txt", QString(), "real.txt"},
        {"dangling.txt", QString(), "made.txt"}, {"device", notRegular, nullptr},
        {"fifo", notRegular, nullptr},           {"loop", loop, nullptr},
    };
    // The same whether the copy looks at the name first or takes it for
    // absent (its folder's index said so) and meets it when linking, by its
    // path or in its folder kept open from the copy before.
    enum class Way { lookedAt, takenAbsent, inKeptFolder };
    for (const Way way : {Way::lookedAt, Way::takenAbsent, Way::inKeptFolder}) {
        HostFiles::KeptFolders kept;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.destination);
            SCOPED_TRACE(static_cast<int>(way));
            writeBytes(driveC("real.txt"), "old");
            const QString destination = QStringLiteral("C:\\") + QLatin1String(row.destination);
            const QString refusal = refusalOf([&] {
                if (way == Way::lookedAt) {
                    HostFiles::copyFile(QStringLiteral("C:\\src.txt"), destination);
                    return;
                }
                HostFiles::Copy copy;
                copy.sourceWindows = QStringLiteral("C:\\src.txt");
                copy.sourceHost = QFile::encodeName(driveC("src.txt"));
                copy.destinationWindows = destination;
                copy.destinationHost = driveC(row.destination);
                copy.destinationMayExist = false;
                HostFiles::copyMapped(copy, nullptr, way == Way::inKeptFolder ? &kept : nullptr);
            });
            EXPECT_EQ(refusal, row.refusal);
            if (row.written != nullptr) {
                EXPECT_EQ(readBytes(driveC(row.written)), QByteArray("new"));
                EXPECT_TRUE(QFileInfo(driveC(row.destination)).isSymLink());
            }
            ::unlink(QFile::encodeName(driveC("made.txt")).constData());
        }
    }
    QDir().mkpath(driveC("long"));
    HostFiles::copyFile(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\long\\") + longName);
    EXPECT_EQ(entries(driveC("long")), QStringList{longName});
}

// Clean-up of what killed writes left removes only this layer's own
// temporary files that no live process holds: a user's files of similar
// names, and a temporary file that a running write holds, stay.
TEST_F(HostFilesTest, LeftoverCleanUpTakesOnlyAbandonedTemporaryFilesOfItsOwn) {
    writeBytes(driveC("src.txt"), "new");
    const QString folder = driveC("leftovers");
    writeBytes(folder + "/.qvsetup-Ab12Cd.tmp", "abandoned");
    writeBytes(folder + "/.qvsetup-Held01.tmp", "being written");
    writeBytes(folder + "/.notes.txt.qvtmp-abc123", "the user's");
    writeBytes(folder + "/.qvsetup-toolong1.tmp", "the user's");
    const int held = ::open(QFile::encodeName(folder + "/.qvsetup-Held01.tmp").constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    HostFiles::copyFile(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\leftovers\\a.txt"));
    ::close(held);

    EXPECT_EQ(entries(folder), QStringList({".notes.txt.qvtmp-abc123", ".qvsetup-Held01.tmp",
                                            ".qvsetup-toolong1.tmp", "a.txt"}));
}

namespace {

// A sparse file: data at the given offsets (4 KiB each), holes elsewhere.
void makeSparse(const QString& hostPath, off_t size, std::initializer_list<off_t> data) {
    const int fd =
        ::open(QFile::encodeName(hostPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'd');
    for (const off_t at : data) {
        ASSERT_EQ(::pwrite(fd, block.constData(), block.size(), at), block.size());
    }
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

blkcnt_t blocksOf(const QString& hostPath) {
    struct stat st {};
    ::stat(QFile::encodeName(hostPath).constData(), &st);
    return st.st_blocks;
}

}  // namespace

// The holes of a sparse file stay holes: a 1 GiB file with three blocks of
// data takes a few blocks installed, not 1 GiB, and reads back the same.
TEST_F(HostFilesTest, SparseFilesKeepTheirHoles) {
    constexpr off_t kSize = off_t{1} << 30;
    struct Row {
        const char* name;
        std::initializer_list<off_t> data;
    };
    const Row rows[] = {
        {"data at the start, the middle and the end", {0, kSize / 2, kSize - 4096}},
        {"only a hole", {}},
        {"a hole at the end", {4096}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeSparse(driveC("sparse.bin"), kSize, row.data);
        QFile::remove(driveC("copy.bin"));
        HostFiles::copyFile(QStringLiteral("C:\\sparse.bin"), QStringLiteral("C:\\copy.bin"));
        EXPECT_EQ(QFileInfo(driveC("copy.bin")).size(), kSize);
        EXPECT_LE(blocksOf(driveC("copy.bin")), blocksOf(driveC("sparse.bin")) + 64);
        QFile a(driveC("sparse.bin"));
        QFile b(driveC("copy.bin"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        for (const off_t at : {off_t{0}, off_t{4096}, kSize / 2, kSize - 4096, kSize / 3}) {
            a.seek(at);
            b.seek(at);
            EXPECT_EQ(a.read(4096), b.read(4096)) << at;
        }
    }
}
