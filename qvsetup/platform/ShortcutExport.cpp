// SPDX-License-Identifier: MIT
#include "ShortcutExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "AtomicFile.h"
#include "HostPath.h"
#include "HostTool.h"
#include "ProgramIcon.h"
#include "SystemError.h"
#include "UserFolders.h"
#include "WindowsPath.h"
#include "WinePrefix.h"
#include "XdgFolders.h"

namespace {

// Works out where the Linux counterparts of a Windows shortcut go (a menu entry with its menu
// file, or a desktop entry, plus icon images) and writes, lists, checks and removes them. The
// constructor derives the target paths from the shortcut's canonical host path and leaves them
// empty where nothing is exported; the other members test for that. An entry that is written
// carries a marker line with that host path, and ownership reads it back to decide what may be
// replaced or deleted. removeLeftBehind works without an object, from recorded paths and the
// markers found in them, for shortcuts whose folder may be gone.
const HostOperation kCreate = HostOperation::CreateShortcut;
const HostOperation kDelete = HostOperation::DeleteShortcut;
const QLatin1String kMarker("X-Qvsetup-Shortcut");

// realpath follows every link but fails when any part of the path is missing, so "" also means
// "not there" to the callers.
QString canonical(const QString& hostPath) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(hostPath).constData(), resolved) == nullptr) {
        return QString();
    }
    return QFile::decodeName(resolved);
}

// The canonical host folder of a special folder, without making it; "" when
// it is not there.
QString specialFolder(int csidl) {
    const std::optional<QString> host = HostPath::toHost(UserFolders::windowsPath(csidl));
    return host ? canonical(*host) : QString();
}

// The names of folder below base, or nothing when folder is not base or
// below it.
std::optional<QStringList> namesBelow(const QString& folder, const QString& base) {
    // An absent special folder arrives as "". Without this test the prefix below would become "/"
    // and every absolute folder would count as below it.
    if (base.isEmpty()) {
        return std::nullopt;
    }
    if (folder == base) {
        return QStringList();
    }
    // The closing slash keeps a sibling such as /p/Programs2 from matching /p/Programs. With that
    // base, /p/Programs/Maker/Game gives "Maker", "Game".
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!folder.startsWith(prefix)) {
        return std::nullopt;
    }
    return folder.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The icon name of the shortcut file at hostPath.
