// SPDX-License-Identifier: MIT
#include "KeptUninstaller.h"

#include <QStringList>
#include <optional>
#include <utility>

#include "ManifestRecorder.h"
#include "ProfileKeys.h"
#include "UninstallTexts.h"
#include "Uninstaller.h"
#include "clsFso.h"
#include "clsWsh.h"

// Copies the running installer and what it needs into a record folder, so that the game can be
// removed later without the medium, and gives the desktop an entry that starts that copy with
// --uninstall. One list of source and target pairs serves both the plan and the copying, so both
// name the same files. planKeeping lists folders and stamps in the manifest while nothing is
// written yet, keepUninstaller then does the work, and applyUninstallEntry comes after it, since
// it exports the entry only if the kept program exists.
KeptUninstaller::KeptUninstaller(const clsFso& fso, const clsWsh& wsh, ManifestRecorder& record,
                                 QString program, QString installerFolder, QString recordFolder)
    : m_fso(fso),
      m_wsh(wsh),
      m_record(record),
      m_program(std::move(program)),
      m_installerFolder(std::move(installerFolder)),
      m_recordFolder(std::move(recordFolder)) {}

// Gathers candidates first and filters them at the end, so a missing description, settings file or
// carried folder just yields fewer copies. It only reads the disk, which lets InstallNeed size the
// copies beforehand.
std::vector<KeptUninstaller::Copy> KeptUninstaller::copies(const clsFso& fso,
                                                           const QString& program,
                                                           const QString& installerFolder,
                                                           const QString& recordFolder) {
    const QString description = QString::fromLatin1(ProfileKeys::kSetupDescriptionFile);
    // What the program carries lies beside the program itself, which is not
    // on the medium when an installed qvsetup installs it.
    const QString settings = QString::fromLatin1(kCarriedSettings);
    const QString programFolder = fso.GetParentFolderName(program);
    std::vector<std::pair<QString, QString>> candidates = {
        {program, QString::fromLatin1(kProgramFile)},
        {clsFso::AddPath(description, installerFolder), description},
        {clsFso::AddPath(settings, programFolder), settings}};
    const QString carried = clsFso::AddPath(QString::fromLatin1(kCarriedFolder), programFolder);
    if (!programFolder.isEmpty() && fso.FolderExists(carried)) {
        // Takes itself as an argument because a lambda cannot call itself by name. The name grows
        // with each level, so a file in a subfolder keeps its relative place under the kept
        // folder.
        const auto below = [&](const auto& self, const QString& folder,
                               const QString& name) -> void {
            const auto last = [](const QString& path) {
                return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
            };
            for (const QString& file : fso.GetFolderFiles(folder)) {
                candidates.emplace_back(file, clsFso::AddPath(last(file), name));
            }
            for (const QString& sub : fso.GetFolderSubFolders(folder)) {
                self(self, sub, clsFso::AddPath(last(sub), name));
            }
        };
        below(below, carried, QString::fromLatin1(kCarriedFolder));
    }
    std::vector<Copy> copies;
    for (const auto& [source, name] : candidates) {
        const QString kept = clsFso::AddPath(name, recordFolder);
        // Two paths that each lie below the other are the same path: an installer started from its
        // kept folder is not copied onto itself.
        if (!fso.FileExists(source) ||
            (Uninstaller::isBelow(source, kept) && Uninstaller::isBelow(kept, source))) {
            continue;
        }
        copies.push_back({source, kept});
    }
    return copies;
}

QString KeptUninstaller::carriedFolder() const {
    return clsFso::AddPath(QString::fromLatin1(kCarriedFolder),
                           m_fso.GetParentFolderName(m_program));
}

QString KeptUninstaller::keptCarriedFolder() const {
    return clsFso::AddPath(QString::fromLatin1(kCarriedFolder), m_recordFolder);
}

bool KeptUninstaller::sharesCarried() const {
    // What the program carries is kept once for all kept folders, unless
    // this one holds a copy of its own (from an earlier version) or is the
    // record folder serving as one.
    const QString keptCarried = keptCarriedFolder();
    // A kept folder that is already shared passes too, so a repeated run shares again rather than
    // copying files into it.
    return !m_fso.GetParentFolderName(m_program).isEmpty() && m_fso.FolderExists(carriedFolder()) &&
           m_fso.CanShareFolder(keptCarried) &&
           (!m_fso.FolderExists(keptCarried) || m_fso.IsSharedFolder(keptCarried));
}

