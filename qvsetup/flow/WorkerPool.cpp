// SPDX-License-Identifier: MIT
#include "WorkerPool.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <system_error>

WorkerPool::WorkerPool(int workers) {
    const int count = std::max(1, workers);
    m_threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The process is at its limit of threads: the pool works with
            // the ones it has. Without any it cannot work, and says so;
            // leaving started ones unjoined would end the program.
            if (m_threads.empty()) {
                throw;
            }
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        m_queue.clear();
    }
    m_jobReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

namespace {

// Jobs queued before the adding thread wakes a worker when all of them
// sleep. A wake-up is a system call on the adding thread, which adds one job
// at a time: the workers wake each other while jobs are left (work()), and
// the adding thread wakes one for a few jobs, or as soon as it waits itself.
constexpr size_t kJobsPerWake = 8;

}  // namespace

size_t WorkerPool::add(Job job) {
    size_t ticket;
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ticket = m_slots.size();
        m_slots.emplace_back();
        m_queue.push_back(std::move(job));
        wake = m_sleeping == workers() && m_queue.size() >= kJobsPerWake;
    }
    if (wake) {
        m_jobReady.notify_one();
    }
    return ticket;
}

void WorkerPool::wait(size_t ticket, std::chrono::nanoseconds interval,
                      const std::function<void()>& tick) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ticket >= m_slots.size()) {
        throw std::logic_error("WorkerPool: no job of that ticket");
    }
    m_awaited = ticket;
    while (m_slots[ticket].state != State::done) {
        if (m_sleeping == workers() && !m_queue.empty()) {
            m_jobReady.notify_one();  // jobs that add() left for later
        }
        if (m_failed && ticket >= m_started) {
            // An earlier failure stopped the queue before this job started;
            // the adding thread meets that failure first when it waits in
            // order.
            m_awaited = SIZE_MAX;
            throw std::logic_error("WorkerPool: the job was not started after a failure");
        }
        if (m_jobDone.wait_for(lock, interval) == std::cv_status::timeout && tick) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    m_awaited = SIZE_MAX;
    if (m_slots[ticket].error) {
        std::rethrow_exception(m_slots[ticket].error);
    }
}

bool WorkerPool::doneWell(size_t ticket) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sleeping == workers() && !m_queue.empty()) {
        m_jobReady.notify_one();  // jobs that add() left for later
    }
    return ticket < m_slots.size() && m_slots[ticket].state == State::done &&
           !m_slots[ticket].error;
}

void WorkerPool::hold() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = true;
    m_draining = true;
    m_jobDone.wait(lock, [this] { return m_running == 0; });
    m_draining = false;
}

void WorkerPool::resume() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_jobReady.notify_all();
}

bool WorkerPool::held() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

void WorkerPool::work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        ++m_sleeping;
        m_jobReady.wait(lock,
                        [this] { return m_ending || (!m_held && !m_failed && !m_queue.empty()); });
        --m_sleeping;
        if (m_ending) {
            return;
        }
        const size_t ticket = m_started++;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_slots[ticket].state = State::running;
        ++m_running;
        const bool more = !m_queue.empty() && m_sleeping > 0;
        lock.unlock();
        if (more) {
            m_jobReady.notify_one();  // another worker for the jobs left
        }
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr;
        lock.lock();
        --m_running;
        m_slots[ticket].state = State::done;
        m_slots[ticket].error = error;
        if (error) {
            m_failed = true;
        }
        // Only the job waited for, or the last running one for hold(), is
        // worth waking the waiting thread for.
        if (ticket == m_awaited || (m_draining && m_running == 0)) {
            m_jobDone.notify_all();
        }
    }
}
