// SPDX-License-Identifier: MIT
#include "Uninstaller.h"

#include <algorithm>

#include "UninstallTexts.h"
#include "WindowsPath.h"
#include "clsFso.h"
#include "clsPath.h"
#include "clsWsh.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Lists longer than this are cut in the summary, with the number left out.
constexpr qsizetype kShownPerList = 12;

bool hasDotName(const QStringList& names) {
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        return name == QLatin1String(".") || name == QLatin1String("..");
    });
}

void appendList(QString& text, const QString& heading, const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    text += kCrLf + heading;
    for (qsizetype i = 0; i < paths.size() && i < kShownPerList; ++i) {
        text += kCrLf + QStringLiteral("  ") + paths[i];
    }
    if (paths.size() > kShownPerList) {
        text += kCrLf + UninstallTexts::more().arg(paths.size() - kShownPerList);
    }
}

}  // namespace

Uninstaller::Uninstaller(const clsFso& fso, const clsWsh& wsh) : m_fso(fso), m_wsh(wsh) {}

bool Uninstaller::isBelow(const QString& path, const QString& folder) {
    const QChar drive = WindowsPath::driveLetter(path);
    const QChar folderDrive = WindowsPath::driveLetter(folder);
    if (drive.isNull() || folderDrive.isNull() || drive.toUpper() != folderDrive.toUpper()) {
        return false;
    }
    const QStringList names = WindowsPath::names(path);
    const QStringList folderNames = WindowsPath::names(folder);
    if (hasDotName(names) || hasDotName(folderNames) || names.size() < folderNames.size()) {
        return false;
    }
    for (qsizetype i = 0; i < folderNames.size(); ++i) {
        if (names[i].compare(folderNames[i], Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

namespace {

// The root of the drive that path names ("C:\\"), or "" for none.
QString driveOf(const QString& path) {
    const QChar letter = WindowsPath::driveLetter(path);
    return letter.isNull() ? QString() : QString(letter.toUpper()) + QStringLiteral(":\\");
}

bool isOnDriveC(const QString& path) { return driveOf(path) == QLatin1String("C:\\"); }

}  // namespace

QString Uninstaller::firstOnMissingDrive(const InstallManifest& manifest) const {
    // Drive C: is not looked at: without it the prefix is gone, and its
    // install folders with it.
    for (const QString& root : manifest.installFolders()) {
        const QString drive = driveOf(root);
        if (!drive.isEmpty() && !isOnDriveC(root) && !m_fso.DriveExists(drive)) {
            return root;
        }
    }
    return QString();
}

QString Uninstaller::firstOutside(const InstallManifest& manifest, const QString& recordFolder,
                                  const QString& keptFolder) const {
    // Without drive C: (the prefix is gone) nothing of it is reached, and
    // where its folders led cannot be looked at.
    const bool haveDriveC = m_fso.DriveExists(QStringLiteral("C:\\"));
    const QStringList& roots = manifest.installFolders();
    for (const QString& root : roots) {
        const QString drive = driveOf(root);
        if (drive.isEmpty() || !isBelow(root, drive) || WindowsPath::names(root).isEmpty()) {
            return root;
        }
        if (isOnDriveC(root) && !haveDriveC) {
            continue;
        }
        // On the drive its path names, links followed, and neither the
        // player's home nor a folder that holds it.
        if (!m_fso.DriveExists(drive) || !m_fso.FoldersNest(root, drive) ||
            m_fso.HoldsHomeFolder(root)) {
            return root;
        }
    }
    for (const auto* files : {&manifest.files(), &manifest.planned()}) {
        for (auto it = files->cbegin(); it != files->cend(); ++it) {
            const QString& path = it.key();
            if (!isBelow(path, recordFolder) &&
                (keptFolder.isEmpty() || !isBelow(path, keptFolder)) &&
                std::none_of(roots.cbegin(), roots.cend(),
                             [&](const QString& root) { return isBelow(path, root); })) {
                return path;
            }
        }
    }
    return QString();
}

Uninstaller::Result Uninstaller::remove(const InstallManifest& manifest,
                                        const Places& places) const {
    if (!places.gonePrefix.isEmpty()) {
        return removeBesideGonePrefix(manifest, places);
    }
    Result result;
    const auto inPlaces = [&](const QString& path) {
        const QStringList& roots = manifest.installFolders();
        return isBelow(path, places.recordFolder) ||
               (!places.keptFolder.isEmpty() && isBelow(path, places.keptFolder)) ||
               std::any_of(roots.cbegin(), roots.cend(),
                           [&](const QString& root) { return isBelow(path, root); });
    };

    // The shortcuts first: they would start a game that is going away.
    for (auto it = manifest.shortcuts().cbegin(); it != manifest.shortcuts().cend(); ++it) {
        const QString& shortcut = it.key();
        const bool placed = std::any_of(places.shortcutFolders.cbegin(),
                                        places.shortcutFolders.cend(), [&](const QString& folder) {
                                            return isBelow(shortcut, folder) &&
                                                   WindowsPath::names(shortcut).size() ==
                                                       WindowsPath::names(folder).size() + 1;
                                        });
        if (!placed) {
            result.outside << shortcut;
            continue;
        }
        // What the desktop shows for it goes also when the file is gone.
        const QStringList exported = m_wsh.ShortcutExports(shortcut);
        m_wsh.RemoveShortcutExports(shortcut, it.value());
        if (m_fso.FileExists(shortcut)) {
            m_fso.DeleteFile(shortcut, true);
            result.removedShortcuts << shortcut;
        }
        result.removedExports << exported;
    }

    // Each listed file with the stamps it may have as the install left it:
    // the one it was written with, and the one a killed run planned for it.
    QMap<QString, QList<InstallManifest::Stamp>> files;
    for (const auto* listed : {&manifest.files(), &manifest.planned()}) {
        for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
            files[it.key()] << it.value();
        }
    }
    const auto removeFile = [&](const QString& path, const QList<InstallManifest::Stamp>& stamps) {
        if (!inPlaces(path)) {
            result.outside << path;
            return;
        }
        const std::optional<FileStamp> now = m_fso.GetFileStamp(path);
        if (!now) {
            return;  // gone already: an earlier run, or the player, removed it
        }
        if (std::none_of(stamps.cbegin(), stamps.cend(), [&](const InstallManifest::Stamp& s) {
                return now->size == s.size && now->modified == s.modified;
            })) {
            result.changed << path;
            return;
        }
        m_fso.DeleteFile(path, true);  // read-only ones too: the install made them so
        result.removedFiles << path;
    };
    // The copies kept for the removal go last, with the record: until then
    // a run that was killed can be started again from there.
    const auto isOwn = [&](const QString& path) {
        return isBelow(path, places.recordFolder) ||
               (!places.keptFolder.isEmpty() && isBelow(path, places.keptFolder));
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!isOwn(it.key())) {
            removeFile(it.key(), it.value());
        }
    }

    QStringList folders = manifest.folders();
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return WindowsPath::names(a).size() > WindowsPath::names(b).size();
    });
    // Folders deepest first; those in the record or kept folder (what the kept
    // installer carries) once the kept copies are gone.
    const auto removeFolders = [&](bool inRecordFolder) {
        for (const QString& folder : folders) {
            if (isOwn(folder) != inRecordFolder) {
                continue;
            }
            if (!inPlaces(folder)) {
                result.outside << folder;
            } else if (m_fso.FolderExists(folder)) {
                if (m_fso.DeleteEmptyFolder(folder)) {
                    result.removedFolders << folder;
                } else {
                    result.keptFolders << folder;
                }
            }
        }
    };
    removeFolders(false);
    // An install folder that was there before the install is no folder it
    // created, yet what stays in it (the player's files from before, the
    // saves of an earlier install) is kept all the same and is said so.
    for (const QString& root : manifest.installFolders()) {
        const QString folder = WindowsPath::withoutTrailingSeparator(root);
        const bool listed = std::any_of(result.keptFolders.cbegin(), result.keptFolders.cend(),
                                        [&](const QString& kept) { return isBelow(folder, kept); });
        if (!listed && m_fso.FolderExists(folder)) {
            result.keptFolders << folder;
        }
    }

    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (isOwn(it.key())) {
            removeFile(it.key(), it.value());
        }
    }
    removeFolders(true);
    // Once the kept copies are gone nothing runs from the kept folder: its
    // share of what the kept installer carries goes before the manifest, so
    // that a run killed before it still finds what to finish.
    if (!places.sharedLink.isEmpty()) {
        m_fso.ReleaseSharedFolder(places.sharedLink);
    }
    // The lock files go too (the lock held by this run lasts while its file
    // is open): with the record gone, no installer has anything to guard.
    for (const QString& own :
         QStringList{places.recordFile, places.manifestFile} + places.lockFiles) {
        if (m_fso.FileExists(own)) {
            m_fso.DeleteFile(own, true);
        }
    }
    if (!places.keptFolder.isEmpty()) {
        removeKeptFolder(places.keptFolder, false, result);
    }
    if (m_fso.FolderExists(places.recordFolder) && !m_fso.DeleteEmptyFolder(places.recordFolder)) {
        result.keptFolders << places.recordFolder;
    }

    listStaying(result);
    result.others.sort(Qt::CaseInsensitive);
    return result;
}

