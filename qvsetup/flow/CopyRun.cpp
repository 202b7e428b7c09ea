// SPDX-License-Identifier: MIT
#include "CopyRun.h"

#include <exception>

#include "CopyPlan.h"
#include "clsFso.h"

namespace {

// How many steps of the walk are decided, and may be copying, ahead of the
// file being reported: none for one worker, which copies on the flow's own
// thread exactly in the walk's order; for more, enough that neither a large
// file nor a pause of the flow (a repaint) leaves the workers idle.
size_t stepsAhead(int workers) { return workers > 1 ? static_cast<size_t>(32 * workers) : 0; }

}  // namespace

CopyRun::CopyRun(CopyPlan& plan, TreeWalks::Events& events, int workers,
                 std::atomic<CopyRun*>& reachableFrom)
    : m_plan(plan),
      m_events(events),
      m_ahead(stepsAhead(workers)),
      m_outcomes(plan.size()),
      m_reachableFrom(reachableFrom) {
    if (workers > 1) {
        m_pool.emplace(workers);
    }
    m_reachableFrom = this;
}

CopyRun::~CopyRun() { m_reachableFrom = nullptr; }

void CopyRun::hold() {
    if (m_pool) {
        m_pool->hold();
        reportFinished();
    }
}

void CopyRun::resume() {
    if (m_pool) {
        m_pool->resume();
    }
}

void CopyRun::report(size_t at) {
    Outcome& outcome = m_outcomes[at];
    if (outcome.written != 0 && !outcome.reported) {
        outcome.reported = true;
        m_events.FileCopied(m_plan[at].copy->destinationWindows, outcome.stamp);
        m_plan.release(at);
    }
}

void CopyRun::reportFinished() {
    for (size_t at = 0; at < m_outcomes.size(); ++at) {
        const std::optional<size_t> ticket = m_outcomes[at].ticket;
        if (ticket && m_pool->doneWell(*ticket)) {
            report(at);
        }
    }
}

void CopyRun::start(size_t at) {
    const HostFiles::Copy& copy = *m_plan[at].copy;
    Outcome& outcome = m_outcomes[at];
    try {
        if (!m_pool) {
            m_events.WaitingForFile();
            outcome.written = clsFso::RunCopyFile(copy, &outcome.stamp, &m_folders) ? 1 : 0;
            report(at);
            return;
        }
        char* done = &outcome.written;
        FileStamp* stamp = &outcome.stamp;
        outcome.ticket =
            m_pool->add([copy, done, stamp] { *done = clsFso::RunCopyFile(copy, stamp) ? 1 : 0; });
    } catch (...) {
        m_plan.fail(at, std::current_exception());
    }
}

void CopyRun::decideUpTo(size_t at) {
    while (m_plan.decided() <= at + m_ahead && m_plan.decideNext()) {
        const size_t decided = m_plan.decided() - 1;
        const CopyPlan::Step& step = m_plan[decided];
        if (step.kind == CopyPlan::Step::Kind::file && step.copy && !step.error) {
            start(decided);
        }
    }
}

void CopyRun::previousDone() {
    if (m_previous) {
        const size_t at = *m_previous;
        m_previous.reset();
        if (const std::optional<size_t> ticket = m_outcomes[at].ticket) {
            m_pool->wait(*ticket, TreeWalks::kWaitTick, [this] { m_events.WaitingForFile(); });
            report(at);
        }
    }
}

void CopyRun::run() {
    try {
        for (size_t at = 0; at < m_plan.size(); ++at) {
            const bool file = m_plan[at].kind == CopyPlan::Step::Kind::file;
            if (file) {
                previousDone();
                m_events.ProgressFile();
            }
            decideUpTo(at);
            if (m_plan[at].error) {
                previousDone();
                std::rethrow_exception(m_plan[at].error);
            }
            if (file) {
                m_previous = at;
            }
        }
        previousDone();
    } catch (...) {
        // The files being copied are finished, and every file done ahead of
        // the failure is told of as written.
        if (m_pool) {
            m_pool->hold();
            reportFinished();
        }
        throw;
    }
}
