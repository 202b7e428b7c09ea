// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "HostError.h"
#include "HostPath.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

class HostPathTest : public TestPrefix {};

// Gives an empty string for a path that is no link, so a plain folder cannot pass for a linked
// one.
QString linkTarget(const QString& path) { return QFileInfo(path).symLinkTarget(); }

TEST_F(HostPathTest, NewPrefixGetsDrivesAndUserFolders) {
    // The host's desktop has a localised name; it has no documents folder.
    QDir().mkpath(home() + QStringLiteral("/デスクトップ"));
    // Both folders are configured, but only the desktop exists. That decides the outcome below:
    // Desktop becomes a link to the host's folder, Documents a real folder inside the prefix.
    writeBytes(home() + QStringLiteral("/.config/user-dirs.dirs"),
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // current() makes the folders and links as a side effect, so the host's folders have to be in
    // place before it runs. The local variable hides the fixture's prefix(), hence this-> below.
    const WinePrefix prefix = WinePrefix::current();
    EXPECT_EQ(prefix.root(), this->prefix());

    EXPECT_EQ(QFileInfo(this->prefix() + "/dosdevices/c:").symLinkTarget(), driveC());
    EXPECT_EQ(QFileInfo(this->prefix() + "/dosdevices/z:").symLinkTarget(), QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(driveC("Program Files")).isDir());
    const QString user = driveC("users/") + WinePrefix::userName();
    EXPECT_TRUE(QFileInfo(user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs").isDir());
    EXPECT_EQ(linkTarget(user + "/Desktop"), home() + QStringLiteral("/デスクトップ"));
    EXPECT_TRUE(QFileInfo(user + "/Documents").isDir());
    EXPECT_FALSE(QFileInfo(user + "/Documents").isSymLink());

    const QList<WinePrefix::Drive> drives = prefix.drives();
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].letter, QLatin1Char('C'));
    EXPECT_EQ(drives[0].root, driveC());
    EXPECT_EQ(drives[1].letter, QLatin1Char('Z'));
    EXPECT_EQ(drives[1].root, QStringLiteral("/"));
}

TEST_F(HostPathTest, PrefixIsChosenFromTheEnvironment) {
    ::unsetenv("WINEPREFIX");
    // With the variable unset and no .wine in the home folder, the choice falls to qvsetup, which
    // is made on the spot. Once .wine/drive_c exists it wins over the prefix already made, so the
    // choice is taken anew on each call.
    EXPECT_EQ(WinePrefix::current().root(), home() + QStringLiteral("/.local/share/qvsetup"));
    EXPECT_TRUE(QFileInfo(home() + "/.local/share/qvsetup/drive_c").isDir());
    QDir().mkpath(home() + QStringLiteral("/.wine/drive_c"));
    EXPECT_EQ(WinePrefix::current().root(), home() + QStringLiteral("/.wine"));
}

TEST_F(HostPathTest, PrefixWithoutDosdevicesHasCAndZ) {
    QDir().mkpath(driveC());
    // An existing drive_c is enough for the prefix to be taken as it stands: dosdevices is not
    // added, and C and Z are answered without it.
    const WinePrefix prefix = WinePrefix::current();
    EXPECT_FALSE(QFileInfo::exists(this->prefix() + "/dosdevices"));
    EXPECT_EQ(prefix.driveRoot(QLatin1Char('c')), driveC());
    EXPECT_EQ(prefix.driveRoot(QLatin1Char('Z')), QStringLiteral("/"));
    // A letter without a drive gives an empty root, not an error.
    EXPECT_EQ(prefix.driveRoot(QLatin1Char('D')), QString());
}

TEST_F(HostPathTest, WindowsPathsMapOntoTheDrives) {
    // Must come before the folders below. Were drive_c there first, dosdevices would not be made
    // and the links for d: and e: would have nowhere to go.
    WinePrefix::current();
    QDir().mkpath(driveC("Game/Data"));
    QDir().mkpath(driveC("Foo"));
    QDir().mkpath(driveC("foo"));
    QDir().mkpath(temp() + "/d");
    ASSERT_EQ(::symlink(QFile::encodeName(temp() + "/d").constData(),
                        QFile::encodeName(prefix() + "/dosdevices/d:").constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent-target",
                        QFile::encodeName(prefix() + "/dosdevices/e:").constData()),
              0);
    // A drive entry may be the folder itself rather than a link to it.
    QDir().mkpath(prefix() + "/dosdevices/f:");
    // An exact spelling wins, so C:\foo finds foo; C:\FOO matches neither folder exactly and takes
    // Foo, first in byte order. Below a missing folder names stay as written, so Missing\GAME
    // keeps its capitals although Game exists at the root. In a\.\..\..\..\Game the first ..
    // leaves a and the other two stay at the drive's root, which gives Game. A dangling drive
    // link, as for E:, counts as no drive.
    struct Row {
        const char* windows;
        std::optional<QString> host;
    } rows[] = {
        {"C:\\a\\b", driveC("a/b")},
        {"c:/a/b/", driveC("a/b")},
        {"C:", driveC()},
        {"C:\\", driveC()},
        {"C:\\GAME\\data\\New.txt", driveC("Game/Data/New.txt")},
        {"C:\\foo", driveC("foo")},
        {"C:\\FOO", driveC("Foo")},
        {"C:\\Missing\\GAME", driveC("Missing/GAME")},
        {"C:\\a\\.\\..\\..\\..\\Game", driveC("Game")},
        {"Z:\\tmp", QStringLiteral("/tmp")},
        {"d:\\x", temp() + "/d/x"},
        {"E:\\x", std::nullopt},
        {"F:\\x", prefix() + "/dosdevices/f:/x"},
        {"Q:\\x", std::nullopt},
        {"a\\b", std::nullopt},
        {"\\a", std::nullopt},
        {"\\\\server\\share\\a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        EXPECT_EQ(HostPath::toHost(QString::fromUtf8(row.windows)), row.host);
    }
}

TEST_F(HostPathTest, HostPathsMapThroughTheLongestDriveRoot) {
    WinePrefix::current();
    QDir().mkpath(temp() + "/d/sub");
    // D: lies below the root of Z:, so its files could be written with either letter; the longer
    // root has to win.
    ASSERT_EQ(::symlink(QFile::encodeName(temp() + "/d").constData(),
                        QFile::encodeName(prefix() + "/dosdevices/d:").constData()),
              0);
    // A path that does not exist yet resolves as far as it exists, through
    // links on the way, whatever its depth.
    ASSERT_EQ(::symlink(QFile::encodeName(temp() + "/d/sub").constData(),
                        QFile::encodeName(driveC("to-d")).constData()),
              0);
    writeBytes(driveC("file.txt"), "x");
    QString deep = driveC("Program Files");
    QString deepWindows = QStringLiteral("C:\\Program Files");
    for (int i = 0; i < 40; ++i) {
        deep += QStringLiteral("/n%1").arg(i);
        deepWindows += QStringLiteral("\\n%1").arg(i);
    }
    // The link to-d sits on C: but leads to D:\sub, so the drive is chosen after links are
    // resolved. The path ending in /dd starts with the same text as D:'s root without lying below
    // it, and so belongs to Z:. A trailing slash is dropped, except that a drive's own root keeps
    // its backslash.
    struct Row {
        QString host;
        std::optional<QString> windows;
    } rows[] = {
        {driveC("to-d"), QStringLiteral("D:\\sub")},
        {driveC("to-d/a/b/c/d/e"), QStringLiteral("D:\\sub\\a\\b\\c\\d\\e")},
        {driveC("file.txt/below"), QStringLiteral("C:\\file.txt\\below")},
        {deep, deepWindows},
        {QStringLiteral("/nonexistent-top/a"), QStringLiteral("Z:\\nonexistent-top\\a")},
        {driveC(), QStringLiteral("C:\\")},
        {driveC("Program Files"), QStringLiteral("C:\\Program Files")},
        {driveC("not/yet/made.txt"), QStringLiteral("C:\\not\\yet\\made.txt")},
        {temp() + "/d/sub/", QStringLiteral("D:\\sub")},
        {temp() + "/dd", QStringLiteral("Z:") + QString(temp() + "/dd").replace('/', '\\')},
        {QStringLiteral("/usr/bin"), QStringLiteral("Z:\\usr\\bin")},
        {QStringLiteral("/"), QStringLiteral("Z:\\")},
        {QStringLiteral("relative/x"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host.toStdString());
        EXPECT_EQ(HostPath::toWindows(row.host), row.windows);
    }
}

TEST_F(HostPathTest, UnmakeablePrefixRaisesHostError) {
    writeBytes(temp() + "/file", "x");
    // No folder can be made below a regular file, whatever the user's rights, so this fails even
    // when the tests run as root.
    setEnv("WINEPREFIX", temp() + "/file/prefix");
    EXPECT_THROW(WinePrefix::current(), HostError);
}

}  // namespace