QString iconIdOf(const QString& hostPath) {
    // The name depends only on the path's spelling: 16 hex digits are the first 64 bits of its
    // SHA-1. Removal finds the images by computing it again, so the path must be spelled the same
    // in every run, and a change to this formula would orphan the icons already installed.
    return QLatin1String("qvsetup-") +
           QString::fromLatin1(QCryptographicHash::hash(hostPath.toUtf8(), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}

bool entryExists(const QString& hostPath) {
    struct stat st;
    // lstat does not follow a link, so a shortcut that is a dangling link still counts as there.
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0;
}

// hostPath with its longest leading part that exists resolved, the rest as
// it stands: the canonical path it had while it was all there (unless a
// link lay in the part that is gone).
QString resolvedAsFarAsThere(const QString& hostPath) {
    QString head = QDir::cleanPath(hostPath);
    QString tail;
    // Each round moves the last name from head to tail. For /a/b/c.lnk with only /a left, tail
    // grows to /c.lnk and then /b/c.lnk, /a resolves to, say, /x/a, and the result is
    // /x/a/b/c.lnk.
    while (!head.isEmpty()) {
        const QString resolved = canonical(head);
        if (!resolved.isEmpty()) {
            return QDir::cleanPath(resolved + tail);
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || head == QLatin1String("/")) {
            break;
        }
        tail = head.mid(slash) + tail;
        // A slash at position 0 makes "/" the next head, so that the root is tried too; left(0)
        // would end the loop early.
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
    return hostPath;
}

// Menu names come from folder names, so one such as "A & B" would otherwise make the menu file
// malformed XML.
QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

void writeFile(const QString& hostPath, const QByteArray& bytes, mode_t mode,
               const QString& windowsPath) {
    if (!QDir().mkpath(QFileInfo(hostPath).path())) {
        throwHostError(kCreate, windowsPath, QFileInfo(hostPath).path(),
                       QCoreApplication::translate("ShortcutExport", "フォルダを作れません"));
    }
    AtomicFile out(hostPath, kCreate, windowsPath);
    out.write(bytes);
    out.commit(mode, nullptr, true);
}

// Desktops start only entries that their owner may execute.
mode_t entryMode() {
    const mode_t mode = AtomicFile::newFileMode();
    // Execute is added for group and others only where they may read: 0644 becomes 0755, 0640
    // becomes 0750.
    return mode | S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
}

void updateDesktopDatabase() {
    const QString applications = XdgFolders::dataHome() + QLatin1String("/applications");
    HostTool::run(QStringLiteral("update-desktop-database"), {QStringLiteral("-q"), applications});
}

}  // namespace

ShortcutExport::ShortcutExport(const QString& windowsPath) : m_windowsPath(windowsPath) {
    const QStringList names = WindowsPath::names(windowsPath);
    const QString fileName = names.isEmpty() ? QString() : names.last();
    // Only the last dot ends the name: "Game 1.2.lnk" gives "Game 1.2". ".lnk" gives an empty
    // name, which exports nothing.
    m_name = fileName.left(fileName.lastIndexOf(QLatin1Char('.')) >= 0
                               ? fileName.lastIndexOf(QLatin1Char('.'))
                               : fileName.size());

    const std::optional<QString> host = HostPath::toHost(windowsPath);
    QString folder;
    if (host) {
        const QFileInfo info(*host);
        // Only the folder is resolved, since the shortcut file itself may not exist yet. When the
        // folder is missing, the cleaned path stands in, so that there is still a path to derive
        // the icon name from.
        folder = canonical(info.path());
        m_hostPath = (folder.isEmpty() ? QDir::cleanPath(info.path()) : folder) + QLatin1Char('/') +
                     info.fileName();
    } else {
        m_hostPath = windowsPath;
    }
    m_iconId = iconIdOf(m_hostPath);
    // Leaving here keeps the entry paths empty, which makes exportsEntries false; m_hostPath and
    // m_iconId are set already, so files can still find icon images.
    if (folder.isEmpty() || m_name.isEmpty()) {
        return;
    }

    // A shortcut directly in Programs gives an empty list, which still counts as a match. "Start"
    // in Programs/Maker gives the entry wine/Programs/Maker/Start.desktop and the menu file
    // wine-Programs-Maker-Start.menu.
    if (const auto below = namesBelow(folder, specialFolder(UserFolders::kPrograms))) {
        m_menuFolders = *below;
        QString relative = QStringLiteral("wine/Programs/");
        QString menuName = QStringLiteral("wine-Programs-");
        for (const QString& name : m_menuFolders) {
            relative += name + QLatin1Char('/');
            menuName += name + QLatin1Char('-');
        }
        m_menuEntry = XdgFolders::dataHome() + QLatin1String("/applications/") + relative + m_name +
                      QLatin1String(".desktop");
        m_menuFile = XdgFolders::configHome() + QLatin1String("/menus/applications-merged/") +
                     menuName + m_name + QLatin1String(".menu");
    } else if (folder == specialFolder(UserFolders::kDesktop)) {
        const QString desktop = canonical(XdgFolders::desktop());
        // The XDG user folders express "no desktop" by pointing it at the home folder, so nothing
        // is exported in that case.
        if (!desktop.isEmpty() && desktop != canonical(XdgFolders::home()) &&
            QFileInfo(desktop).isDir()) {
            const QString entry = desktop + QLatin1Char('/') + m_name + QLatin1String(".desktop");
            // When the prefix's Desktop folder is a link to the host's desktop, a .desktop
            // shortcut there is the very file the export would be, and exporting would overwrite
            // it.
            if (entry != m_hostPath) {
                m_desktopEntry = entry;
            }
        }
    }
}

bool ShortcutExport::exportsEntries() const {
    return !m_menuEntry.isEmpty() || !m_desktopEntry.isEmpty();
}

// Tells whose entry lies at hostPath: None when there is no file, Ours when its marker names this
// shortcut, Other when it names another shortcut, Foreign when it has no marker or cannot be read.
// write replaces all but Foreign; files and remove take only Ours.
ShortcutExport::Ownership ShortcutExport::ownership(const QString& hostPath) const {
    QFile file(hostPath);
    if (!file.exists()) {
        return Ownership::None;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Ownership::Foreign;
    }
    // The lines are compared as they stand in the file, so the path is escaped here rather than
    // unescaped there.
    const QByteArray ours =
        (kMarker + QLatin1Char('=') + DesktopEntry::escapeValue(m_hostPath)).toUtf8();
    Ownership found = Ownership::Foreign;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line == ours) {
            return Ownership::Ours;
        }
        // Another shortcut's marker does not end the search; a later line may still be ours.
        if (line.startsWith(QByteArray(kMarker.data(), kMarker.size()) + '=')) {
            found = Ownership::Other;
        }
    }
    return found;
}

