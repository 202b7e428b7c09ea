// SPDX-License-Identifier: MIT
#include "InstallReport.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "Cp932.h"
#include "HostPath.h"
#include "clsIni.h"
#include "clsPath.h"
#include "clsWsh.h"

namespace {

// The permission bits as ls shows them, with the kind in front.
QString modeText(const QString& hostPath) {
    struct stat st;
    // lstat does not follow a symbolic link, so the bits shown are those of the link itself.
    if (::lstat(QFile::encodeName(hostPath).constData(), &st) != 0) {
        return QStringLiteral("??????????");
    }
    QString text = S_ISDIR(st.st_mode) ? QStringLiteral("d") : QStringLiteral("-");
    const char* letters = "rwxrwxrwx";
    // 0400 is the owner's read bit, and each shift moves on to the next lower bit: mode 0644 gives
    // rw-r--r--.
    for (int bit = 0; bit < 9; ++bit) {
        text += (st.st_mode & (0400 >> bit)) ? QChar::fromLatin1(letters[bit]) : QLatin1Char('-');
    }
    return text;
}

// An empty result means the path has no host counterpart; callers test for that before they touch
// the disk.
QString hostOf(const QString& windowsPath) {
    return HostPath::toHost(windowsPath).value_or(QString());
}

// Prints a text file indented, without its blank lines. The install record is read as CP932,
// desktop entries as UTF-8.
void printFile(QTextStream& out, const QString& hostPath, bool cp932) {
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly)) {
        out << "    (cannot be read)\n";
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString text = cp932 ? Cp932::decode(bytes) : QString::fromUtf8(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return of a Windows line ending behind;
        // without this, blank lines would not count as empty.
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty()) {
            out << "    " << line << '\n';
        }
    }
}

void printTree(QTextStream& out, const QString& root) {
    QStringList entries;
    // The iterator promises no order, so the paths are collected and sorted before printing. This
    // keeps reports comparable and puts a folder ahead of its contents, as its path is a prefix of
    // theirs.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << QDir(root).relativeFilePath(it.next());
    }
    std::sort(entries.begin(), entries.end());
    for (const QString& relative : entries) {
        const QFileInfo info(root + QLatin1Char('/') + relative);
        // Folders get a blank size, padded to the same eight columns so that the names stay
        // aligned.
        const QString size = info.isDir() ? QString() : QString::number(info.size());
        out << "    " << modeText(info.filePath()) << ' ' << size.rightJustified(8) << "  "
            << relative << (info.isDir() ? "/" : "") << '\n';
    }
}

void printShortcut(QTextStream& out, const QString& where, const QString& windowsPath) {
    const QString host = hostOf(windowsPath);
    out << where << ": " << windowsPath << '\n';
    // The first test also keeps an empty path from reaching the file check.
    if (host.isEmpty() || !QFileInfo::exists(host)) {
        out << "    (none)\n";
        return;
    }
    out << "    " << host << '\n';
    // A .lnk file is binary, so the external lnkinfo tool reads it; a shortcut of another kind is
    // printed as text further down.
    if (windowsPath.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) {
        const QString lnkinfo = QStandardPaths::findExecutable(QStringLiteral("lnkinfo"));
        if (lnkinfo.isEmpty()) {
            out << "    (a Windows shortcut; install liblnk-utils to see inside)\n";
            return;
        }
        QProcess process;
        process.start(lnkinfo, {host});
        // Waits at most ten seconds, so a hanging tool cannot stall the report. If it failed to
        // start there is no output and the loop prints nothing.
        process.waitForFinished(10000);
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
            // Keeps the lines about paths and the icon; the match is case-sensitive.
            if (line.contains(QLatin1String("path")) || line.contains(QLatin1String("Icon"))) {
                out << "    " << line.trimmed() << '\n';
            }
        }
        return;
    }
    printFile(out, host, false);
}

// What the Linux desktop was given for a shortcut: entries with their text,
// then the other files by name.
void printExports(QTextStream& out, const QString& windowsPath) {
    const QStringList exported = clsWsh().ShortcutExports(windowsPath);
    out << "    exported for the Linux desktop:" << (exported.isEmpty() ? " (nothing)" : "")
        << '\n';
    for (const QString& file : exported) {
        out << "      " << file << '\n';
        // Only desktop entries are text; other exports, such as icon images, are listed by name
        // alone.
        if (file.endsWith(QLatin1String(".desktop"))) {
            printFile(out, file, false);
        }
    }
}

