// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include "HostError.h"
#include "HostPath.h"
#include "ProgramIcon.h"
#include "Shortcut.h"
#include "ShortcutExport.h"
#include "TestPrefix.h"
#include "ToolRun.h"
#include "UserFolders.h"
#include "WinePrefix.h"

namespace {

using qvtest::runTool;
using qvtest::ToolResult;

// The desktop's own reader of menus and icons (GLib and GTK, through
// python3-gi).
ToolResult desktopReader(const QStringList& arguments) {
    // The interpreter and the script come in as string macros at compile time. The tests below use
    // the script's list, icon and launch commands.
    return runTool(QStringLiteral(QV_SYSTEM_PYTHON),
                   QStringList{QStringLiteral(QV_DESKTOP_READER)} + arguments);
}

// Draws an opaque picture of two colours. The ellipse keeps 2 pixels from each edge, so both sides
// have to be larger than 4.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(20, 40, 160));
    QPainter painter(&image);
    painter.setBrush(QColor(240, 200, 40));
    painter.drawEllipse(2, 2, width - 4, height - 4);
    return image;
}

// A prefix whose Desktop is a folder of its own or, with linkedDesktop, a
// link to the XDG desktop, and a host program with a same-stem PNG icon.
class ShortcutExportTest : public TestPrefix {
protected:
    // Has to be called first in each test, since the shortcuts and the driveC paths need the
    // prefix and the game folder it makes.
    void makePrefix(bool linkedDesktop) {
        // The order alone decides which kind of desktop comes out: a prefix made while the home
        // folder has a Desktop links to it, and one made before that gets a plain folder.
        if (linkedDesktop) {
            QDir().mkpath(home() + "/Desktop");
            WinePrefix::current();
        } else {
            WinePrefix::current();
            QDir().mkpath(home() + "/Desktop");
        }
        // The space in the folder's name makes the exported entries prove their quoting.
        QDir().mkpath(driveC("Games/My Game"));
        writeScript(driveC("Games/My Game/game"));
        ASSERT_TRUE(pattern(32, 32).save(driveC("Games/My Game/game.png")));
        QDir().mkpath(driveC("elsewhere"));
        QDir().mkpath(driveC("users/") + WinePrefix::userName() +
                      "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Sub");
    }

    // A program that writes the folder it was started in into the record
    // folder.
    void writeScript(const QString& hostPath) {
        // The started program inherits this variable from the test, which is how it learns where
        // to write its record.
        m_records = temp() + "/records";
        QDir().mkpath(m_records);
        setEnv("QV_RECORD_DIR", m_records);
        // The script writes to .cwd and then renames it, so a file named cwd is complete from the
        // moment it can be seen.
        writeBytes(hostPath,
                   "#!/bin/sh\npwd > \"$QV_RECORD_DIR/.cwd\" && mv \"$QV_RECORD_DIR/.cwd\" "
                   "\"$QV_RECORD_DIR/cwd\"\n");
        setMode(hostPath, 0755);
    }

    // Waits up to 20 seconds, in steps of 10 ms, because a launch can return before the program
    // has run. The trimming takes off the line end that pwd writes.
    QString startedIn() const {
        QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(m_records + "/cwd") && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        return QString::fromUtf8(readBytes(m_records + "/cwd")).trimmed();
    }

    // Ends in a backslash, as programs() does, so that a file name can be appended directly.
    static QString desktop() {
        return QStringLiteral("C:\\users\\") + WinePrefix::userName() + "\\Desktop\\";
    }
    static QString programs() {
        return QStringLiteral("C:\\users\\") + WinePrefix::userName() +
               "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
    }
    const QString m_target = QStringLiteral("C:\\Games\\My Game\\game");
    // Set by writeScript, which therefore has to run before startedIn.
    QString m_records;
};

