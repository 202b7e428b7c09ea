// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "HostFiles.h"
#include "HostFolder.h"
#include "HostTree.h"
#include "SourceTree.h"
#include "TreeWalks.h"

class clsFso;

// What each entry of a listed tree does at the destination, one step per
// entry in the walk's order: a folder is opened (made when it is missing), a
// file is copied (with clsFso::PlanCopyFile's overwrite and read-only
// decisions) or skipped. Each step is decided once, on the flow's thread, in
// order; a failure met while deciding is kept with its step, and nothing
// after it is decided. The copies themselves are run by CopyRun.
class CopyPlan {
public:
    struct Step {
        enum class Kind { file, folder };
        Kind kind = Kind::file;
        size_t folder = 0;  // a file's folder, or the folder a folder step opens
        size_t parent = 0;  // the folder a folder step lies in (0: the destination)
        QString name;       // the entry's name in its folder
        const HostTree::Entry* entry = nullptr;  // a file's source
        // A decided file's copy; nothing when the file is skipped, or once
        // its copy is done and told of (release).
        std::optional<HostFiles::Copy> copy;
        std::exception_ptr error;  // a failure met at this step
    };

    // Folders are numbered from 1 (0 is the destination itself), each step
    // naming the folder it lies in by the part of its path below the listed
    // folder. The objects outlive the plan. A destination that cannot be
    // mapped is the failure of the first step.
    CopyPlan(const clsFso& fso, TreeWalks::Events& events, const SourceTree& tree,
             const QString& destination, bool blnOverWrite);

    size_t size() const { return m_steps.size(); }
    const Step& operator[](size_t at) const { return m_steps[at]; }
    // True once a step failed: no further step is decided.
    bool stopped() const { return m_stopped; }

    // Decides the next step (the first one not decided yet); false when
    // every step is decided or the plan stopped. No two files of the tree go
    // to one name (the listing refuses names of one folder that are equal
    // but for case), so each file is decided against what its folder held
    // before the copy, whatever the steps before it are still doing.
    bool decideNext();
    // Number of steps decided so far.
    size_t decided() const { return m_decided; }

    // A failure of the step's copy, met by the run: kept like one met while
    // deciding, and nothing further is decided.
    void fail(size_t at, std::exception_ptr error);
    // The step's copy is done and told of: its paths are freed, and the
    // memory goes to the files after it rather than staying taken for the
    // whole tree. The step keeps its kind and place.
    void release(size_t at) { m_steps[at].copy.reset(); }

private:
    void decide(Step& step);

    const clsFso& m_fso;
    TreeWalks::Events& m_events;
    bool m_overWrite;
    std::vector<Step> m_steps;
    // Each folder's mapping at the destination, by number, once opened.
    std::vector<std::optional<HostFolder>> m_destinations;
    size_t m_decided = 0;
    bool m_stopped = false;
};
