// SPDX-License-Identifier: MIT
#include "CopyPlan.h"

#include <algorithm>

#include "clsFso.h"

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
            numbers.insert(relative.toString(), step.folder);
        } else {
            step.folder = in;
            step.entry = &entry;
        }
        m_steps.push_back(std::move(step));
    }
    m_destinations.resize(folders);
    m_claimed.resize(folders);
    m_files.resize(folders);
    for (const Step& step : m_steps) {
        if (step.kind == Step::Kind::file) {
            ++m_files[step.folder];
        }
    }
    try {
        m_destinations[0] = m_fso.MapFolder(destination);
        m_destinations[0]->expectMade(m_files[0]);
        m_claimed[0].reserve(m_files[0]);
    } catch (...) {
        if (!m_steps.empty()) {
            m_steps.front().error = std::current_exception();
        }
    }
}

bool CopyPlan::decideNext(const std::function<void(size_t earlier)>& finishEarlier) {
    if (m_stopped || m_decided >= m_steps.size()) {
        return false;
    }
    decide(m_steps[m_decided++], finishEarlier);
    return true;
}

void CopyPlan::fail(size_t at, std::exception_ptr error) {
    m_steps[at].error = std::move(error);
    m_stopped = true;
}

void CopyPlan::decide(Step& step, const std::function<void(size_t earlier)>& finishEarlier) {
    try {
        if (step.error) {
            m_stopped = true;
            return;
        }
        if (step.kind == Step::Kind::folder) {
            bool created = false;
            HostFolder& parent = *m_destinations[step.parent];
            m_destinations[step.folder] = m_fso.OpenSubFolder(parent, step.name, &created);
            m_destinations[step.folder]->expectMade(m_files[step.folder]);
            m_claimed[step.folder].reserve(m_files[step.folder]);
            if (created) {
                m_events.FolderCreated(parent.windowsPathOf(step.name));
            }
            return;
        }
        HostFolder& target = *m_destinations[step.folder];
        QHash<QString, size_t>& claimed = m_claimed[step.folder];
        const HostFolder::Entry found = target.find(step.name);
        // A name that an earlier file of this copy took is in the folder's
        // index since: only a name found there can be one.
        if (found.exists) {
            const auto earlier = claimed.constFind(found.hostName);
            if (earlier != claimed.constEnd()) {
                finishEarlier(*earlier);
            }
        }
        step.copy = m_fso.PlanCopyFile(*step.entry, target, step.name, m_overWrite, &found);
        if (step.copy) {
            claimed.insert(found.hostName, static_cast<size_t>(&step - m_steps.data()));
        }
    } catch (...) {
        step.error = std::current_exception();
        m_stopped = true;
    }
}