// One shortcut and the host files that must come of it. {icon} stands for four files, the sizes
// 16, 22, 24 and 32, and an empty list means that nothing at all is exported.
struct Row {
    const char* name;
    QString shortcut;
    QStringList exported;  // relative to the home folder; {icon} for the icon
};

// The mode of an entry: a new file's under the umask, with the run bit for
// each class that may read it (desktops start only entries their owner may
// run). Checked by its bits: as root, access() grants everything.
mode_t modeBits(const QString& hostPath) {
    struct stat st {};
    // The mask drops the file type. A missing file gives 0, which never equals the expected mode,
    // since that always has the owner's run bit.
    return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t entryModeUnderUmask() {
    // The umask can be read only by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t plain = 0666 & ~mask;
    // Under a umask of 022 the plain mode 0644 becomes 0755; under 027, 0640 becomes 0750, because
    // others may not read the file and so get no run bit.
    return plain | 0100 | ((plain & 040) != 0 ? 010 : 0) | ((plain & 04) != 0 ? 01 : 0);
}

// Writes each row's shortcut twice, then removes its exports: each time the
// exported files are exactly the row's, every entry passes
// desktop-file-validate and names the game, its folder and its icon.
void checkRows(const QList<Row>& rows, const QString& home) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The icon's name follows from the shortcut's path alone, so it can be asked for before
        // anything is written.
        const QString icon = ShortcutExport(row.shortcut).iconId();
        QStringList expected;
        for (const QString& path : row.exported) {
            if (path != "{icon}") {
                expected.append(home + '/' + path);
                continue;
            }
            // The 32-pixel image beside the program, and the theme's smaller
            // sizes made from it.
            for (const char* size : {"16x16", "22x22", "24x24", "32x32"}) {
                expected.append(home + "/.local/share/icons/hicolor/" + size + "/apps/" + icon +
                                ".png");
            }
        }
        expected.sort();
        // The second round writes over the exports of the first. It has to recognise them as its
        // own and end with the same files, not with further ones.
        for (int round = 0; round < 2; ++round) {
            Shortcut::write(row.shortcut, "C:\\Games\\My Game\\game", "C:\\Games\\My Game\\game,0");
            QStringList files = Shortcut::exportedFiles(row.shortcut);
            files.sort();
            EXPECT_EQ(files, expected);
            for (const QString& file : files) {
                if (!file.endsWith(".desktop")) {
                    continue;
                }
                EXPECT_EQ(modeBits(file), entryModeUnderUmask()) << file.toStdString();
                const ToolResult check = runTool("desktop-file-validate", {file});
                EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
                // The validator can print warnings and still exit with 0, so its output has to be
                // empty as well.
                EXPECT_EQ(check.output, QString()) << check.output.toStdString();
                QFile entry(file);
                ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(entry.readAll());
                // Each line is looked for with a line break on both sides, so a longer line that
                // merely contains it does not count. The name is fixed, so the shortcuts in the
                // rows have to be called ゲーム.
                for (const QString& line : QStringList{
                         "Name=ゲーム", "Icon=" + icon, "Categories=Game;", "StartupNotify=true",
                         "Path=" + QFileInfo(home).path() + "/prefix/drive_c/Games/My Game"}) {
                    EXPECT_TRUE(text.contains("\n" + line + "\n")) << line.toStdString();
                }
            }
        }
        Shortcut::removeExports(row.shortcut);
        EXPECT_EQ(Shortcut::exportedFiles(row.shortcut), QStringList());
        // The shortcut itself is not one of its exports and would stay. On a linked desktop a
        // .desktop shortcut has the very path that the next row's .lnk exports its entry to, and
        // would be in its way.
        QFile::remove(*HostPath::toHost(row.shortcut));
        for (const QString& path : expected) {
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        }
    }
}

