#include "TreeWalks.h"

#include "MusicNames.h"
#include "clsFso.h"

using MusicNames::isMusicSource;
using MusicNames::MusicPaths;
using MusicNames::musicPaths;

TreeWalks::TreeWalks(const clsFso& fso, Events& events) : m_fso(fso), m_events(events) {}

int32_t TreeWalks::CountFileEx(const QString& strFolder) const {
    if (!m_fso.FolderExists(strFolder)) {
        return 0;
    }
    int32_t count = static_cast<int32_t>(m_fso.GetFolderFiles(strFolder).size());
    for (const QString& subFolder : m_fso.GetFolderSubFolders(strFolder)) {
        count += CountFileEx(subFolder);
    }
    return count;
}

bool TreeWalks::CopyFileEx(const QString& strPathSrc, const QString& strPathDest,
                           bool blnOverWrite) const {
    const QString source = clsFso::AddPath(QString(), strPathSrc);
    const QString destination = clsFso::AddPath(QString(), strPathDest);
    if (source == destination || !m_fso.FolderExists(source)) {
        return true;
    }
    // Listed paths begin with the folder as passed, so the part below it is
    // cut off by length.
    const qsizetype cut = source.size();
    for (const QString& file : m_fso.GetFolderFiles(source)) {
        const QString target = destination + file.mid(cut);
        m_events.ProgressFile();
        if (m_fso.CopyFile(file, target, blnOverWrite)) {
            m_events.FileWritten(target);
        }
    }
    for (const QString& subFolder : m_fso.GetFolderSubFolders(source)) {
        const QString target = destination + subFolder.mid(cut);
        if (!m_fso.FolderExists(target)) {
            m_fso.CreateFolder(target);
            m_events.FolderCreated(target);
        }
        CopyFileEx(subFolder, target, blnOverWrite);
    }
    return true;
}

int32_t TreeWalks::CountOggFileEx(const QString& strFolder) const {
    if (!m_fso.FolderExists(strFolder)) {
        return 0;
    }
    int32_t count = 0;
    for (const QString& file : m_fso.GetFolderFiles(strFolder)) {
        if (!isMusicSource(file)) {
            continue;
        }
        const MusicPaths paths = musicPaths(file);
        if (!m_fso.FileExists(paths.full)) {
            ++count;
        } else if (!m_fso.FileExists(paths.reduced) && !m_fso.FileExists(paths.midi)) {
            ++count;
        }
    }
    return count;
}

bool TreeWalks::ConvertOggFileEx(const QString& strFolder) const {
    if (!m_fso.FolderExists(strFolder)) {
        return true;
    }
    for (const QString& file : m_fso.GetFolderFiles(strFolder)) {
        if (!isMusicSource(file)) {
            continue;
        }
        // Tested afresh for every source: an earlier source may have written
        // a copy that this one would make.
        const MusicPaths paths = musicPaths(file);
        const QString reduced = m_fso.FileExists(paths.reduced) || m_fso.FileExists(paths.midi)
                                    ? QString()
                                    : paths.reduced;
        const QString full = m_fso.FileExists(paths.full) ? QString() : paths.full;
        if (!full.isEmpty() || !reduced.isEmpty()) {
            m_events.ConvertMusicFile(file, full, reduced);
        }
    }
    return true;
}
