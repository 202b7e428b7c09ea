// SPDX-License-Identifier: MIT
#include "TreeWalks.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "CopyPlan.h"
#include "CopyRun.h"
#include "HostProgram.h"
#include "MusicNames.h"
#include "clsFso.h"

using MusicNames::isMusicSource;
using MusicNames::MusicPaths;
using MusicNames::musicPaths;

TreeWalks::TreeWalks(const clsFso& fso, Events& events) : m_fso(fso), m_events(events) {}

int TreeWalks::copyWorkers() {
    if (const std::optional<int> forced =
            HostProgram::positiveNumberFromEnvironment("QVSETUP_COPY_WORKERS")) {
        return *forced;
    }
    return std::min(HostProgram::processors(), kMostCopyWorkers);
}

TreeWalks::CopyHold::CopyHold(const TreeWalks* walks)
    : m_run(walks != nullptr ? walks->m_copying.load() : nullptr),
      m_exceptions(std::uncaught_exceptions()) {
    if (m_run != nullptr) {
        m_run->hold();
    }
}

TreeWalks::CopyHold::~CopyHold() {
    // Left by the end of the program (or a failure): nothing more starts.
    if (m_run != nullptr && std::uncaught_exceptions() == m_exceptions) {
        m_run->resume();
    }
}

SourceTree TreeWalks::ListFileEx(const QString& strFolder) const {
    SourceTree tree;
    if (!m_fso.FolderExists(strFolder)) {
        return tree;
    }
    tree.folder = clsFso::AddPath(QString(), strFolder);
    tree.entries = m_fso.ListTree(tree.folder, [this] { m_events.ProgressCount(); });
    for (const HostTree::Entry& entry : tree.entries) {
        if (!entry.isFolder) {
            ++tree.files;
        }
    }
    return tree;
}

bool TreeWalks::CopyFileEx(const SourceTree& tree, const QString& strPathDest, bool blnOverWrite) {
    const QString destination = clsFso::AddPath(QString(), strPathDest);
    // The same folder by another spelling (letter case, a link) would have
    // every file copied onto itself.
    if (tree.folder.isEmpty() || tree.folder == destination ||
        m_fso.SameFolder(tree.folder, destination)) {
        return true;
    }
    CopyPlan plan(m_fso, m_events, tree, destination, blnOverWrite);
    CopyRun run(plan, m_events, copyWorkers(), m_copying);
    run.run();
    return true;
}

int32_t TreeWalks::CountFileEx(const QString& strFolder) const {
    return CountFileEx(ListFileEx(strFolder));
}

bool TreeWalks::CopyFileEx(const QString& strPathSrc, const QString& strPathDest,
                           bool blnOverWrite) {
    return CopyFileEx(ListFileEx(strPathSrc), strPathDest, blnOverWrite);
}

namespace {

// The sources of a folder whose copies would carry the name of an earlier
// source's copy (Wav-Field.ogg after Field.OGG): they get no copies, rather
// than take the other tune's for their own.
QStringList clashing(const QStringList& files) {
    QStringList second;
    for (const MusicNames::Clash& clash : MusicNames::clashes(files)) {
        second << clash.second;
    }
    return second;
}

}  // namespace

int32_t TreeWalks::CountOggFileEx(const QString& strFolder) const {
    if (!m_fso.FolderExists(strFolder)) {
        return 0;
    }
    int32_t count = 0;
    for (const QString& file : m_fso.GetFolderFiles(strFolder, MusicNames::kOgg)) {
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
    // Only sources can clash or be converted: the folder's other files are
    // not listed.
    const QStringList files = m_fso.GetFolderFiles(strFolder, MusicNames::kOgg);
    const QStringList clashed = clashing(files);
    for (const QString& file : files) {
        if (!isMusicSource(file)) {
            continue;
        }
        if (clashed.contains(file)) {
            m_events.MusicNotConverted(file);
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