Uninstaller::Result Uninstaller::removeBesideGonePrefix(const InstallManifest& manifest,
                                                        const Places& places) const {
    Result result;
    result.gonePrefix = places.gonePrefix;
    // The install folders on drive C: went with the prefix; those on the
    // other drives (host folders) are still there.
    QStringList hostRoots;
    for (const QString& folder : manifest.installFolders()) {
        if (isOnDriveC(folder)) {
            result.goneFolders << WindowsPath::withoutTrailingSeparator(folder);
        } else {
            hostRoots << folder;
            result.outlivingFolders << WindowsPath::withoutTrailingSeparator(folder);
        }
    }
    for (auto it = manifest.shortcuts().cbegin(); it != manifest.shortcuts().cend(); ++it) {
        result.removedExports << m_wsh.RemoveExportsLeftBehind(it.key(), it.value());
        // A shortcut file on the desktop that the prefix's Desktop led to
        // outlived it; it stays, and the summary says where.
        if (const QString left = clsPath::FormerUserPath(it.key());
            !left.isEmpty() && m_fso.FileExists(left)) {
            result.leftShortcuts << left;
        }
    }
    const auto isKept = [&](const QString& path) {
        return !places.keptFolder.isEmpty() && isBelow(path, places.keptFolder);
    };
    // The listed files where `in` says that are as the install left them,
    // then the listed folders there that are empty, deepest first.
    QStringList folders = manifest.folders();
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return WindowsPath::names(a).size() > WindowsPath::names(b).size();
    });
    const auto removeWhere = [&](const auto& in) {
        QMap<QString, QList<InstallManifest::Stamp>> files;
        for (const auto* listed : {&manifest.files(), &manifest.planned()}) {
            for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
                if (in(it.key())) {
                    files[it.key()] << it.value();
                }
            }
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const std::optional<FileStamp> now = m_fso.GetFileStamp(it.key());
            if (!now) {
                continue;
            }
            if (std::none_of(it.value().cbegin(), it.value().cend(),
                             [&](const InstallManifest::Stamp& s) {
                                 return now->size == s.size && now->modified == s.modified;
                             })) {
                result.changed << it.key();
                continue;
            }
            m_fso.DeleteFile(it.key(), true);
            result.removedFiles << it.key();
        }
        for (const QString& folder : folders) {
            if (in(folder) && m_fso.FolderExists(folder)) {
                if (m_fso.DeleteEmptyFolder(folder)) {
                    result.removedFolders << folder;
                } else {
                    result.keptFolders << folder;
                }
            }
        }
    };

    // What lies in the host install folders goes as it does with the prefix
    // there, and what stays in them is listed.
    if (!hostRoots.isEmpty()) {
        removeWhere([&](const QString& path) {
            return !isKept(path) &&
                   std::any_of(hostRoots.cbegin(), hostRoots.cend(),
                               [&](const QString& root) { return isBelow(path, root); });
        });
        for (const QString& root : hostRoots) {
            const QString folder = WindowsPath::withoutTrailingSeparator(root);
            const bool listed =
                std::any_of(result.keptFolders.cbegin(), result.keptFolders.cend(),
                            [&](const QString& kept) { return isBelow(folder, kept); });
            if (!listed && m_fso.FolderExists(folder)) {
                result.keptFolders << folder;
            }
        }
        listStaying(result);
    }
    // The record, where the prefix's documents led outside it (places'
    // record folder and file are those host places then, else ""): it goes,
    // and its folder when nothing else is in it (the game's saves stay).
    if (!places.recordFile.isEmpty() && m_fso.FileExists(places.recordFile)) {
        m_fso.DeleteFile(places.recordFile, true);
        result.removedFiles << places.recordFile;
    }
    for (const QString& lock : places.lockFiles) {
        if (!places.recordFolder.isEmpty() && isBelow(lock, places.recordFolder) &&
            m_fso.FileExists(lock)) {
            m_fso.DeleteFile(lock, true);
        }
    }
    if (!places.recordFolder.isEmpty() && m_fso.FolderExists(places.recordFolder) &&
        !m_fso.DeleteEmptyFolder(places.recordFolder)) {
        result.keptFolders << places.recordFolder;
        listKept(places.recordFolder, result);
    }
    if (places.keptFolder.isEmpty()) {
        result.others.sort(Qt::CaseInsensitive);
        return result;
    }

    // The kept copies as the install left them, then their folders, deepest
    // first; nothing of the manifest outside the kept folder is looked at.
    removeWhere(isKept);
    if (!places.sharedLink.isEmpty()) {
        m_fso.ReleaseSharedFolder(places.sharedLink);
    }
    for (const QString& own : QStringList{places.manifestFile} + places.lockFiles) {
        if (isKept(own) && m_fso.FileExists(own)) {
            m_fso.DeleteFile(own, true);
        }
    }
    removeKeptFolder(places.keptFolder, true, result);
    result.others.sort(Qt::CaseInsensitive);
    return result;
}

