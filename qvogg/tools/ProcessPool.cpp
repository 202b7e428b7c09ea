// SPDX-License-Identifier: MIT
#include "ProcessPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DecodeShare.h"
#include "FileConversion.h"
#include "WriteAll.h"

namespace {

// A message from a worker: one kind byte, the text's length as four bytes
// (little-endian), the text. File names may hold any byte, a line break too.
constexpr char kStage = 's';
constexpr char kWritten = 'w';
constexpr char kProblem = 'p';
// The decoded size of the stream and the worker's resident bytes, in decimal.
constexpr char kDecode = 'd';
// One kind byte plus four length bytes; the text starts at this offset.
constexpr size_t kRecordHead = 5;

// How often the progress line is brought up to date, and after how long a
// file gets one.
constexpr int kProgressTickMs = 250;
constexpr auto kProgressAfter = std::chrono::seconds(1);

// The worker's side of the pipe.
class PipeReport : public FileConversion::Report {
public:
    PipeReport(int fd, bool followed) : m_fd(fd), m_followed(followed) {}

    void stage(const std::string& text) override { send(kStage, text); }
    void written(const std::string& line) override { send(kWritten, line); }
    void problem(const std::string& line) override { send(kProblem, line); }
    bool followsDecoding() const override { return m_followed; }
    // Runs in the worker just before decoding, so getpid() names the worker and the resident size
    // is the baseline that showProgress later compares with.
    void decodeStarts(int64_t pcmBytes) override {
        send(kDecode,
             std::to_string(pcmBytes) + " " + std::to_string(DecodeShare::residentBytes(getpid())));
    }

private:
    void send(char kind, const std::string& text) {
        std::string record(kRecordHead, '\0');
        record[0] = kind;
        const uint32_t length = static_cast<uint32_t>(text.size());
        // Least significant byte first, as receive expects: a length of 300 becomes 2C 01 00 00 in
        // hexadecimal.
        for (int i = 0; i < 4; ++i) {
            record[1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        }
        record += text;
        // A parent that is gone has no one left to tell.
        (void)writeAll(m_fd, record.data(), record.size());
    }

    int m_fd;
    bool m_followed;
};

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A worker count below 1 becomes 1; with 0, run would never start a job and its loop would never
// end.
ProcessPool::ProcessPool(const std::vector<ConvertJob>& jobs, int workers, bool quiet)
    : m_jobs(jobs),
      m_workers(workers < 1 ? 1 : static_cast<size_t>(workers)),
      m_quiet(quiet),
      m_progress(!quiet) {}

// Keeps up to m_workers processes busy, collects their records as they arrive and refills free
// places on the next round. A failed job does not stop the others; it only makes the final result
// false.
bool ProcessPool::run() {
    size_t next = 0;
    while (next < m_jobs.size() || !m_running.empty()) {
        while (next < m_jobs.size() && m_running.size() < m_workers) {
            // A job that could not start counts as finished, so the progress count still reaches
            // the total.
            if (!start(next)) {
                ++m_finished;
                m_allWritten = false;
            }
            ++next;
        }
        // Reached only when the remaining starts all failed; there is nothing to poll, and the
        // outer condition then ends the loop.
        if (m_running.empty()) {
            continue;
        }
        // Built in the order of m_running, so index i means the same worker in both vectors during
        // the pass below.
        std::vector<pollfd> waiting;
        for (const Worker& worker : m_running) {
            waiting.push_back({worker.pipe, POLLIN, 0});
        }
        // The timeout exists only to refresh the progress line; without one, the call sleeps until
        // a worker writes or closes its pipe.
        const int ready =
            poll(waiting.data(), waiting.size(), m_progress.enabled() ? kProgressTickMs : -1);
        // An interrupted poll falls through: revents is still 0 everywhere, so no pipe is read in
        // that round.
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "qvogg-convert: poll: %s\n", std::strerror(errno));
            return false;
        }
        // Back to front, so that a finished worker can be taken out.
        for (size_t i = waiting.size(); i-- > 0;) {
            // Any event counts, not just POLLIN, because a worker's exit may show up as a hang-up
            // alone; receive then meets the end of the pipe.
            if (waiting[i].revents != 0 && !receive(m_running[i])) {
                if (!finish(m_running[i])) {
                    m_allWritten = false;
                }
                m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
                ++m_finished;
            }
        }
        showProgress();
    }
    m_progress.clear();
    return m_allWritten;
}