void ShortcutExport::writeMenuFiles() const {
    // The submenus' names and titles, as Wine writes them when they are
    // missing; they are shared by every entry of the prefix menus.
    QStringList menus{QStringLiteral("wine-wine"), QStringLiteral("wine-Programs")};
    QStringList titles{QStringLiteral("Wine"), QStringLiteral("Programs")};
    // Each name extends the one before it, so a folder "Maker" gives wine-wine, wine-Programs,
    // wine-Programs-Maker. menus and titles must stay the same length, as the loop below reads
    // both by one index.
    for (const QString& name : m_menuFolders) {
        menus.append(menus.last() + QLatin1Char('-') + name);
        titles.append(name);
    }
    const QString directories = XdgFolders::dataHome() + QLatin1String("/desktop-directories/");
    for (qsizetype i = 0; i < menus.size(); ++i) {
        const QString path = directories + menus[i] + QLatin1String(".directory");
        // An existing file is kept, because other shortcuts' menus use it too.
        if (!QFileInfo::exists(path)) {
            const QString text = QStringLiteral("[Desktop Entry]\nType=Directory\nName=") +
                                 DesktopEntry::escapeValue(titles[i]) +
                                 (i == 0 ? QStringLiteral("\nIcon=wine\n") : QStringLiteral("\n"));
            writeFile(path, text.toUtf8(), AtomicFile::newFileMode(), m_windowsPath);
        }
    }

    QString xml = QStringLiteral(
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        "\"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n");
    QString indent = QStringLiteral("  ");
    // Opens one menu inside the other and leaves indent at the innermost level, where the entry is
    // included; the loop after it closes as many menus as were opened here.
    for (const QString& menu : menus) {
        xml += indent + QLatin1String("<Menu>\n");
        indent += QLatin1String("  ");
        xml += indent + QLatin1String("<Name>") + xmlEscaped(menu) + QLatin1String("</Name>\n");
        xml += indent + QLatin1String("<Directory>") + xmlEscaped(menu) +
               QLatin1String(".directory</Directory>\n");
    }
    // The entry's desktop file id: its path below applications, '/' as '-'.
    xml += indent + QLatin1String("<Include><Filename>") +
           xmlEscaped(menus.last() + QLatin1Char('-') + m_name) +
           QLatin1String(".desktop</Filename></Include>\n");
    for (qsizetype i = 0; i < menus.size(); ++i) {
        // The indent is shortened before the closing tag is written, so that the tag lines up with
        // its opening one.
        indent.chop(2);
        xml += indent + QLatin1String("</Menu>\n");
    }
    xml += QLatin1String("</Menu>\n");
    writeFile(m_menuFile, xml.toUtf8(), AtomicFile::newFileMode(), m_windowsPath);
}