// The size of an icon image from its theme folder (.../48x48/apps/x.png).
int iconSize(const QString& path) {
    // Going up twice from .../48x48/apps/x.png reaches .../48x48, and the part before the x gives
    // 48. A folder name that does not start with a number gives 0, so such an image loses to any
    // sized one.
    const QString folder = QFileInfo(QFileInfo(path).path()).path();
    const QString name = QFileInfo(folder).fileName();
    return name.section(QLatin1Char('x'), 0, 0).toInt();
}

// The order matters: iconImage stops at the first path with an icon, so the Start menu comes
// before the desktop.
QStringList shortcutPaths(const QString& mediumFolder) {
    clsIni setup;
    setup.setFile(HostPath::toWindows(QDir(mediumFolder).absoluteFilePath("qvsetup.ini"))
                      .value_or(QString()));
    const QString shortcut = setup.Gets("information", "shortcut");
    const clsPath paths;
    return {clsPath::AddPath(shortcut, paths.StartMenuPrograms()),
            clsPath::AddPath(shortcut, paths.Desktop())};
}

}  // namespace

QString InstallReport::iconImage() const {
    for (const QString& shortcut : shortcutPaths(m_mediumFolder)) {
        QString best;
        for (const QString& file : clsWsh().ShortcutExports(shortcut)) {
            // Only a strictly larger image replaces the current best, so among equal sizes the
            // first one listed stays.
            if (file.endsWith(QLatin1String(".png")) &&
                (best.isEmpty() || iconSize(file) > iconSize(best))) {
                best = file;
            }
        }
        // The desktop's exports are looked at only when the Start menu's hold no PNG.
        if (!best.isEmpty()) {
            return best;
        }
    }
    return QString();
}

InstallReport::InstallReport(QString mediumFolder) : m_mediumFolder(std::move(mediumFolder)) {}

// Each lookup feeds the next: qvsetup.ini names the game folder and the shortcut, the game folder
// under My Documents leads to rpgsetup.ini, and that record names the install folder.
bool InstallReport::print(QTextStream& out) const {
    clsIni setup;
    setup.setFile(HostPath::toWindows(QDir(m_mediumFolder).absoluteFilePath("qvsetup.ini"))
                      .value_or(QString()));
    const QString folder = setup.Gets("information", "folder") + QLatin1Char('\\');
    const QString shortcut = setup.Gets("information", "shortcut");

    const clsPath paths;
    clsIni record;
    record.setFile(clsPath::AddPath(QStringLiteral("rpgsetup.ini"),
                                    clsPath::AddPath(folder, paths.MyDocuments())));
    const QString recordHost = hostOf(record.File());
    out << "Install record: " << record.File() << '\n';
    // This is the one case that returns false. A missing install folder or shortcut is noted in
    // the report, which then carries on.
    if (recordHost.isEmpty() || !QFileInfo::exists(recordHost)) {
        out << "    (none: nothing was installed)\n";
        return false;
    }
    out << "    " << recordHost << '\n';
    printFile(out, recordHost, true);

    // The folder comes from the record, not from the medium, so it is the one this install
    // recorded.
    const QString installFolder = record.Gets("setup", "path");
    const QString installHost = hostOf(installFolder);
    out << "Install folder: " << installFolder << '\n';
    if (installHost.isEmpty() || !QFileInfo(installHost).isDir()) {
        out << "    (missing)\n";
    } else {
        out << "    " << installHost << '\n';
        printTree(out, installHost);
    }

    printShortcut(out, "Desktop shortcut", clsPath::AddPath(shortcut, paths.Desktop()));
    printExports(out, clsPath::AddPath(shortcut, paths.Desktop()));
    printShortcut(out, "Start menu shortcut",
                  clsPath::AddPath(shortcut, paths.StartMenuPrograms()));
    printExports(out, clsPath::AddPath(shortcut, paths.StartMenuPrograms()));
    return true;
}
