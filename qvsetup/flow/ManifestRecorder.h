// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "InstallManifest.h"

class clsFso;
struct FileStamp;

// The install manifest of one run, kept while the run writes: loaded from
// the kept folder (or started) at the start, told of every file, folder
// and shortcut the run makes, and written back to the kept folder when it
// changed. Every method raises HostError when the host fails.
class ManifestRecorder {
public:
    // Longest time between two writes of the manifest while the tree is
    // copied: what a killed copy leaves unlisted.
    static constexpr qint64 kManifestPauseMs = 1000;

    // fso outlives the object. keptFolder is the Windows path of the folder
    // that holds the manifest, recordFile that of the install record.
    // Loads the manifest there, or else the one an earlier version of the
    // installer kept in legacyFolder (the record's folder), which goes once
    // the manifest is written in keptFolder; without one, or with one that
    // cannot be read, starts an empty one, marked incomplete when it cannot
    // be read or when the install record exists (an installation made before
    // manifests were kept: this run's files are listed, the earlier ones
    // are not known).
    ManifestRecorder(const clsFso& fso, QString keptFolder, const QString& recordFile,
                     QString legacyFolder = QString());

    // The manifest's Windows path in a folder.
    static QString fileIn(const QString& recordFolder);
    QString file() const { return fileIn(m_recordFolder); }
    const InstallManifest& manifest() const { return m_manifest; }

    // Writes the manifest when it changed; at most once a kManifestPauseMs
    // when not forced. A forced write lists the files copied as planned
    // first (FileCopied).
    void save(bool force = true);

    // Lists a file that the install has just written, with its stamp now;
    // nothing when the file is not there.
    void noteWritten(const QString& strPath);
    // The same, and writes the manifest when the pause is over.
    void FileWritten(const QString& strPath);
    // Lists a copied file with the stamp the copy left it with, and writes
    // the manifest when the pause is over. A file copied with the stamp it
    // was planned with (addPlanned) is listed by its planned line already: it
    // is listed as written at the next forced save, and the manifest is not
    // written again for it meanwhile.
    void FileCopied(const QString& strPath, const FileStamp& stamp);
    // Lists a file that the install is about to write, with the stamp it
    // will have, before it is written (and the manifest is saved).
    void addPlanned(const QString& strPath, const FileStamp& stamp);
    // The same for many files, best in the order of their paths.
    void addPlanned(const std::vector<std::pair<QString, FileStamp>>& files);
    // Once what was planned is done: each planned file that is there with
    // its planned stamp is listed as written (a file an earlier, killed run
    // wrote and this one passed over among them), and the plan goes.
    void settlePlanned();
    // Lists a folder that the install made.
    void FolderCreated(const QString& strPath);
    // Lists a folder that a run installed into.
    void addInstallFolder(const QString& strPath);
    // Lists a shortcut with what the Linux desktop was given for it.
    void addShortcut(const QString& strPath, const QStringList& exports);
    // Takes a shortcut off the list, when it is listed.
    void removeShortcut(const QString& strPath);

private:
    // Lists the files copied as planned that are not listed yet.
    void listCopied();

    const clsFso& m_fso;
    QString m_recordFolder;
    QString m_legacyFile;  // a manifest to remove once this one is written, or ""
    InstallManifest m_manifest;
    bool m_changed = false;
    QElapsedTimer m_saved;
    // This run's planned files in the order planned, for the copy's reports.
    struct PlannedFile {
        QString path;
        InstallManifest::Stamp stamp;
        enum class State { planned, copied, listed } state = State::planned;
    };
    // The planned file a report names: looked for where the report after
    // the last one is (the copy tells of its files in the order planned),
    // else in an index made for such reports.
    PlannedFile* plannedFile(const QString& strPath);
    std::vector<PlannedFile> m_plannedFiles;
    size_t m_nextReport = 0;
    QHash<QString, size_t> m_plannedIndex;  // path -> place; empty until needed
    bool m_copiedUnlisted = false;          // a file copied as planned is not listed yet
};