// Takes fields by value, since the marker is added to this copy. An entry that another shortcut
// exported is taken over, so the last writer owns it; one without a marker stays as it is.
void ShortcutExport::write(DesktopEntry::Fields fields) const {
    fields.extra.append({kMarker, m_hostPath});
    const QByteArray entry = DesktopEntry::build(fields);
    if (!m_menuEntry.isEmpty() && ownership(m_menuEntry) != Ownership::Foreign) {
        writeFile(m_menuEntry, entry, entryMode(), m_windowsPath);
        writeMenuFiles();
        updateDesktopDatabase();
    }
    if (!m_desktopEntry.isEmpty() && ownership(m_desktopEntry) != Ownership::Foreign) {
        writeFile(m_desktopEntry, entry, entryMode(), m_windowsPath);
        // Desktops that ask before starting an entry they have not been told
        // to trust read this mark; elsewhere gio says it cannot set it.
        HostTool::run(QStringLiteral("gio"),
                      {QStringLiteral("set"), m_desktopEntry, QStringLiteral("metadata::trusted"),
                       QStringLiteral("true")},
                      5000);
    }
}

QStringList ShortcutExport::files() const {
    QStringList found;
    if (!m_menuEntry.isEmpty() && ownership(m_menuEntry) == Ownership::Ours) {
        found.append(m_menuEntry);
        // The menu file has no marker, so it is listed only on the strength of an entry that is
        // ours.
        if (QFileInfo::exists(m_menuFile)) {
            found.append(m_menuFile);
        }
    }
    if (!m_desktopEntry.isEmpty() && ownership(m_desktopEntry) == Ownership::Ours) {
        found.append(m_desktopEntry);
    }
    // Icon images are listed whoever owns the entries, because their name comes from this
    // shortcut's path alone.
    found += ProgramIcon::files(m_iconId);
    return found;
}

// A shortcut in a place that is not exported counts as complete, since both paths are empty. An
// entry that another shortcut has taken over counts as missing; icon images are not looked at.
bool ShortcutExport::complete() const {
    if (!m_menuEntry.isEmpty() &&
        (ownership(m_menuEntry) != Ownership::Ours || !QFileInfo::exists(m_menuFile))) {
        return false;
    }
    return m_desktopEntry.isEmpty() || ownership(m_desktopEntry) == Ownership::Ours;
}

void ShortcutExport::remove(const QStringList& recorded) const {
    // The list is made before anything is deleted, because ownership has to read the entries.
    QStringList exported = files();
    // A menu file carries no mark of its own; it is ours when an export of
    // ours made it.
    if (!m_menuFile.isEmpty() && !exported.contains(m_menuFile) && recorded.contains(m_menuFile) &&
        QFileInfo::exists(m_menuFile)) {
        exported.append(m_menuFile);
    }
    for (const QString& path : exported) {
        // A file that has vanished since the list was made is no error; any other failure stops
        // here and leaves the rest in place.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            throwSystemError(kDelete, m_windowsPath, path, errno);
        }
    }
    if (exported.contains(m_menuEntry)) {
        updateDesktopDatabase();
    }
}

