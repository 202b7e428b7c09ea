// SPDX-License-Identifier: MIT
#include "UninstallFront.h"

#include <optional>
#include <utility>

#include "InstallLock.h"
#include "InstallManifest.h"
#include "KeptUninstaller.h"
#include "ManifestRecorder.h"
#include "ProfileKeys.h"
#include "SetupWindow.h"
#include "UninstallTexts.h"
#include "Uninstaller.h"
#include "WindowsPath.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"
#include "clsSetup.h"

using namespace ProfileKeys;

UninstallFront::UninstallFront(const clsSetup& setup, const clsIni& setupIni, const clsPath& path,
                               clsFso& fso, const clsWsh& wsh, SetupWindow& window,
                               QString recordFolder, QString recordFile, QString keptFolder)
    : m_setup(setup),
      m_setupIni(setupIni),
      m_path(path),
      m_fso(fso),
      m_wsh(wsh),
      m_window(window),
      m_recordFolder(std::move(recordFolder)),
      m_recordFile(std::move(recordFile)),
      m_keptFolder(std::move(keptFolder)) {}

UninstallFront::Ending UninstallFront::run() {
    using Kind = Ending::Kind;
    QString title = m_setupIni.Gets(Information::kSection, Information::kTitle);
    if (title.isEmpty()) {
        title = WindowsPath::withoutTrailingSeparator(m_setup.Folder);
    }
    m_window.setCaption(title + QStringLiteral(" ver.") +
                        m_setupIni.Gets(Information::kSection, Information::kVersion));

    // The manifest's folder: the kept folder, or the record folder where an
    // earlier version of the installer kept it.
    QString manifestFolder = m_keptFolder;
    QString manifestFile = ManifestRecorder::fileIn(m_keptFolder);
    std::optional<QByteArray> bytes =
        m_fso.FolderExists(m_keptFolder) ? m_fso.ReadWholeFile(manifestFile) : std::nullopt;
    if (!bytes && m_fso.FolderExists(m_recordFolder) &&
        (bytes = m_fso.ReadWholeFile(ManifestRecorder::fileIn(m_recordFolder)))) {
        manifestFolder = m_recordFolder;
        manifestFile = ManifestRecorder::fileIn(m_recordFolder);
    }
    if (!bytes) {
        for (const QString& folder : {m_keptFolder, m_recordFolder}) {
            if (m_fso.FolderExists(folder)) {
                m_fso.DeleteEmptyFolder(folder);
            }
        }
        return {Kind::refused, UninstallTexts::noManifest().arg(title, manifestFile)};
    }
    int badLine = 0;
    const std::optional<InstallManifest> manifest = InstallManifest::parse(*bytes, &badLine);
    if (!manifest) {
        return {Kind::refused, UninstallTexts::unreadable().arg(title, manifestFile).arg(badLine)};
    }
    if (manifest->incomplete()) {
        return {Kind::refused, UninstallTexts::incomplete().arg(title, manifestFile)};
    }
    // A prefix that the player deleted took the install folders on drive C:,
    // the record and the shortcut files with it: what is left lies outside
    // it. An install folder on another drive (a host folder) did not go with
    // it: it is found through the drives left (Z: at the host's root, as in
    // every new prefix, while its dosdevices folder is gone too), and refused
    // when its drive went with the prefix.
    const bool prefixGone = !m_fso.DriveExists(QStringLiteral("C:"));
    if (const QString folder = Uninstaller(m_fso, m_wsh).firstOnMissingDrive(*manifest);
        !folder.isEmpty()) {
        return {Kind::refused, UninstallTexts::missingDrive().arg(title, manifestFile, folder,
                                                                  m_fso.GetDriveName(folder))};
    }
    if (const QString outside =
            Uninstaller(m_fso, m_wsh).firstOutside(*manifest, m_recordFolder, m_keptFolder);
        !outside.isEmpty()) {
        return {Kind::refused, UninstallTexts::outside().arg(title, manifestFile, outside)};
    }

    // No installer of the same game may write while the removal runs.
    if (!m_fso.LockFolder(manifestFolder)) {
        return {Kind::locked, QString()};
    }
    if (!m_window.askYesNo(UninstallTexts::question().arg(
            title, manifest->installFolders().join(QStringLiteral("\r\n"))))) {
        return {Kind::declined, QString()};
    }
    const QString lockName = QString::fromLatin1(InstallLock::kFileName);
    // Without the prefix, the record is where its documents led outside it,
    // if anywhere (the folders looked up at start-up are no more than C:\).
    QString recordFolder = m_recordFolder;
    QString recordFile = m_recordFile;
    if (prefixGone) {
        const QString documents = clsPath::FormerMyDocuments();
        recordFolder =
            documents.isEmpty() ? QString() : clsPath::AddPath(m_setup.Folder, documents);
        recordFile = recordFolder.isEmpty()
                         ? QString()
                         : clsPath::AddPath(QString::fromLatin1(kInstallRecordFile), recordFolder);
    }
    const Uninstaller::Places places{
        recordFolder,
        recordFile,
        {clsPath::AddPath(lockName, m_keptFolder), clsPath::AddPath(lockName, recordFolder)},
        manifestFile,
        {m_path.Desktop(), m_path.StartMenuPrograms()},
        // Where the record folder serves as the kept folder, it is no more
        // than the record folder.
        Uninstaller::isBelow(m_keptFolder, m_recordFolder) ? QString() : m_keptFolder,
        prefixGone ? clsPath::PrefixFolder() : QString(),
        Uninstaller::isBelow(m_keptFolder, m_recordFolder)
            ? QString()
            : clsPath::AddPath(QString::fromLatin1(KeptUninstaller::kCarriedFolder), m_keptFolder)};
    const Uninstaller::Result result = Uninstaller(m_fso, m_wsh).remove(*manifest, places);
    return {Kind::removed, Uninstaller::summary(title, result)};
}
