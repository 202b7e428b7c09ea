// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>
#include <unistd.h>

#include <vector>

// The processors this process may run on, by its affinity mask (taskset,
// cgroups): the one reading of it for the library's decode threads, the
// installer's copy workers and the benchmarks' pinning. Header only, so that
// each of them keeps it inside its own binary.
struct AllowedCpus {
    // Their numbers, in increasing order; empty when the mask cannot be read.
    static std::vector<int> list() {
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> cpus;
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &set)) {
                    cpus.push_back(cpu);
                }
            }
        }
        return cpus;
    }

    // How many there are, at least 1. A mask that cannot be read (a machine
    // with more processors than a cpu_set_t holds) counts the processors
    // online instead.
    static int count() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) {
            const long online = sysconf(_SC_NPROCESSORS_ONLN);
            return online > 0 ? static_cast<int>(online) : 1;
        }
        const int count = CPU_COUNT(&set);
        return count > 0 ? count : 1;
    }
};