QStringList ShortcutExport::removeLeftBehind(const QString& windowsPath,
                                             const QStringList& recorded) {
    const QStringList names = WindowsPath::names(windowsPath);
    if (names.isEmpty()) {
        return {};
    }
    const QString fileName = names.last();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = dot >= 0 ? fileName.left(dot) : fileName;
    const QString applications = XdgFolders::dataHome() + QLatin1String("/applications/");
    const QString desktop = canonical(XdgFolders::desktop());
    const QString menus = XdgFolders::configHome() + QLatin1String("/menus/applications-merged/");

    QStringList removed;
    const auto unlinkFile = [&](const QString& path) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            throwSystemError(kDelete, windowsPath, path, errno);
        }
        // Also reached when the file was gone already, so the returned list can name such paths.
        removed.append(path);
    };

    // Where the shortcut file was, for its icon's name.
    QStringList shortcutFiles;
    if (WindowsPath::driveLetter(windowsPath).toUpper() == QLatin1Char('C')) {
        // The drive no longer maps to a host path, so the path is rebuilt from the prefix's
        // drive_c. It has to come out as the constructor once spelled it, or the icon name would
        // differ.
        shortcutFiles.append(resolvedAsFarAsThere(WinePrefix::current().root() +
                                                  QLatin1String("/drive_c/") +
                                                  names.join(QLatin1Char('/'))));
    }
    // The Desktop folder may have been a link to the host's desktop. The icon name was then made
    // from the path there, so that path is tried as well.
    if (!desktop.isEmpty() && WindowsPath::parentFolderName(windowsPath)
                                      .compare(UserFolders::windowsPath(UserFolders::kDesktop),
                                               Qt::CaseInsensitive) == 0) {
        shortcutFiles.append(desktop + QLatin1Char('/') + fileName);
    }

    const QByteArray marker = QByteArray(kMarker.data(), kMarker.size()) + '=';
    bool menuEntryLeft = false;
    bool menuChanged = false;
    for (const QString& path : recorded) {
        // Only an entry where exports go: a list that names another place
        // was edited.
        const bool inMenu = path.startsWith(applications);
        // The first test compares text only, so a path with "/../" could start with the
        // applications folder and still lead out of it; such paths are skipped below.
        const bool onDesktop = !desktop.isEmpty() && QFileInfo(path).path() == desktop;
        if ((!inMenu && !onDesktop) || !path.endsWith(QLatin1String(".desktop")) ||
            path.contains(QLatin1String("/../"))) {
            continue;
        }
        QFile file(path);
        std::optional<QString> shortcut;
        if (file.open(QIODevice::ReadOnly)) {
            // The first marker line decides, and its value is unescaped to get the shortcut's host
            // path back.
            while (!file.atEnd() && !shortcut) {
                const QByteArray line = file.readLine(64 * 1024).trimmed();
                if (line.startsWith(marker)) {
                    shortcut =
                        DesktopEntry::unescapeValue(QString::fromUtf8(line.mid(marker.size())));
                }
            }
        }
        // An entry of a shortcut that is still there (the same game in
        // another prefix wrote it since) is that shortcut's.
        if (!shortcut || shortcut->isEmpty() || entryExists(*shortcut)) {
            // Remembers that a menu entry stays, as its menu file must then stay too. A recorded
            // entry that is already gone does not count.
            menuEntryLeft = menuEntryLeft || (inMenu && file.exists());
            continue;
        }
        file.close();
        unlinkFile(path);
        menuChanged = menuChanged || inMenu;
        // The marker holds the exact path that the icon name was made from, even if the two
        // guesses above miss it.
        shortcutFiles.append(*shortcut);
    }
    // A second pass, because menuEntryLeft is final only once every recorded entry has been looked
    // at. For Start.lnk it takes a file such as wine-Programs-Maker-Start.menu, and only directly
    // in the merged menus folder.
    for (const QString& path : recorded) {
        const QString menuName = QFileInfo(path).fileName();
        if (!menuEntryLeft && QFileInfo(path).path() + QLatin1Char('/') == menus &&
            menuName.startsWith(QLatin1String("wine-Programs-")) &&
            menuName.endsWith(QLatin1Char('-') + name + QLatin1String(".menu")) &&
            QFileInfo(path).isFile()) {
            unlinkFile(path);
            menuChanged = true;
        }
    }
    for (const QString& shortcut : shortcutFiles) {
        // Images go only when no file is left at the path their name was made from. Candidates may
        // repeat, and the check against removed keeps an image from being listed twice.
        if (!entryExists(shortcut)) {
            for (const QString& image : ProgramIcon::files(iconIdOf(shortcut))) {
                if (!removed.contains(image)) {
                    unlinkFile(image);
                }
            }
        }
    }
    if (menuChanged) {
        updateDesktopDatabase();
    }
    return removed;
}
