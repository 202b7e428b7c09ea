// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <QFileInfo>

#include "Cp932.h"
#include "FileSizeLimit.h"
#include "HostError.h"
#include "ProfileFile.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

// Runs profile reads and writes on real files in a test prefix. The calls mostly take Windows
// paths while the checks look at the host files behind them: their bytes, their mode and what else
// lies in the folder. A failed write has to throw HostError and leave the old bytes, whereas a
// read of a missing file gives empty text. SetUp makes the prefix first, because the tests put
// files on its drive C before they call the code under test.
class ProfileFileTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
    }
    // The limit of 4095 counts bytes of the file, not characters; the lengths in the cutting test
    // below depend on it.
    static QString read(const QString& path, const QString& section, const QString& key) {
        return ProfileFile::readString(path, section, key, 4095);
    }
};

TEST_F(ProfileFileTest, RewriteIsAtomicAndKeepsTheFilesMode) {
    writeBytes(driveC("s.ini"), "; comment\n[a]\nx=1\n");
    setMode(driveC("s.ini"), 0640);
    // The name differs in case from the file on disk and has to find that file, not make a second
    // one.
    ProfileFile::writeString(QStringLiteral("C:\\S.INI"), QStringLiteral("a"), QStringLiteral("x"),
                             QStringLiteral("2"));
    EXPECT_EQ(readBytes(driveC("s.ini")), QByteArray("; comment\n[a]\nx=2\n"));
    EXPECT_EQ(modeOf(driveC("s.ini")), 0640u);
    // A temporary file left behind by the write, or a second S.INI, would show up in this listing.
    EXPECT_EQ(entries(driveC()), (QStringList{"Program Files", "s.ini", "users"}));
}

TEST_F(ProfileFileTest, NewFileIsCodePage932WithCrLf) {
    ProfileFile::writeString(QStringLiteral("C:\\r.ini"), QStringLiteral("setup"),
                             QStringLiteral("path"), QStringLiteral("C:\\ゲーム\\"));
    // The second byte of ー is 0x5B, the code of '[', and the value ends in a backslash; neither
    // may disturb the reading back.
    EXPECT_EQ(readBytes(driveC("r.ini")),
              QByteArray("[setup]\r\npath=C:\\\x83\x51\x81\x5b\x83\x80\\\r\n"));
    EXPECT_EQ(read(QStringLiteral("C:\\r.ini"), QStringLiteral("SETUP"), QStringLiteral("Path")),
              QStringLiteral("C:\\ゲーム\\"));
}

TEST_F(ProfileFileTest, WriteThroughASymbolicLinkChangesTheFileItNames) {
    writeBytes(temp() + "/real.ini", "[a]\r\n");
    ASSERT_EQ(::symlink(QFile::encodeName(temp() + "/real.ini").constData(),
                        QFile::encodeName(driveC("link.ini")).constData()),
              0);
    ProfileFile::writeString(QStringLiteral("C:\\link.ini"), QStringLiteral("a"),
                             QStringLiteral("k"), QStringLiteral("v"));
    // A rename onto the link's own name would have put a plain file in its place, so the link must
    // be resolved before the file is replaced.
    EXPECT_TRUE(QFileInfo(driveC("link.ini")).isSymLink());
    EXPECT_EQ(readBytes(temp() + "/real.ini"), QByteArray("[a]\r\nk=v\r\n"));
}