void Uninstaller::removeKeptFolder(const QString& folder, bool listing, Result& result) const {
    if (!m_fso.FolderExists(folder)) {
        return;
    }
    if (m_fso.DeleteEmptyFolder(folder)) {
        // The folder of every game's kept folder, when this was the last.
        const QString parent = m_fso.GetParentFolderName(folder);
        if (!parent.isEmpty() && m_fso.FolderExists(parent)) {
            m_fso.DeleteEmptyFolder(parent);
        }
        return;
    }
    result.keptFolders << folder;
    if (listing) {
        listKept(folder, result);
    }
}

void Uninstaller::listStaying(Result& result) const {
    // What stays, and where: the folders kept that no other kept folder
    // holds, walked for what is in them.
    for (const QString& folder : result.keptFolders) {
        const bool nested = std::any_of(
            result.keptFolders.cbegin(), result.keptFolders.cend(),
            [&](const QString& other) { return other != folder && isBelow(folder, other); });
        if (!nested) {
            listKept(folder, result);
        }
    }
}

void Uninstaller::listKept(const QString& folder, Result& result) const {
    for (const QString& file : m_fso.GetFolderFiles(folder)) {
        if (!result.changed.contains(file, Qt::CaseInsensitive)) {
            result.others << file;
        }
    }
    for (const QString& subFolder : m_fso.GetFolderSubFolders(folder)) {
        listKept(subFolder, result);
    }
}

