// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "FileStamp.h"
#include "HostFiles.h"
#include "TreeWalks.h"
#include "WorkerPool.h"

class CopyPlan;

// One run of a tree copy: decides the plan's steps a little ahead of the
// file being reported, hands each file's copy to the workers (or copies it
// on the flow's thread with one worker) and tells the events, in the walk's
// order, ProgressFile before each file, once every file before it is done,
// and FileCopied as each is done.
//
// While it lives, the run is reachable through the slot it was given (for
// TreeWalks::CopyHold): made on the flow's thread, it registers itself
// there, and leaves it before its workers end.
class CopyRun {
public:
    // The plan, the events and the slot outlive the run. workers: the
    // threads that copy, the flow's own thread being one of them.
    CopyRun(CopyPlan& plan, TreeWalks::Events& events, int workers,
            std::atomic<CopyRun*>& reachableFrom);
    ~CopyRun();
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    // Walks the plan. When a step failed, no further file starts, the ones
    // being copied are finished, every file done ahead is told of, and the
    // failure (a HostError) is raised at that step's turn.
    void run();

    // No further file starts and the files being copied are finished; every
    // file done so far has been told of. Nothing with one worker, which
    // copies only while the flow's thread is in the run.
    void hold();
    // Lets files start again after hold().
    void resume();

private:
    // What a file's copy did: written and stamp are set by its worker and
    // read once it is done; the rest belongs to the flow's thread.
    struct Outcome {
        char written = 0;
        FileStamp stamp;
        bool reported = false;
        std::optional<size_t> ticket;  // its copy in the pool
    };

    // Decides the steps up to stepsAhead() after the one at, starting the
    // copies of the files decided.
    void decideUpTo(size_t at);
    void start(size_t at);
    // Waits for the file reported last, and tells of it.
    void previousDone();
    void report(size_t at);
    void reportFinished();

    CopyPlan& m_plan;
    TreeWalks::Events& m_events;
    const size_t m_ahead;
    std::vector<Outcome> m_outcomes;  // one per step of the plan
    // Declared after what its jobs write: its end waits for them first.
    std::optional<WorkerPool> m_pool;
    std::optional<size_t> m_previous;  // the last file reported, while its copy runs
    // With one worker: the folders of the file copied last, kept open.
    HostFiles::KeptFolders m_folders;
    std::atomic<CopyRun*>& m_reachableFrom;
};
