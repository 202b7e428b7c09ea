// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed number of threads that run jobs in the order they were added, for
// the one thread that adds them and waits for each in turn. A job that
// throws is done with its exception, which wait() raises again; after it no
// further job starts. Jobs touch nothing of the window: only the adding
// thread does.
class WorkerPool {
public:
    using Job = std::function<void()>;

    // Starts the threads; fewer when the process can start no more, and
    // std::system_error when it can start none.
    explicit WorkerPool(int workers);
    // Starts no further job and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int workers() const { return static_cast<int>(m_threads.size()); }

    // Queues a job; returns its ticket, counted from 0 in the order of adding.
    // While every worker sleeps, a job may wait to start until a few more are
    // queued or the adding thread asks after one (wait(), doneWell()).
    size_t add(Job job);

    // Waits until the job of the ticket is done and raises what it threw.
    // While it waits, tick runs on this thread once per interval.
    void wait(size_t ticket, std::chrono::nanoseconds interval, const std::function<void()>& tick);

    // True when the job of the ticket is done and threw nothing.
    bool doneWell(size_t ticket);

    // No queued job starts until resume(); returns once no job is running.
    void hold();
    void resume();
    // True from the moment a hold() begins until the next resume(), also
    // while that hold() still waits for the running jobs.
    bool held();

private:
    enum class State { queued, running, done };
    struct Slot {
        State state = State::queued;
        std::exception_ptr error;
    };

    void work();

    std::mutex m_mutex;
    std::condition_variable m_jobReady;  // a job to start, or the end
    std::condition_variable m_jobDone;   // a job ended
    std::deque<Job> m_queue;             // jobs of tickets m_started onwards
    std::deque<Slot> m_slots;            // one per ticket
    size_t m_started = 0;                // jobs taken by a worker so far
    int m_running = 0;
    int m_sleeping = 0;  // workers waiting for a job
    bool m_held = false;
    size_t m_awaited = SIZE_MAX;  // the ticket wait() is blocked on
    bool m_draining = false;      // hold() is blocked until no job runs
    bool m_failed = false;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};
