// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ConvertPlan.h"
#include "ProgressLine.h"

// Runs the jobs of a plan, up to a number at once, each in a worker process
// of its own: the library's staged export keeps one image per process, so
// separate processes are what lets --both jobs run side by side. A worker
// sends its messages through a pipe; this process prints them whole, one line
// at a time, in the order they arrive, and keeps the progress line (a file
// that has taken a second or more, with the share decoded, and the files
// done) on a terminal.
class ProcessPool {
public:
    ProcessPool(const std::vector<ConvertJob>& jobs, int workers, bool quiet);

    // Runs every job; true when all of them wrote every copy.
    bool run();

private:
    struct Worker {
        size_t job = 0;
        pid_t pid = -1;
        int pipe = -1;
        std::string received;
        std::string stage;
        std::chrono::steady_clock::time_point started;
        // While the worker is at decodeStage, the library is decoding
        // pcmBytes, from residentAtStart bytes of resident memory (DecodeShare).
        std::string decodeStage;
        int64_t pcmBytes = 0;
        int64_t residentAtStart = -1;
        // The share shown last: it never goes back when the library, done
        // decoding, releases memory.
        int percent = -1;
    };

    bool start(size_t job);
    // Reads what is waiting from the worker; false at its end.
    bool receive(Worker& worker);
    bool finish(Worker& worker);
    void print(const Worker& worker, char kind, const std::string& text);
    void showProgress();

    const std::vector<ConvertJob>& m_jobs;
    size_t m_workers;
    bool m_quiet;
    ProgressLine m_progress;
    std::vector<Worker> m_running;
    size_t m_finished = 0;
    bool m_allWritten = true;
};