bool ProcessPool::start(size_t job) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        // No worker exists yet, so an empty one is passed; print looks up the worker's job only
        // for kWritten.
        print({}, kProblem,
              "cannot convert " + m_jobs[job].name + ": pipe: " + std::strerror(errno));
        return false;
    }
    // Nothing buffered may be written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        // Saved first, since the two close calls may overwrite errno.
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        print({}, kProblem,
              "cannot convert " + m_jobs[job].name + ": fork: " + std::strerror(error));
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        PipeReport report(ends[1], m_progress.enabled());
        const bool written = FileConversion(m_jobs[job], report).run();
        close(ends[1]);
        // The parent's exit handlers and buffers are not the worker's.
        _exit(written ? 0 : 1);
    }
    // The parent must drop its copy of the write end, or the pipe would never report its end when
    // the worker exits. Doing so before the next fork also keeps later workers from inheriting it.
    close(ends[1]);
    Worker worker;
    worker.job = job;
    worker.pid = pid;
    worker.pipe = ends[0];
    worker.started = std::chrono::steady_clock::now();
    m_running.push_back(std::move(worker));
    return true;
}

// Does one read and handles each record completed by it. False means the pipe has ended or failed
// and the worker is ready for finish.
bool ProcessPool::receive(Worker& worker) {
    char buffer[4096];
    const ssize_t got = read(worker.pipe, buffer, sizeof buffer);
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (got == 0) {
        return false;
    }
    worker.received.append(buffer, static_cast<size_t>(got));
    while (worker.received.size() >= kRecordHead) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) {
            // The step through unsigned char stops bytes of 0x80 and above from being
            // sign-extended: 200 must add 0xC8, not 0xFFFFFFC8.
            length |= static_cast<uint32_t>(static_cast<unsigned char>(worker.received[1 + i]))
                      << (8 * i);
        }
        // A read may stop in the middle of a record; the part stays in received until later reads
        // complete it.
        if (worker.received.size() < kRecordHead + length) {
            break;
        }
        const char kind = worker.received[0];
        const std::string text = worker.received.substr(kRecordHead, length);
        worker.received.erase(0, kRecordHead + length);
        if (kind == kStage) {
            worker.stage = text;
        } else if (kind == kDecode) {
            char* rest = nullptr;
            // For a text such as "1764000 5242880", the first call stops at the space and leaves
            // rest there; the second skips the space and reads the other number.
            worker.pcmBytes = std::strtoll(text.c_str(), &rest, 10);
            worker.residentAtStart = std::strtoll(rest, nullptr, 10);
            // Remembers which stage the decoding belongs to, so that showProgress drops the
            // percentage once the stage changes.
            worker.decodeStage = worker.stage;
        } else {
            print(worker, kind, text);
        }
    }
    return true;
}

// Called once receive has returned false. It waits for the process to exit, which also keeps it
// from remaining as a zombie.
bool ProcessPool::finish(Worker& worker) {
    close(worker.pipe);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        print(worker, kProblem,
              "converting " + m_jobs[worker.job].name + " ended by signal " +
                  std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
        return false;
    }
    // The worker exits with 0 only if its conversion's run() returned true.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ProcessPool::print(const Worker& worker, char kind, const std::string& text) {
    if (kind == kWritten && m_quiet) {
        return;
    }
    // Takes the progress line away first, so that the message does not land in the middle of it.
    m_progress.clear();
    // What was written goes to standard output, unless standard output is
    // where the WAV file itself goes.
    const bool toOutput = kind == kWritten && m_jobs[worker.job].target != "-";
    if (toOutput) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "%s%s\n", kind == kWritten ? "" : "qvogg-convert: ", text.c_str());
        std::fflush(stderr);
    }
}

void ProcessPool::showProgress() {
    if (!m_progress.enabled()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    std::string line;
    for (Worker& worker : m_running) {
        const auto elapsed = now - worker.started;
        if (elapsed < kProgressAfter) {
            continue;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        std::string doing = worker.stage;
        if (!worker.decodeStage.empty() && worker.stage == worker.decodeStage) {
            // The maximum keeps the shown figure from going backwards when the worker's resident
            // size shrinks; a negative value is not shown.
            worker.percent = std::max(worker.percent,
                                      DecodeShare::percent(worker.pcmBytes, worker.residentAtStart,
                                                           DecodeShare::residentBytes(worker.pid)));
            doing += worker.percent >= 0 ? " " + std::to_string(worker.percent) + "%" : "";
        }
        line += (line.empty() ? "" : ", ") + baseName(m_jobs[worker.job].name) + ": " + doing +
                " (" + std::to_string(seconds) + " s)";
    }
    // No running file has passed kProgressAfter yet, so a line left from earlier files is removed.
    if (line.empty()) {
        m_progress.clear();
        return;
    }
    // The count of finished jobs is only useful with several; for example, "[3/10 done] " goes
    // before the files in progress.
    if (m_jobs.size() > 1) {
        line = "[" + std::to_string(m_finished) + "/" + std::to_string(m_jobs.size()) + " done] " +
               line;
    }
    m_progress.show(line);
}
