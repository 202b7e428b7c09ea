// SPDX-License-Identifier: MIT
#include "WorkerThreads.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <vector>

#include "AllowedCpus.h"

namespace qvogg {

namespace {

constexpr const char* kThreadsVariable = "QVOGG_THREADS";

// The value of QVOGG_THREADS when it is a whole number from 1 to limit, else 0.
int requestedThreads(int limit) {
    const char* text = std::getenv(kThreadsVariable);
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > limit) {
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

int WorkerThreads::available() {
    const int requested = requestedThreads(kOverrideLimit);
    if (requested > 0) {
        return requested;
    }
    const int cpus = AllowedCpus::count();
    return cpus < kDefaultLimit ? cpus : kDefaultLimit;
}

int WorkerThreads::halvingLevels(int64_t outputs, int workers, int64_t minShare, int64_t* bounds) {
    bounds[0] = outputs;
    int levels = 0;
    if (workers < 2 || minShare < 1) {
        return 0;
    }
    while (levels < kMaxLevels) {
        const int64_t top = bounds[levels];
        // ceil((top + 4) / 2)
        const int64_t below = (top + 5) / 2;
        if (top - below < 2 * minShare) {
            break;
        }
        bounds[++levels] = below;
    }
    return levels;
}

void WorkerThreads::HalvingPlan::make(int64_t outputs, int workers, int64_t minShare) {
    levels = halvingLevels(outputs, workers, minShare, bounds);
    chunks = 1;
    threads = 1;
    const int64_t most = int64_t{workers} * kChunksPerWorker;
    for (int level = 0; level < levels; ++level) {
        const int64_t fit = (bounds[level] - bounds[level + 1]) / minShare;
        parts[level] = fit < most ? fit : most;
        chunks += parts[level];
        // Level 0, the largest, has the most parts: at least two, as every
        // level holds two shares.
        if (level == 0) {
            threads = static_cast<int>(parts[0] < workers ? parts[0] : workers);
        }
    }
}

int64_t WorkerThreads::HalvingPlan::chunk(int64_t index, int64_t& begin, int64_t& end) const {
    if (index == 0) {
        begin = 0;
        end = bounds[levels];
        return 0;
    }
    int64_t before = 1;
    for (int level = levels - 1; level >= 0; --level) {
        if (index < before + parts[level]) {
            const int64_t first = bounds[level + 1];
            const int64_t size = bounds[level] - first;
            const int64_t part = index - before;
            begin = first + size * part / parts[level];
            end = first + size * (part + 1) / parts[level];
            return before;
        }
        before += parts[level];
    }
    begin = end = bounds[0];
    return before;
}

namespace {

// What a started thread needs: its task, and the processors it may move to
// once it runs where it was started.
struct ThreadStart {
    void (*function)(void* context, int index) = nullptr;
    void* context = nullptr;
    int index = 0;
    const cpu_set_t* allowed = nullptr;
};

void* startedThread(void* raw) {
    const ThreadStart& start = *static_cast<const ThreadStart*>(raw);
    if (start.allowed != nullptr) {
        pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), start.allowed);
    }
    start.function(start.context, start.index);
    return nullptr;
}

}  // namespace

void WorkerThreads::runTasks(int count, TaskFunction function, void* context) {
    if (count <= 1) {
        if (count == 1) {
            function(context, 0);
        }
        return;
    }
    // Each thread starts on a processor of its own, the calling thread's
    // excepted, and may move anywhere the process may run once it has begun.
    // Left to itself, the scheduler of some virtual machines starts a new
    // thread beside its creator and leaves it there: a whole decode then
    // runs its two workers on one processor while the other idles.
    std::vector<int> cpus;
    try {
        cpus = AllowedCpus::list();
    } catch (...) {
        // Without the list every thread starts where the scheduler puts it.
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    for (const int cpu : cpus) {
        CPU_SET(cpu, &allowed);
    }
    size_t first = 0;
    const int current = sched_getcpu();
    for (size_t at = 0; at < cpus.size(); ++at) {
        if (cpus[at] == current) {
            first = at + 1;
        }
    }

    std::vector<pthread_t> threads;
    std::vector<ThreadStart> starts;
    int started = 1;
    // Nothing here may escape the library: a vector or a thread that cannot
    // be had leaves its tasks to the calling thread.
    try {
        threads.reserve(static_cast<size_t>(count - 1));
        starts.resize(static_cast<size_t>(count - 1));
        for (; started < count; ++started) {
            ThreadStart& start = starts[static_cast<size_t>(started - 1)];
            start = {function, context, started, nullptr};
            pthread_attr_t attributes;
            if (pthread_attr_init(&attributes) != 0) {
                break;
            }
            if (cpus.size() > 1) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpus[(first + static_cast<size_t>(started - 1)) % cpus.size()], &one);
                if (pthread_attr_setaffinity_np(&attributes, sizeof one, &one) == 0) {
                    start.allowed = &allowed;
                }
            }
            pthread_t thread;
            int made = pthread_create(&thread, &attributes, &startedThread, &start);
            pthread_attr_destroy(&attributes);
            if (made != 0 && start.allowed != nullptr) {
                // A processor that cannot be had is no reason to start none.
                start.allowed = nullptr;
                made = pthread_create(&thread, nullptr, &startedThread, &start);
            }
            if (made != 0) {
                break;
            }
            threads.push_back(thread);
        }
    } catch (...) {
    }
    function(context, 0);
    for (int index = started; index < count; ++index) {
        function(context, index);
    }
    for (pthread_t thread : threads) {
        pthread_join(thread, nullptr);
    }
}

}  // namespace qvogg