TEST_F(ShortcutExportTest, ExportsFollowWhereTheShortcutLiesWithAPlainDesktopFolder) {
    makePrefix(false);
    const QString menu = ".local/share/applications/wine/Programs/";
    const QString merged = ".config/menus/applications-merged/wine-Programs-";
    checkRows(
        {{"menu .desktop",
          programs() + "ゲーム.desktop",
          {menu + "ゲーム.desktop", merged + "ゲーム.menu", "{icon}"}},
         {"menu .lnk",
          programs() + "ゲーム.lnk",
          {menu + "ゲーム.desktop", merged + "ゲーム.menu", "{icon}"}},
         {"menu folder",
          programs() + "Sub\\ゲーム.lnk",
          {menu + "Sub/ゲーム.desktop", merged + "Sub-ゲーム.menu", "{icon}"}},
         {"desktop .lnk", desktop() + "ゲーム.lnk", {"Desktop/ゲーム.desktop", "{icon}"}},
         {"desktop .desktop", desktop() + "ゲーム.desktop", {"Desktop/ゲーム.desktop", "{icon}"}},
         {"elsewhere .lnk", "C:\\elsewhere\\ゲーム.lnk", {}},
         {"elsewhere .desktop", "C:\\elsewhere\\ゲーム.desktop", {"{icon}"}}},
        home());
}

// Through the link, a .desktop shortcut already lies on the XDG desktop and needs no second entry
// there, only its icon. A .lnk is no desktop entry, so one is written beside it.
TEST_F(ShortcutExportTest, ADesktopLinkedToTheXdgDesktopGetsAnEntryOnlyBesideALnk) {
    makePrefix(true);
    checkRows({{"desktop .desktop", desktop() + "ゲーム.desktop", {"{icon}"}},
               {"desktop .lnk", desktop() + "ゲーム.lnk", {"Desktop/ゲーム.desktop", "{icon}"}}},
              home());
}

// One shortcut whose prefix is deleted later. Exported files not named in staying must be gone
// afterwards, so an empty list means that nothing remains.
struct GoneRow {
    const char* name;
    QString shortcut;
    bool entryTaken;      // the same game of another prefix wrote the entry since
    QStringList staying;  // relative to the home folder; {icon} for the icon
};