QString Uninstaller::summary(const QString& title, const Result& result) {
    QString text = UninstallTexts::done().arg(title) + kCrLf + kCrLf +
                   UninstallTexts::removedCounts()
                       .arg(result.removedFiles.size())
                       .arg(result.removedFolders.size())
                       .arg(result.removedShortcuts.size())
                       .arg(result.removedExports.size());
    if (!result.gonePrefix.isEmpty()) {
        text += kCrLf + UninstallTexts::prefixGone().arg(result.gonePrefix);
        if (!result.goneFolders.isEmpty()) {
            text +=
                UninstallTexts::foldersGone().arg(result.goneFolders.join(QStringLiteral(", ")));
        }
        if (!result.outlivingFolders.isEmpty()) {
            text += UninstallTexts::foldersOutlived().arg(
                result.outlivingFolders.join(QStringLiteral(", ")));
        }
        text += UninstallTexts::outsideRemoved();
    }
    if (result.changed.isEmpty() && result.others.isEmpty() && result.keptFolders.isEmpty() &&
        result.outside.isEmpty() && result.leftShortcuts.isEmpty()) {
        return text + kCrLf + UninstallTexts::nothingKept();
    }
    appendList(text, UninstallTexts::keptShortcuts(), result.leftShortcuts);
    appendList(text, UninstallTexts::keptChanged(), result.changed);
    appendList(text, UninstallTexts::keptOthers(), result.others);
    appendList(text, UninstallTexts::keptFolders(), result.keptFolders);
    appendList(text, UninstallTexts::keptOutside(), result.outside);
    return text;
}
