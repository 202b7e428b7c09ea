// SPDX-License-Identifier: MIT
#include "CopyPlan.h"

#include <QHash>
#include <algorithm>

#include "clsFso.h"

// Turns a walked source tree into a list of steps and decides them one by one in the tree's order.
// The constructor numbers the folders, 0 for the destination itself, and each step names its
// folder by that number; decideNext opens the folders as it reaches them and plans the files into
// them. A folder must therefore come before its contents in the tree. The first error is kept in
// its step and stops the plan. File steps point into the tree's entries, so the tree has to
// outlive the plan.
CopyPlan::CopyPlan(const clsFso& fso, TreeWalks::Events& events, const SourceTree& tree,
                   const QString& destination, bool blnOverWrite)
    : m_fso(fso), m_events(events), m_overWrite(blnOverWrite) {
    m_steps.reserve(tree.entries.size());
    QHash<QString, size_t> numbers;  // relative folder path -> number
    numbers.insert(QString(), 0);
    size_t folders = 1;
    const qsizetype cut = tree.folder.size();
    // The folder of the entry before, and its number: a folder's files come
    // one after another, and the folder is looked up only when it changes.
    std::optional<QStringView> lastFolder;
    size_t in = 0;
    for (const HostTree::Entry& entry : tree.entries) {
        const QStringView relative = QStringView(entry.path).mid(cut);
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('\\'));
        // "sub\a.txt" gives folder "sub" and name "a.txt". Without a backslash the position is -1:
        // the folder becomes empty, which is number 0, and the name is the whole text.
        const QStringView folder = relative.left(std::max<qsizetype>(slash, 0));
        if (!lastFolder || *lastFolder != folder) {
            in = numbers.value(folder.toString(), 0);
            lastFolder = folder;
        }
        Step step;
        step.name = relative.mid(slash + 1).toString();
        if (entry.isFolder) {
            step.kind = Step::Kind::folder;
            step.parent = in;
            step.folder = folders++;
            // Entered at once, so that the entries after it find their folder's number.
            numbers.insert(relative.toString(), step.folder);
        } else {
            step.folder = in;
            step.entry = &entry;
        }
        m_steps.push_back(std::move(step));
    }
    m_destinations.resize(folders);
    // A failure does not leave the constructor: the first step carries it, and it comes out when
    // that step is decided.
    try {
        m_destinations[0] = m_fso.MapFolder(destination);
    } catch (...) {
        if (!m_steps.empty()) {
            m_steps.front().error = std::current_exception();
        }
    }
}

// True means that a step was decided, not that it succeeded: a failed one returns true as well and
// holds its error. False means that none is left or the plan has stopped.
bool CopyPlan::decideNext() {
    if (m_stopped || m_decided >= m_steps.size()) {
        return false;
    }
    decide(m_steps[m_decided++]);
    return true;
}

// Marks a given step as failed from outside decide; steps decided earlier stay as they are, and no
// more are decided.
void CopyPlan::fail(size_t at, std::exception_ptr error) {
    m_steps[at].error = std::move(error);
    m_stopped = true;
}

void CopyPlan::decide(Step& step) {
    try {
        // The step may carry the error of the destination folder, which is then not open and must
        // not be used below.
        if (step.error) {
            m_stopped = true;
            return;
        }
        if (step.kind == Step::Kind::folder) {
            bool created = false;
            // Open by now: the parent's step came earlier, and had it failed, the plan would have
            // stopped there.
            HostFolder& parent = *m_destinations[step.parent];
            m_destinations[step.folder] = m_fso.OpenSubFolder(parent, step.name, &created);
            if (created) {
                m_events.FolderCreated(parent.windowsPathOf(step.name));
            }
            return;
        }
        step.copy =
            m_fso.PlanCopyFile(*step.entry, *m_destinations[step.folder], step.name, m_overWrite);
    } catch (...) {
        step.error = std::current_exception();
        m_stopped = true;
    }
}