// Writes each row's shortcut, deletes the prefix as a player does, and
// removes what was left behind of each: everything exported for a shortcut
// that is gone goes, and what a shortcut that is still there uses stays.
// No prefix is made again.
class PrefixGoneTest : public ShortcutExportTest {
protected:
    void checkGone(const QList<GoneRow>& rows) {
        const QString home = this->home();
        const QString prefix = this->prefix();
        const QString target = QStringLiteral("C:\\Games\\My Game\\game");
        // Filled while the prefix still exists, in the order of the rows, and handed back after
        // the deletion to say which files are in question.
        std::vector<QStringList> exported;
        for (const GoneRow& row : rows) {
            Shortcut::write(row.shortcut, target, target + ",0");
            exported.push_back(Shortcut::exportedFiles(row.shortcut));
            ASSERT_FALSE(exported.back().isEmpty()) << row.name;
            if (row.entryTaken) {
                // This shortcut lies outside the prefix and outlives it, so an entry that names it
                // is still in use.
                const QString other = home + "/other-prefix/ゲーム.lnk";
                writeBytes(other, "a shortcut of another prefix");
                for (const QString& file : exported.back()) {
                    if (file.endsWith(".desktop")) {
                        QByteArray text = readBytes(file);
                        // The entry names its shortcut by host path on this line. The text is cut
                        // there and the line written anew; were it missing, left(-1) would keep
                        // the whole text, hence the check before it.
                        const qsizetype at = text.indexOf("X-Qvsetup-Shortcut=");
                        ASSERT_GE(at, 0);
                        text = text.left(at) + "X-Qvsetup-Shortcut=" + other.toUtf8() + "\n";
                        writeBytes(file, text);
                    }
                }
            }
        }
        // QDir removes a symbolic link and not what it points to, so what lies on a linked desktop
        // outlives the prefix.
        ASSERT_TRUE(QDir(prefix).removeRecursively());
        // Keeps the removal from making the prefix again when it looks up Windows paths. The
        // former setting is put back at the end.
        const bool making = WinePrefix::setMaking(false);
        for (std::size_t i = 0; i < exported.size(); ++i) {
            const GoneRow& row = rows[i];
            SCOPED_TRACE(row.name);
            const QStringList removed =
                Shortcut::removeExportsLeftBehind(row.shortcut, exported[i]);
            for (const QString& file : exported[i]) {
                const bool icon = file.contains("/icons/hicolor/");
                // Brings the host path into the form the rows use: {icon} for each icon file, and
                // otherwise the path relative to the home folder.
                const bool stays = row.staying.contains(icon ? QStringLiteral("{icon}")
                                                             : QString(file).remove(home + '/'));
                EXPECT_EQ(QFileInfo::exists(file), stays) << file.toStdString();
                // The returned list has to agree with the disk: a file that went is in it, and one
                // that stayed is not.
                EXPECT_EQ(removed.contains(file), !stays) << file.toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(prefix));
        WinePrefix::setMaking(making);
    }
};

// The entry taken over by another prefix's shortcut stays with its menu file, while the icon,
// named after the deleted shortcut, goes. The last row is called ゲーム2 because all rows are
// exported before the prefix is deleted, and ゲーム.desktop on the desktop belongs to the row above
// it.
TEST_F(PrefixGoneTest, WithThePrefixGoneWhatNoShortcutThereUsesGoes) {
    makePrefix(false);
    QDir().mkpath(driveC("users/") + WinePrefix::userName() +
                  "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Sub/Other");
    const QString menu = ".local/share/applications/wine/Programs/";
    const QString merged = ".config/menus/applications-merged/wine-Programs-";
    checkGone({{"menu .lnk", programs() + "ゲーム.lnk", false, {}},
               {"menu folder", programs() + "Sub\\ゲーム.desktop", false, {}},
               {"menu entry of another prefix's shortcut",
                programs() + "Sub\\Other\\ゲーム.lnk",
                true,
                {menu + "Sub/Other/ゲーム.desktop", merged + "Sub-Other-ゲーム.menu"}},
               {"desktop .lnk", desktop() + "ゲーム.lnk", false, {}},
               {"desktop .desktop", desktop() + "ゲーム2.desktop", false, {}}});
}

// Here both shortcuts lie in the home folder's Desktop and are still there once the prefix is
// gone. The .desktop one goes on using its icon, and the .lnk one its entry and its icon.
TEST_F(PrefixGoneTest, WithThePrefixGoneTheLinkedDesktopKeepsWhatItsShortcutUses) {
    makePrefix(true);
    checkGone({{"desktop .desktop, which lies on the desktop itself",
                desktop() + "ゲーム.desktop",
                false,
                {"{icon}"}},
               {"desktop .lnk, which lies on the desktop itself",
                desktop() + "ゲーム3.lnk",
                false,
                {"Desktop/ゲーム3.desktop", "{icon}"}}});
}

// The '&' is written as &amp; inside the XML but stays plain in the file's own name. The Filename
// is the entry's desktop id, its path below the applications folder with '-' for '/':
// wine/Programs/A&B.desktop becomes wine-Programs-A&B.desktop.
TEST_F(ShortcutExportTest, TheMenuFilePutsTheEntryInTheWineProgramsSubmenu) {
    makePrefix(false);
    Shortcut::write(programs() + "A&B.lnk", m_target, m_target + ",0");
    EXPECT_EQ(QString::fromUtf8(
                  readBytes(home() + "/.config/menus/applications-merged/wine-Programs-A&B.menu")),
              QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                             "\"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                             "<Menu>\n  <Name>Applications</Name>\n"
                             "  <Menu>\n    <Name>wine-wine</Name>\n"
                             "    <Directory>wine-wine.directory</Directory>\n"
                             "    <Menu>\n      <Name>wine-Programs</Name>\n"
                             "      <Directory>wine-Programs.directory</Directory>\n"
                             "      <Include><Filename>wine-Programs-A&amp;B.desktop</Filename>"
                             "</Include>\n    </Menu>\n  </Menu>\n</Menu>\n"));
    // The menu file refers to these two by name, so they have to be written along with it.
    for (const char* directory : {"wine-wine.directory", "wine-Programs.directory"}) {
        const ToolResult check = runTool(
            "desktop-file-validate", {home() + "/.local/share/desktop-directories/" + directory});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
}

TEST_F(ShortcutExportTest, AFileSomeoneElseMadeIsNeitherReplacedNorRemoved) {
    makePrefix(false);
    const QString own = home() + "/Desktop/ゲーム.desktop";
    // Has no X-Qvsetup-Shortcut line, so nothing in it ties it to a shortcut.
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=mine\nExec=/bin/true\n";
    writeBytes(own, text);
    Shortcut::write(desktop() + "ゲーム.lnk", m_target, m_target + ",0");
    EXPECT_EQ(readBytes(own), text);
    // The file has the very path the export would use, yet it must not be claimed, or the removal
    // below would delete it.
    EXPECT_FALSE(Shortcut::exportedFiles(desktop() + "ゲーム.lnk").contains(own));
    Shortcut::removeExports(desktop() + "ゲーム.lnk");
    EXPECT_EQ(readBytes(own), text);
}

// An .ico is installed as a PNG of its size and an .svg as a scalable icon. The 64 by 32 image is
// not square, so it is not installed and the entry names it by its full path. A program without a
// usable image gets the stock name applications-games.
TEST_F(ShortcutExportTest, AHostProgramsIconIsTheImageBesideIt) {
    makePrefix(false);
    const QString folder = driveC("Tools/");
    QDir().mkpath(folder);
    ASSERT_TRUE(pattern(48, 48).save(folder + "ico.ico"));
    ASSERT_TRUE(pattern(64, 32).save(folder + "wide.png"));
    writeBytes(folder + "vector.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>\n");
    // Two bytes are enough to look like the start of a Windows program but hold no icon to
    // extract.
    writeBytes(folder + "fake.exe", "MZ");
    const QString theme = home() + "/.local/share/icons/hicolor/";
    struct IconRow {
        const char* program;
        QString expectedIcon;  // "{id}" for the shortcut's own icon name
        QString expectedFile;  // relative to the theme, "" for none
    } rows[] = {
        {"ico.sh", "{id}", "48x48/apps/{id}.png"},    {"wide", folder + "wide.png", ""},
        {"vector", "{id}", "scalable/apps/{id}.svg"}, {"fake.exe", "applications-games", ""},
        {"plain", "applications-games", ""},
    };
    for (const IconRow& row : rows) {
        SCOPED_TRACE(row.program);
        // Each program gets an id of its own, so that files() does not return the icons of another
        // row.
        const QString id = QStringLiteral("qvsetup-test-") + QFileInfo(row.program).baseName();
        const QString icon = ProgramIcon::install(folder + row.program, 0, id,
                                                  HostOperation::CreateShortcut, QString());
        EXPECT_EQ(icon, QString(row.expectedIcon).replace("{id}", id));
        QStringList expected;
        if (!QString(row.expectedFile).isEmpty()) {
            expected.append(theme + QString(row.expectedFile).replace("{id}", id));
        }
        // The smaller sizes made from the 48-pixel image are listed too; the filters leave only
        // the image in its own size and the scalable one.
        EXPECT_EQ(
            ProgramIcon::files(id).filter("/48x48/") + ProgramIcon::files(id).filter("/scalable/"),
            expected);
    }
    // The PNG beside a program is installed as it is.
    ProgramIcon::install(driveC("Games/My Game/game"), 0, "qvsetup-test-game",
                         HostOperation::CreateShortcut, QString());
    EXPECT_EQ(readBytes(theme + "32x32/apps/qvsetup-test-game.png"),
              readBytes(driveC("Games/My Game/game.png")));
}

// The program's path has a space and is quoted in the Exec line. The folder also holds game.png,
// yet the icon is the stock one: the image beside it does not count for an .exe, and this one has
// no icon of its own.
TEST_F(ShortcutExportTest, AWindowsProgramOnTheMenuStartsThroughWineInItsFolder) {
    makePrefix(false);
    writeBytes(driveC("Games/My Game/game.exe"), "MZ");
    Shortcut::write(programs() + "ゲーム.lnk", "C:\\Games\\My Game\\game.exe",
                    "C:\\Games\\My Game\\game.exe,0");
    const QString entry = QString::fromUtf8(
        readBytes(home() + "/.local/share/applications/wine/Programs/ゲーム.desktop"));
    EXPECT_TRUE(entry.contains("\nExec=env WINEPREFIX=" + prefix() + " wine \"" +
                               driveC("Games/My Game/game.exe") + "\"\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=applications-games\n")) << entry.toStdString();
}

// The real menu reader: GLib lists the game under its name with its icon,
// the icon theme finds the icon as a PNG that decodes, launching the entry
// starts the program in its own folder (a path with a space and a '%', which
// GLib can start only through env), and after the removal nothing is left.
TEST_F(ShortcutExportTest, GLibListsLaunchesAndForgetsTheGame) {
    makePrefix(false);
    // Differs from the usual game folder by the '%', so the program and its image are made again
    // here.
    const QString folder = driveC("Games/My 100% Game");
    QDir().mkpath(folder);
    writeScript(folder + "/game");
    ASSERT_TRUE(pattern(32, 32).save(folder + "/game.png"));
    const QString shortcut = programs() + "ゲーム.lnk";
    Shortcut::write(shortcut, "C:\\Games\\My 100% Game\\game", "C:\\Games\\My 100% Game\\game,0");
    const QString id = ShortcutExport(shortcut).iconId();

    const ToolResult listed = desktopReader({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    // The reader prints the desktop id, the name and the icon, separated by tabs. The id shows
    // that GLib found the entry in its subfolders wine/Programs.
    EXPECT_TRUE(listed.output.contains("wine-Programs-ゲーム.desktop\tゲーム\t" + id + "\n"))
        << listed.output.toStdString();

    const ToolResult icon = desktopReader({"icon", id, "32"});
    EXPECT_EQ(icon.output.trimmed(),
              home() + "/.local/share/icons/hicolor/32x32/apps/" + id + ".png\t32x32");
    // A small menu finds an image of that size, made from the 32-pixel one.
    const ToolResult small = desktopReader({"icon", id, "16"});
    EXPECT_EQ(small.output.trimmed(),
              home() + "/.local/share/icons/hicolor/16x16/apps/" + id + ".png\t16x16");

    const QString entry = home() + "/.local/share/applications/wine/Programs/ゲーム.desktop";
    // A '%' in an Exec line begins a field code, so the one in the folder's name has to be written
    // twice.
    EXPECT_TRUE(QString::fromUtf8(readBytes(entry))
                    .contains("\nExec=env \"" + QString(folder).replace("%", "%%")));
    const ToolResult launched = desktopReader({"launch", entry});
    EXPECT_EQ(launched.exitCode, 0) << launched.output.toStdString();
    // A clean exit of the launcher says only that it started something; the record shows that the
    // game ran, and in which folder.
    EXPECT_EQ(startedIn(), folder);

    Shortcut::removeExports(shortcut);
    // The desktop's own reader is asked again, since files that are gone from the disk could still
    // leave the game listed through a remaining menu entry.
    EXPECT_FALSE(desktopReader({"list"}).output.contains("ゲーム"));
    EXPECT_NE(desktopReader({"icon", id, "32"}).exitCode, 0);
    EXPECT_EQ(ProgramIcon::files(id), QStringList());
}

}  // namespace
