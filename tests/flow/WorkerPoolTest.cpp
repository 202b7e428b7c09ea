// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "WorkerPool.h"

namespace {

using namespace std::chrono_literals;

// Checks a pool of worker threads that hands out a ticket for each job, counting from 0 in the
// order of add(). wait() blocks until the job of a ticket has ended and raises the exception that
// job threw, while hold() lets running jobs end and keeps queued ones back until resume(). The
// jobs share atomic counters with the test, which compares them after waiting. Short sleeps give a
// wrongly started job time to show itself.
TEST(WorkerPool, JobsRunOnceEachAndWaitsFollowTheirTickets) {
    for (const int workers : {1, 2, 7, 15}) {
        SCOPED_TRACE(workers);
        WorkerPool pool(workers);
        EXPECT_EQ(pool.workers(), workers);
        // Sized once, since atomics cannot be moved by a growing vector. It is destroyed before
        // the pool, so each ticket must be waited for within the scope.
        std::vector<std::atomic<int>> runs(200);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(pool.add([&runs, i] { ++runs[i]; }), i);
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            pool.wait(i, 1ms, nullptr);
            EXPECT_EQ(runs[i].load(), 1);
        }
    }
}

TEST(WorkerPool, AFailureIsRaisedAtItsTicketAndNoLaterJobStarts) {
    for (const int workers : {1, 3, 15}) {
        SCOPED_TRACE(workers);
        std::atomic<int> started{0};
        WorkerPool pool(workers);
        // With more than one worker, job 0 still runs when job 1 fails.
        std::atomic<bool> release{workers == 1};
        // With one worker, job 0 has to end before job 1 can start, so it must not spin there.
        // With more, it stays busy until release is set.
        pool.add([&] {
            ++started;
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
        });
        pool.add([&] {
            ++started;
            throw std::runtime_error("job 1");
        });
        try {
            // Job 0 may still be spinning here, so the failure has to arrive without waiting for
            // earlier tickets.
            pool.wait(1, 1ms, nullptr);
            ADD_FAILURE() << "no failure raised";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "job 1");
        }
        // Jobs added after the failure still go in without an exception, but none may run.
        for (int i = 0; i < 20; ++i) {
            pool.add([&] { ++started; });
        }
        release = true;
        // Ticket 0 comes before the failed one, so waiting for it returns normally.
        pool.wait(0, 1ms, nullptr);
        std::this_thread::sleep_for(5ms);
        // The two are job 0 and job 1; any of the 20 later jobs would raise the count.
        EXPECT_EQ(started.load(), 2);
    }
}

TEST(WorkerPool, HoldWaitsForTheRunningJobsAndStartsNoOther) {
    for (const int workers : {2, 4}) {
        SCOPED_TRACE(workers);
        WorkerPool pool(workers);
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        size_t last = 0;
        for (int i = 0; i < 50; ++i) {
            last = pool.add([&] {
                ++started;
                ++running;
                std::this_thread::sleep_for(2ms);
                --running;
            });
        }
        // Makes sure that jobs have begun before the hold, with most of the 50 still to come.
        while (started < workers) {
            std::this_thread::sleep_for(1ms);
        }
        pool.hold();
        EXPECT_EQ(running.load(), 0);
        const int held = started.load();
        // Ten times the length of a job, enough for a worker that ignored the hold to start
        // another.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(started.load(), held);
        pool.resume();
        pool.wait(last, 1ms, nullptr);
        // Takes the end of the last ticket to mean that all earlier jobs have begun.
        EXPECT_EQ(started.load(), 50);
    }
}

// Every worker busy with a job that ends only when the test lets it: hold()
// returns once the last of them has ended, not before.
TEST(WorkerPool, HoldReturnsOnlyOnceEveryRunningJobHasEnded) {
    for (const int workers : {2, 4}) {
        SCOPED_TRACE(workers);
        WorkerPool pool(workers);
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        std::atomic<int> released{0};  // jobs 0 to released - 1 may end
        size_t last = 0;
        // Three jobs more than workers: with 2 workers, jobs 0 and 1 run and jobs 2 to 4 stay
        // queued.
        for (int i = 0; i < workers + 3; ++i) {
            last = pool.add([&, i] {
                ++started;
                ++running;
                while (released.load() <= i) {
                    std::this_thread::sleep_for(1ms);
                }
                --running;
            });
        }
        // Asking after a job wakes the workers for the few jobs that add()
        // leaves queued while every worker sleeps.
        while (started < workers) {
            (void)pool.doneWell(0);
            std::this_thread::sleep_for(1ms);
        }
        std::atomic<bool> held{false};
        std::atomic<int> runningWhenHeld{-1};
        // hold() blocks until the jobs end, and this thread is the one that releases them, so the
        // hold needs a thread of its own.
        std::thread holder([&] {
            pool.hold();
            runningWhenHeld = running.load();
            held = true;
        });
        // A job released before the hold has begun would let a queued one
        // start, which the hold would then wait for.
        while (!pool.held()) {
            std::this_thread::sleep_for(1ms);
        }
        // Each round checks first and releases one job after. With 2 workers the hold must still
        // be waiting with two jobs running, then with one, and may return after the second
        // release.
        for (int i = 0; i < workers; ++i) {
            std::this_thread::sleep_for(5ms);
            EXPECT_FALSE(held.load()) << workers - i << " jobs still running";
            released = i + 1;
        }
        holder.join();
        EXPECT_EQ(runningWhenHeld.load(), 0);
        // Workers freed during the hold took none of the three queued jobs.
        EXPECT_EQ(started.load(), workers);
        // Set before resume(), so the queued jobs can end as soon as they start.
        released = workers + 3;
        pool.resume();
        pool.wait(last, 1ms, nullptr);
        EXPECT_EQ(started.load(), workers + 3);
    }
}

TEST(WorkerPool, TheWaitingThreadTicksWhileALongJobRuns) {
    WorkerPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    int ticks = 0;
    const size_t ticket = pool.add([] { std::this_thread::sleep_for(30ms); });
    pool.wait(ticket, 2ms, [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++ticks;
    });
    // A 30 ms job with a 2 ms interval leaves room for about 15 ticks; asking for 2 allows for a
    // slow machine. The counter needs no atomic because the ticks run on the waiting thread.
    EXPECT_GE(ticks, 2);
}

}  // namespace
