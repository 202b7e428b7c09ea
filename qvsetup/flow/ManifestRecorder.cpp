// SPDX-License-Identifier: MIT
#include "ManifestRecorder.h"

#include <optional>
#include <utility>

#include "HostError.h"
#include "clsFso.h"

ManifestRecorder::ManifestRecorder(const clsFso& fso, QString keptFolder, const QString& recordFile,
                                   QString legacyFolder)
    : m_fso(fso), m_recordFolder(std::move(keptFolder)) {
    std::optional<QByteArray> bytes;
    try {
        bytes = m_fso.ReadWholeFile(file());
        if (!bytes && !legacyFolder.isEmpty() && legacyFolder != m_recordFolder) {
            bytes = m_fso.ReadWholeFile(fileIn(legacyFolder));
            if (bytes) {
                m_legacyFile = fileIn(legacyFolder);
                m_changed = true;  // to be written in its new place
            }
        }
    } catch (const HostError&) {
        // Not readable: what it lists is not known, as if it were not there.
        m_manifest.setIncomplete(true);
        return;
    }
    if (bytes) {
        if (std::optional<InstallManifest> read = InstallManifest::parse(*bytes)) {
            m_manifest = std::move(*read);
        } else {
            m_manifest.setIncomplete(true);
        }
    } else if (m_fso.FileExists(recordFile)) {
        m_manifest.setIncomplete(true);
    }
}

QString ManifestRecorder::fileIn(const QString& recordFolder) {
    return clsFso::AddPath(QString::fromLatin1(InstallManifest::kFileName), recordFolder);
}

void ManifestRecorder::save(bool force) {
    if (!m_changed) {
        return;
    }
    if (!force && m_saved.isValid() && m_saved.elapsed() < kManifestPauseMs) {
        return;
    }
    m_fso.WriteWholeFile(file(), m_manifest.text());
    if (!m_legacyFile.isEmpty()) {
        m_fso.DeleteFile(m_legacyFile, true);
        m_legacyFile.clear();
    }
    m_changed = false;
    m_saved.start();
}

void ManifestRecorder::noteWritten(const QString& strPath) {
    if (const std::optional<FileStamp> stamp = m_fso.GetFileStamp(strPath)) {
        m_manifest.addFile(strPath, {stamp->size, stamp->modified});
        m_changed = true;
    }
}

void ManifestRecorder::FileWritten(const QString& strPath) {
    noteWritten(strPath);
    save(false);
}

void ManifestRecorder::FileCopied(const QString& strPath, const FileStamp& stamp) {
    // The copy knows what it left: the file need not be looked up again.
    m_manifest.addFile(strPath, {stamp.size, stamp.modified});
    m_changed = true;
    save(false);
}

void ManifestRecorder::addPlanned(const QString& strPath, const FileStamp& stamp) {
    m_manifest.addPlanned(strPath, {stamp.size, stamp.modified});
    m_changed = true;
}

void ManifestRecorder::settlePlanned() {
    const QMap<QString, InstallManifest::Stamp> planned = m_manifest.planned();
    if (planned.isEmpty()) {
        return;
    }
    for (auto it = planned.cbegin(); it != planned.cend(); ++it) {
        const std::optional<FileStamp> now = m_fso.GetFileStamp(it.key());
        if (now && now->size == it->size && now->modified == it->modified) {
            m_manifest.addFile(it.key(), *it);
        }
    }
    m_manifest.clearPlanned();
    m_changed = true;
}

void ManifestRecorder::FolderCreated(const QString& strPath) {
    m_manifest.addFolder(strPath);
    m_changed = true;
}

void ManifestRecorder::addInstallFolder(const QString& strPath) {
    m_manifest.addInstallFolder(strPath);
    m_changed = true;
}

void ManifestRecorder::addShortcut(const QString& strPath, const QStringList& exports) {
    m_manifest.addShortcut(strPath, exports);
    m_changed = true;
}

void ManifestRecorder::removeShortcut(const QString& strPath) {
    if (m_manifest.shortcuts().contains(strPath)) {
        m_manifest.removeShortcut(strPath);
        m_changed = true;
    }
}
