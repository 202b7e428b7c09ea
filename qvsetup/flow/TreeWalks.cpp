// SPDX-License-Identifier: MIT
#include "TreeWalks.h"

#include <QHash>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "HostProgram.h"
#include "MusicNames.h"
#include "WorkerPool.h"
#include "clsFso.h"

using MusicNames::isMusicSource;
using MusicNames::MusicPaths;
using MusicNames::musicPaths;

namespace {

// How many steps of the walk are decided, and may be copying, ahead of the
// file being reported: none for one worker, which copies on the flow's own
// thread exactly in the walk's order; for more, enough that neither a large
// file nor a pause of the flow (a repaint) leaves the workers idle.
size_t stepsAhead(int workers) { return workers > 1 ? static_cast<size_t>(32 * workers) : 0; }

// One step of the tree copy, in the walk's order.
struct CopyStep {
    enum class Kind { file, folder };
    Kind kind = Kind::file;
    size_t folder = 0;  // a file's folder, or the folder a folder step opens
    size_t parent = 0;  // the folder a folder step lies in (0: the destination)
    QString name;
    const HostTree::Entry* entry = nullptr;  // a file's source
    QString target;                          // a file's Windows path at the destination
    std::optional<size_t> ticket;            // a file's copy in the pool
    std::exception_ptr error;                // a failure met at this step
};

// Makes the running copy reachable for a CopyHold while it runs.
class PoolInUse {
public:
    PoolInUse(std::atomic<WorkerPool*>& slot, WorkerPool* pool, std::function<void()>& reportSlot,
              std::function<void()> report)
        : m_slot(slot), m_reportSlot(reportSlot) {
        m_slot = pool;
        m_reportSlot = std::move(report);
    }
    ~PoolInUse() {
        m_slot = nullptr;
        m_reportSlot = nullptr;
    }
    PoolInUse(const PoolInUse&) = delete;
    PoolInUse& operator=(const PoolInUse&) = delete;

private:
    std::atomic<WorkerPool*>& m_slot;
    std::function<void()>& m_reportSlot;
};

}  // namespace

