// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace qvogg {

// The threads of one library call. Work is split into tasks numbered from 0;
// every thread is started and joined inside run(), so none outlives the call
// that needed it and none is left running when the library is unloaded.
class WorkerThreads {
public:
    // The most workers a call uses unless QVOGG_THREADS asks for more.
    static constexpr int kDefaultLimit = 8;
    // The most QVOGG_THREADS may ask for.
    static constexpr int kOverrideLimit = 64;

    // How many workers a call may use: QVOGG_THREADS when it holds a whole
    // number from 1 to kOverrideLimit (1: no threads at all), otherwise the
    // number of CPUs this process may run on (its affinity mask, so taskset
    // and container limits count), at most kDefaultLimit. At least 1.
    [[nodiscard]] static int available();

    // Runs task(0) to task(count - 1) at once: task(0) on the calling thread,
    // the others on threads started here. Returns when all have finished. A
    // task whose thread cannot be started runs on the calling thread after
    // task(0), so every task runs exactly once whatever the system allows.
    // Tasks must not throw.
    template <class Task>
    static void run(int count, Task& task) {
        runTasks(count, &callTask<Task>, &task);
    }

    // Runs a pass that turns 2 x outputs input items into outputs items in
    // place, item k of the output overwriting item k of the input, on up to
    // workers threads. range(begin, end) computes outputs [begin, end) in
    // increasing order and may read input items from 2 x begin - 4 on
    // (beyond 2 x end as well); no range is given fewer than minShare
    // outputs, except the first, [0, b), which runs before all others.
    //
    // One thread may simply go up from output 0: output k overwrites input k,
    // which no output above k / 2 + 2 reads. Several go up in levels instead:
    // the outputs [p', p) with p' = ceil((p + 4) / 2) read only items from
    // 2p' - 4 >= p on, above every output of their own level and of the
    // levels below, which are finished first; the levels above, which
    // overwrite those items, come after. The outputs of one level are thus
    // independent, each computed from the same input as on one thread.
    //
    // The threads are started once for the whole pass and take the ranges
    // of every level in turn, lowest first; a thread that takes a range of
    // the next level waits until every range of the levels below is done.
    // The calling thread starts at once, so threads that the system starts
    // late take only what is left.
    template <class Range>
    static void runHalvingPass(int64_t outputs, int workers, int64_t minShare, Range& range) {
        HalvingPlan plan;
        plan.make(outputs, workers, minShare);
        if (plan.threads <= 1) {
            range(int64_t{0}, outputs);
            return;
        }
        std::atomic<int64_t> next{0};
        std::atomic<int64_t> done{0};
        auto task = [&](int) {
            for (;;) {
                const int64_t chunk = next.fetch_add(1, std::memory_order_relaxed);
                if (chunk >= plan.chunks) {
                    return;
                }
                int64_t begin = 0;
                int64_t end = 0;
                const int64_t below = plan.chunk(chunk, begin, end);
                // Chunks are taken in order and each waits only for those of
                // lower levels, which are taken already: no thread waits for
                // a chunk that no one holds.
                while (done.load(std::memory_order_acquire) < below) {
                    std::this_thread::yield();
                }
                range(begin, end);
                done.fetch_add(1, std::memory_order_release);
            }
        };
        run(plan.threads, task);
    }

private:
    static constexpr int kMaxLevels = 62;
    // Each level is split into at most this many ranges per worker, so that
    // a worker slowed down by other work on its core holds up the rest little.
    static constexpr int64_t kChunksPerWorker = 4;

    // The ranges of a halving pass: chunk 0 is [0, bounds[levels]); then the
    // levels from levels - 1 down to 0, level l = [bounds[l + 1], bounds[l])
    // split into parts[l] equal ranges of at least minShare outputs.
    struct HalvingPlan {
        int64_t bounds[kMaxLevels + 1];
        int64_t parts[kMaxLevels];
        int levels = 0;
        int64_t chunks = 1;
        int threads = 1;

        void make(int64_t outputs, int workers, int64_t minShare);
        // Sets [begin, end) of chunk and returns the number of chunks before
        // its level, all of which must be done before it starts.
        int64_t chunk(int64_t index, int64_t& begin, int64_t& end) const;
    };

    // Fills bounds[0] = outputs > bounds[1] > ... > bounds[levels], the
    // levels of runHalvingPass with at least two shares of minShare each, and
    // returns levels (0 when the pass runs on one thread).
    static int halvingLevels(int64_t outputs, int workers, int64_t minShare, int64_t* bounds);

    using TaskFunction = void (*)(void* context, int index);

    template <class Task>
    static void callTask(void* context, int index) {
        (*static_cast<Task*>(context))(index);
    }

    static void runTasks(int count, TaskFunction function, void* context);
};

}  // namespace qvogg
