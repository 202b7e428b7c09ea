// SPDX-License-Identifier: MIT
#include "WorkerThreads.h"

#include <cstdlib>
#include <thread>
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

void WorkerThreads::runTasks(int count, TaskFunction function, void* context) {
    if (count <= 1) {
        if (count == 1) {
            function(context, 0);
        }
        return;
    }
    std::vector<std::thread> threads;
    int started = 1;
    // Nothing here may escape the library: a vector or a thread that cannot
    // be had leaves its tasks to the calling thread.
    try {
        threads.reserve(static_cast<size_t>(count - 1));
        for (; started < count; ++started) {
            threads.emplace_back(function, context, started);
        }
    } catch (...) {
    }
    function(context, 0);
    for (int index = started; index < count; ++index) {
        function(context, index);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace qvogg