// With sharing, the carried files drop out here because ShareFolder provides their folder as a
// whole.
std::vector<KeptUninstaller::Copy> KeptUninstaller::ownCopies(bool shared) const {
    std::vector<Copy> own = copies(m_fso, m_program, m_installerFolder, m_recordFolder);
    if (shared) {
        const QString keptCarried = keptCarriedFolder();
        std::erase_if(
            own, [&](const Copy& copy) { return Uninstaller::isBelow(copy.kept, keptCarried); });
    }
    return own;
}

void KeptUninstaller::keepUninstaller() const {
    // Decided once, before any folder is made: creating the carried folder for copies would change
    // the answer.
    const bool shared = sharesCarried();
    for (const Copy& copy : ownCopies(shared)) {
        // The folders of what the program carries, made and listed first.
        const QString folder = m_fso.GetParentFolderName(copy.kept);
        if (!m_fso.FolderExists(folder)) {
            keepFolder(folder);
        }
        // Only a copy that succeeded is noted as written; after a failed one the loop goes on with
        // the next file.
        if (m_fso.CopyFile(copy.source, copy.kept, true)) {
            m_record.noteWritten(copy.kept);
        }
    }
    if (shared) {
        m_fso.ShareFolder(carriedFolder(), keptCarriedFolder());
    }
}

void KeptUninstaller::planKeeping() const {
    std::vector<std::pair<QString, FileStamp>> planned;
    // Nothing is created here, so a missing folder is reported again for each file in it. With
    // only R present, a target R\a\b\f reports R\a\b, then R\a.
    for (const Copy& copy : ownCopies(sharesCarried())) {
        // The folders that keepFolder will make for it.
        for (QString folder = m_fso.GetParentFolderName(copy.kept);
             !folder.isEmpty() && !m_fso.FolderExists(folder);
             folder = m_fso.GetParentFolderName(folder)) {
            m_record.FolderCreated(folder);
        }
        // The source's stamp stands for the copy's, which keeps size and time; a source without a
        // stamp is left out of the plan.
        if (const std::optional<FileStamp> stamp = m_fso.GetFileStamp(copy.source)) {
            planned.emplace_back(copy.kept, *stamp);
        }
    }
    m_record.addPlanned(planned);
}

// Makes missing parents first, ending at a folder that exists or an empty parent, and records each
// folder only after creating it.
void KeptUninstaller::keepFolder(const QString& folder) const {
    const QString parent = m_fso.GetParentFolderName(folder);
    if (!parent.isEmpty() && !m_fso.FolderExists(parent)) {
        keepFolder(parent);
    }
    m_fso.CreateFolder(folder);
    m_record.FolderCreated(folder);
}

void KeptUninstaller::applyUninstallEntry(const QString& strShortcut,
                                          const QString& strProgramsFolder, bool menuTicked,
                                          const QString& strIcon) const {
    if (strShortcut.isEmpty()) {
        return;
    }
    // No shortcut file is written for it: only the desktop's entry.
    const qsizetype dot = strShortcut.lastIndexOf(QLatin1Char('.'));
    // Cuts the extension only if the last dot is in the file name: Games\Play.lnk gives
    // Games\Play, while Games\v1.2\Play stays whole.
    const QString name =
        dot > strShortcut.lastIndexOf(QLatin1Char('\\')) ? strShortcut.left(dot) : strShortcut;
    const QString entry = clsFso::AddPath(
        UninstallTexts::menuEntry().arg(name) + QStringLiteral(".desktop"), strProgramsFolder);
    const QString program = clsFso::AddPath(QString::fromLatin1(kProgramFile), m_recordFolder);
    if (menuTicked && m_fso.FileExists(program)) {
        m_wsh.ExportMenuEntry(entry, program, {QStringLiteral("--uninstall")}, strIcon);
        m_record.addShortcut(entry, m_wsh.ShortcutExports(entry));
    } else {
        // The exports are looked up before removeShortcut drops them from the manifest; an
        // unlisted entry gives an empty list.
        m_wsh.RemoveShortcutExports(entry, m_record.manifest().shortcuts().value(entry));
        m_record.removeShortcut(entry);
    }
}
