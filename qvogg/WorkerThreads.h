#pragma once

#include <cstdint>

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
    static int available();

    // Runs task(0) to task(count - 1) at once: task(0) on the calling thread,
    // the others on threads started here. Returns when all have finished. A
    // task whose thread cannot be started runs on the calling thread after
    // task(0), so every task runs exactly once whatever the system allows.
    // Tasks must not throw.
    template <class Task>
    static void run(int count, Task& task) {
        runTasks(count, &callTask<Task>, &task);
    }

private:
    using TaskFunction = void (*)(void* context, int index);

    template <class Task>
    static void callTask(void* context, int index) {
        (*static_cast<Task*>(context))(index);
    }

    static void runTasks(int count, TaskFunction function, void* context);
};

}  // namespace qvogg
