// SPDX-License-Identifier: MIT
#include "ManifestRecorder.h"

#include <optional>
#include <utility>
#include <vector>

#include "HostError.h"
#include "clsFso.h"

// Keeps the install manifest in memory while a run writes, and decides when it goes to disk. A
// planned file is entered by addPlanned, marked copied by FileCopied and listed by the next forced
// save; settlePlanned then resolves what remains and drops the plan. The methods that list
// something set m_changed, without which save writes nothing. Outside FileWritten and FileCopied,
// a change reaches the disk only when the caller saves, so a plan must be saved before the copy
// starts.
ManifestRecorder::ManifestRecorder(const clsFso& fso, QString keptFolder, const QString& recordFile,
                                   QString legacyFolder)
    : m_fso(fso), m_recordFolder(std::move(keptFolder)) {
    std::optional<QByteArray> bytes;
    try {
        bytes = m_fso.ReadWholeFile(file());
        // Equal folders are left out because save deletes the old manifest after writing the new
        // one, and here both would be the same file.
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
        // The incomplete mark alone does not set m_changed, so a run that lists nothing writes no
        // manifest.
        m_manifest.setIncomplete(true);
    }
}

QString ManifestRecorder::fileIn(const QString& recordFolder) {
    return clsFso::AddPath(QString::fromLatin1(InstallManifest::kFileName), recordFolder);
}

void ManifestRecorder::save(bool force) {
    if (force) {
        // Must come before the test of m_changed, which listing sets: otherwise files copied as
        // planned would stay unlisted when nothing else had changed.
        listCopied();
    }
    if (!m_changed) {
        return;
    }
    // The timer is invalid until the first write, so the first unforced save writes at once. A
    // save skipped here leaves m_changed set for a later one.
    if (!force && m_saved.isValid() && m_saved.elapsed() < kManifestPauseMs) {
        return;
    }
    m_fso.WriteWholeFile(file(), m_manifest.text());
    // The old manifest goes only after the new one is written. If the write raises, both fields
    // keep their values and the next save tries again.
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
    const InstallManifest::Stamp copied{stamp.size, stamp.modified};
    PlannedFile* const planned = plannedFile(strPath);
    if (planned != nullptr && planned->stamp == copied) {
        // A second report of the same file must not take it from listed back to copied.
        if (planned->state == PlannedFile::State::planned) {
            planned->state = PlannedFile::State::copied;
            m_copiedUnlisted = true;
        }
        return;
    }
    // Reached by a file that was not planned, or whose stamp differs from the plan: it is listed
    // with the stamp it really has.
    m_manifest.addFile(strPath, copied);
    m_changed = true;
    save(false);
}

// The pointer leads into m_plannedFiles, so it must not be kept across addPlanned or
// settlePlanned.
ManifestRecorder::PlannedFile* ManifestRecorder::plannedFile(const QString& strPath) {
    if (m_nextReport < m_plannedFiles.size() && m_plannedFiles[m_nextReport].path == strPath) {
        return &m_plannedFiles[m_nextReport++];
    }
    if (m_plannedIndex.isEmpty()) {
        m_plannedIndex.reserve(static_cast<qsizetype>(m_plannedFiles.size()));
        for (size_t at = 0; at < m_plannedFiles.size(); ++at) {
            m_plannedIndex.insert(m_plannedFiles[at].path, at);
        }
    }
    const auto found = m_plannedIndex.constFind(strPath);
    if (found == m_plannedIndex.constEnd()) {
        return nullptr;
    }
    // Reports go on from the file found. With a, b, c, d planned and b passed over, c is found at
    // 2 through the index, and d then matches directly at 3.
    m_nextReport = *found + 1;
    return &m_plannedFiles[*found];
}

void ManifestRecorder::listCopied() {
    if (!m_copiedUnlisted) {
        return;
    }
    m_copiedUnlisted = false;
    // In the order planned, which is mostly the order of the file lines.
    std::vector<std::pair<QString, InstallManifest::Stamp>> copied;
    for (PlannedFile& file : m_plannedFiles) {
        if (file.state == PlannedFile::State::copied) {
            file.state = PlannedFile::State::listed;
            copied.emplace_back(file.path, file.stamp);
        }
    }
    m_manifest.addFiles(copied);
    m_changed = true;
}

void ManifestRecorder::addPlanned(const QString& strPath, const FileStamp& stamp) {
    addPlanned({{strPath, stamp}});
}

void ManifestRecorder::addPlanned(const std::vector<std::pair<QString, FileStamp>>& files) {
    std::vector<std::pair<QString, InstallManifest::Stamp>> planned;
    planned.reserve(files.size());
    m_plannedFiles.reserve(m_plannedFiles.size() + files.size());
    for (const auto& [path, stamp] : files) {
        const InstallManifest::Stamp line{stamp.size, stamp.modified};
        planned.emplace_back(path, line);
        // An index already built must follow the list; the size before push_back is the new file's
        // place. An empty one is filled from the whole list when first needed.
        if (!m_plannedIndex.isEmpty()) {
            m_plannedIndex.insert(path, m_plannedFiles.size());
        }
        m_plannedFiles.push_back({path, line});
    }
    m_manifest.addPlanned(planned);
    m_changed = true;
}

void ManifestRecorder::settlePlanned() {
    if (!m_manifest.planned().isEmpty()) {
        // Asked in the order of the paths, which is mostly the order planned.
        m_nextReport = 0;
        m_manifest.settlePlanned([this](const QString& path, InstallManifest::Stamp stamp) {
            // A file the copy told of with that stamp is not looked at again.
            const PlannedFile* const planned = plannedFile(path);
            // Copied and listed both count as done; a file still in state planned is looked up on
            // the disk.
            if (planned != nullptr && planned->stamp == stamp &&
                planned->state != PlannedFile::State::planned) {
                return true;
            }
            const std::optional<FileStamp> now = m_fso.GetFileStamp(path);
            return now && now->size == stamp.size && now->modified == stamp.modified;
        });
        m_changed = true;
    }
    // The index holds places in the list, so both are cleared together, even when the manifest had
    // nothing planned.
    m_plannedFiles.clear();
    m_plannedIndex.clear();
    m_nextReport = 0;
    m_copiedUnlisted = false;
}

void ManifestRecorder::FolderCreated(const QString& strPath) {
    // A folder listed before the copy made it changes nothing.
    if (m_manifest.addFolder(strPath)) {
        m_changed = true;
    }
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