TEST_F(ProfileFileTest, FailedWritesRaiseAndLeaveTheFileAsItWas) {
    writeBytes(driveC("ro.ini"), "[a]\r\nk=1\r\n");
    // A rename needs write permission on the folder only, so a read-only file is refused only if
    // the write looks at the file's own mode.
    setMode(driveC("ro.ini"), 0444);
    writeBytes(driveC("full.ini"), "[a]\r\nk=1\r\n");
    struct Row {
        const char* name;
        QString path;
        QString host;
        rlim_t sizeLimit;
        QString value;
    } rows[] = {
        {"read-only file", "C:\\ro.ini", driveC("ro.ini"), RLIM_INFINITY, "2"},
        {"missing folder", "C:\\none\\x.ini", QString(), RLIM_INFINITY, "2"},
        {"missing drive", "Q:\\x.ini", QString(), RLIM_INFINITY, "2"},
        {"disk full part-way", "C:\\full.ini", driveC("full.ini"), 4096, QString(100000, 'v')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty host path marks a row with no file to compare, because its folder or drive does
        // not exist.
        const QByteArray before = row.host.isEmpty() ? QByteArray() : readBytes(row.host);
        try {
            // A value of 100000 bytes against a limit of 4096 makes the write fail part-way, as on
            // a full disk. The limit object belongs to the try block and is gone before the
            // handler and the checks after it run.
            FileSizeLimit limit(row.sizeLimit);
            ProfileFile::writeString(row.path, QStringLiteral("a"), QStringLiteral("k"), row.value);
            ADD_FAILURE() << "the write was reported as made";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), HostOperation::WriteProfile);
            EXPECT_EQ(error.windowsPath(), row.path);
        }
        if (!row.host.isEmpty()) {
            EXPECT_EQ(readBytes(row.host), before);
        }
    }
    // Neither a half-written temporary file nor a new x.ini may remain after the failures.
    EXPECT_EQ(entries(driveC()), (QStringList{"Program Files", "full.ini", "ro.ini", "users"}));
}

// A value is cut at 4095 bytes, and a double-byte character that crosses the limit is dropped
// whole. 4094 single bytes and one such character make 4096 bytes, of which 4094 remain; 2100
// double-byte characters are cut to 2047, again 4094 bytes.
TEST_F(ProfileFileTest, ValuesAreCutOnACharacterBoundary) {
    struct Row {
        const char* name;
        QByteArray value;
        qsizetype length;
    } rows[] = {
        {"5,000 single bytes", QByteArray(5000, 'a'), 4095},
        {"exactly 4,095 bytes", QByteArray(4095, 'a'), 4095},
        {"a double-byte character across the limit", QByteArray(4094, 'a') + "\x95\x5c", 4094},
        {"double-byte characters only", QByteArray("\x95\x5c").repeated(2100), 4094},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(driveC("cut.ini"), "[s]\r\nk=" + row.value + "\r\n");
        const QString value = read(QStringLiteral("C:\\cut.ini"), "s", "k");
        EXPECT_EQ(value, Cp932::decode(row.value.left(row.length)));
        // Half of a double-byte character would decode to U+FFFD.
        EXPECT_FALSE(value.contains(QChar(0xFFFD)));
    }
}

TEST_F(ProfileFileTest, ReadsOfMissingOrUnreadableFiles) {
    EXPECT_EQ(read(QStringLiteral("C:\\none.ini"), "s", "k"), QString());
    EXPECT_EQ(read(QStringLiteral("C:\\none\\x.ini"), "s", "k"), QString());
    EXPECT_EQ(read(QStringLiteral("Q:\\x.ini"), "s", "k"), QString());
    // This path exists but is a folder, which counts as an error and not as a missing file.
    EXPECT_THROW(read(QStringLiteral("C:\\Program Files"), "s", "k"), HostError);
}

// A file named by its host path is read by the same rules, and a missing
// file is told apart from a missing key.
TEST_F(ProfileFileTest, ReadsByHostPathWithTheSameRules) {
    const QString file = temp() + QStringLiteral("/qvsetup.ini");
    writeBytes(file, "[Information]\r\n Folder = \"\x83\x51\x81\x5b\x83\x80\" \r\nhelp\r\n");
    EXPECT_EQ(ProfileFile::readHostString(file, "information", "FOLDER", 4095),
              std::optional<QString>(QStringLiteral("ゲーム")));
    // A key without '=' and a key that is not there both give empty text; of these cases only a
    // missing file gives no value at all.
    EXPECT_EQ(ProfileFile::readHostString(file, "information", "help", 4095),
              std::optional<QString>(QString()));
    EXPECT_EQ(ProfileFile::readHostString(file, "information", "exe", 4095),
              std::optional<QString>(QString()));
    EXPECT_EQ(ProfileFile::readHostString(temp() + QStringLiteral("/none.ini"), "s", "k", 4095),
              std::nullopt);
    EXPECT_THROW(ProfileFile::readHostString(temp(), "s", "k", 4095), HostError);
}

}  // namespace