// The listed tree as steps, in its order; folders numbered from 1 (0 is the
// destination itself), each file and folder step naming the folder it lies
// in by the part of its path below the listed folder.
std::vector<CopyStep> stepsOf(const SourceTree& tree, size_t& folders) {
    std::vector<CopyStep> steps;
    steps.reserve(tree.entries.size());
    QHash<QString, size_t> numbers;  // relative folder path -> number
    numbers.insert(QString(), 0);
    folders = 1;
    const qsizetype cut = tree.folder.size();
    for (const HostTree::Entry& entry : tree.entries) {
        const QString relative = entry.path.mid(cut);
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('\\'));
        CopyStep step;
        step.name = relative.mid(slash + 1);
        const size_t in = numbers.value(slash < 0 ? QString() : relative.left(slash), 0);
        if (entry.isFolder) {
            step.kind = CopyStep::Kind::folder;
            step.parent = in;
            step.folder = folders++;
            numbers.insert(relative, step.folder);
        } else {
            step.folder = in;
            step.entry = &entry;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

TreeWalks::TreeWalks(const clsFso& fso, Events& events) : m_fso(fso), m_events(events) {}

int TreeWalks::copyWorkers() {
    if (const std::optional<int> forced =
            HostProgram::positiveNumberFromEnvironment("QVSETUP_COPY_WORKERS")) {
        return *forced;
    }
    return std::min(HostProgram::processors(), kMostCopyWorkers);
}

TreeWalks::CopyHold::CopyHold(const TreeWalks* walks)
    : m_pool(walks != nullptr ? walks->m_copying.load() : nullptr),
      m_exceptions(std::uncaught_exceptions()) {
    if (m_pool != nullptr) {
        m_pool->hold();
        walks->m_reportFinished();
    }
}

TreeWalks::CopyHold::~CopyHold() {
    // Left by the end of the program (or a failure): nothing more starts.
    if (m_pool != nullptr && std::uncaught_exceptions() == m_exceptions) {
        m_pool->resume();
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

bool TreeWalks::CopyFileEx(const SourceTree& tree, const QString& strPathDest,
                           bool blnOverWrite) const {
    const QString destination = clsFso::AddPath(QString(), strPathDest);
    // The same folder by another spelling (letter case, a link) would have
    // every file copied onto itself.
    if (tree.folder.isEmpty() || tree.folder == destination ||
        m_fso.SameFolder(tree.folder, destination)) {
        return true;
    }
    size_t folders = 0;
    std::vector<CopyStep> steps = stepsOf(tree, folders);
    std::vector<std::optional<HostFolder>> destinations(folders);
    const int workers = copyWorkers();
    std::optional<WorkerPool> pool;
    if (workers > 1) {
        pool.emplace(workers);
    }
    const auto tick = [this] { m_events.WaitingForFile(); };

    // What each file's copy did (set by its worker, read once it is done),
    // and which of them the manifest has been told of, in the walk's order
    // as they are done; a hold or a failure tells of every file done ahead.
    std::vector<char> written(steps.size(), 0);
    std::vector<FileStamp> stamps(steps.size());
    std::vector<char> reported(steps.size(), 0);
    const auto report = [&](size_t at) {
        if (written[at] != 0 && reported[at] == 0) {
            reported[at] = 1;
            m_events.FileCopied(steps[at].target, stamps[at]);
        }
    };
    const auto reportFinished = [&] {
        for (size_t at = 0; at < steps.size(); ++at) {
            const std::optional<size_t> ticket = steps[at].ticket;
            if (ticket && pool->doneWell(*ticket)) {
                report(at);
            }
        }
    };
    const PoolInUse inUse(m_copying, pool ? &*pool : nullptr, m_reportFinished, reportFinished);

    // A step is decided (and its copy handed to the pool) once the step
    // stepsAhead() places before it has been reached, a file after it is
    // reported; a failure met while deciding is raised when the walk
    // reaches that step.
    size_t decided = 0;
    bool stopped = false;
    QHash<QString, size_t> claimed;  // destination host path -> ticket
    const auto decide = [&](CopyStep& step) {
        try {
            if (step.error) {
                stopped = true;
                return;
            }
            if (step.kind == CopyStep::Kind::folder) {
                bool created = false;
                HostFolder& parent = *destinations[step.parent];
                destinations[step.folder] = m_fso.OpenSubFolder(parent, step.name, &created);
                if (created) {
                    m_events.FolderCreated(parent.windowsPathOf(step.name));
                }
                return;
            }
            HostFolder& target = *destinations[step.folder];
            // A file that an earlier one of this copy also goes to (names
            // equal but for case) is decided once that one is done.
            const auto earlier =
                claimed.constFind(target.hostPathOf(target.find(step.name).hostName));
            if (earlier != claimed.constEnd()) {
                pool->wait(*earlier, kWaitTick, tick);
            }
            const std::optional<HostFiles::Copy> copy =
                m_fso.PlanCopyFile(*step.entry, target, step.name, blnOverWrite);
            if (!copy) {
                return;
            }
            const size_t at = static_cast<size_t>(&step - steps.data());
            step.target = copy->destinationWindows;
            if (!pool) {
                tick();
                written[at] = clsFso::RunCopyFile(*copy, &stamps[at]) ? 1 : 0;
                report(at);
                return;
            }
            char* done = &written[at];
            FileStamp* stamp = &stamps[at];
            step.ticket = pool->add(
                [copy = *copy, done, stamp] { *done = clsFso::RunCopyFile(copy, stamp) ? 1 : 0; });
            claimed.insert(copy->destinationHost, *step.ticket);
        } catch (...) {
            step.error = std::current_exception();
            stopped = true;
        }
    };
    try {
        destinations[0] = m_fso.MapFolder(destination);
    } catch (...) {
        if (!steps.empty()) {
            steps.front().error = std::current_exception();
        }
    }

    std::optional<size_t> previous;  // the last file reported, while its copy runs
    const auto previousDone = [&] {
        if (previous) {
            const size_t at = *previous;
            previous.reset();
            if (steps[at].ticket) {
                pool->wait(*steps[at].ticket, kWaitTick, tick);
                report(at);
            }
        }
    };
    const size_t ahead = stepsAhead(workers);
    try {
        for (size_t at = 0; at < steps.size(); ++at) {
            CopyStep& step = steps[at];
            if (step.kind == CopyStep::Kind::file) {
                previousDone();
                m_events.ProgressFile();
            }
            while (!stopped && decided < steps.size() && decided <= at + ahead) {
                decide(steps[decided++]);
            }
            if (step.error) {
                previousDone();
                std::rethrow_exception(step.error);
            }
            if (step.kind == CopyStep::Kind::file) {
                previous = at;
            }
        }
        previousDone();
    } catch (...) {
        // The files being copied are finished, and every file done ahead of
        // the failure is told of as written.
        if (pool) {
            pool->hold();
            reportFinished();
        }
        throw;
    }
    return true;
}

int32_t TreeWalks::CountFileEx(const QString& strFolder) const {
    return CountFileEx(ListFileEx(strFolder));
}

bool TreeWalks::CopyFileEx(const QString& strPathSrc, const QString& strPathDest,
                           bool blnOverWrite) const {
    return CopyFileEx(ListFileEx(strPathSrc), strPathDest, blnOverWrite);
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
