// SPDX-License-Identifier: MIT
#include "KeptUninstaller.h"

#include <QStringList>
#include <utility>

#include "ManifestRecorder.h"
#include "ProfileKeys.h"
#include "UninstallTexts.h"
#include "Uninstaller.h"
#include "clsFso.h"
#include "clsWsh.h"

KeptUninstaller::KeptUninstaller(const clsFso& fso, const clsWsh& wsh, ManifestRecorder& record,
                                 QString program, QString installerFolder, QString recordFolder)
    : m_fso(fso),
      m_wsh(wsh),
      m_record(record),
      m_program(std::move(program)),
      m_installerFolder(std::move(installerFolder)),
      m_recordFolder(std::move(recordFolder)) {}

void KeptUninstaller::keepUninstaller() const {
    const QString description = QString::fromLatin1(ProfileKeys::kSetupDescriptionFile);
    // What the program carries lies beside the program itself, which is not
    // on the medium when an installed qvsetup installs it.
    const QString settings = QString::fromLatin1(kCarriedSettings);
    const QString programFolder = m_fso.GetParentFolderName(m_program);
    const std::pair<QString, QString> copies[] = {
        {m_program, QString::fromLatin1(kProgramFile)},
        {clsFso::AddPath(description, m_installerFolder), description},
        {clsFso::AddPath(settings, programFolder), settings}};
    for (const auto& [source, name] : copies) {
        const QString kept = clsFso::AddPath(name, m_recordFolder);
        if (!m_fso.FileExists(source) ||
            (Uninstaller::isBelow(source, kept) && Uninstaller::isBelow(kept, source))) {
            continue;
        }
        if (m_fso.CopyFile(source, kept, true)) {
            m_record.noteWritten(kept);
        }
    }
    const QString carried = clsFso::AddPath(QString::fromLatin1(kCarriedFolder), programFolder);
    const QString kept = clsFso::AddPath(QString::fromLatin1(kCarriedFolder), m_recordFolder);
    if (m_fso.FolderExists(carried) && !m_fso.SameFolder(carried, kept)) {
        keepFolder(carried, kept);
    }
}

void KeptUninstaller::keepFolder(const QString& source, const QString& kept) const {
    if (!m_fso.FolderExists(kept)) {
        m_fso.CreateFolder(kept);
        m_record.FolderCreated(kept);
    }
    const auto name = [](const QString& path) {
        return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    };
    for (const QString& file : m_fso.GetFolderFiles(source)) {
        const QString target = clsFso::AddPath(name(file), kept);
        if (m_fso.CopyFile(file, target, true)) {
            m_record.noteWritten(target);
        }
    }
    for (const QString& folder : m_fso.GetFolderSubFolders(source)) {
        keepFolder(folder, clsFso::AddPath(name(folder), kept));
    }
}

void KeptUninstaller::applyUninstallEntry(const QString& strShortcut,
                                          const QString& strProgramsFolder, bool menuTicked,
                                          const QString& strIcon) const {
    if (strShortcut.isEmpty()) {
        return;
    }
    // No shortcut file is written for it: only the desktop's entry.
    const qsizetype dot = strShortcut.lastIndexOf(QLatin1Char('.'));
    const QString name =
        dot > strShortcut.lastIndexOf(QLatin1Char('\\')) ? strShortcut.left(dot) : strShortcut;
    const QString entry = clsFso::AddPath(
        UninstallTexts::kMenuEntry.arg(name) + QStringLiteral(".desktop"), strProgramsFolder);
    const QString program = clsFso::AddPath(QString::fromLatin1(kProgramFile), m_recordFolder);
    if (menuTicked && m_fso.FileExists(program)) {
        m_wsh.ExportMenuEntry(entry, program, {QStringLiteral("--uninstall")}, strIcon);
        m_record.addShortcut(entry, m_wsh.ShortcutExports(entry));
    } else {
        m_wsh.RemoveShortcutExports(entry);
        m_record.removeShortcut(entry);
    }
}
