// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The processors the benchmarks pin their commands to (with taskset).

// The processors this program may run on, in increasing order.
std::vector<int> allowedCpus();

// "2,5-7" as 2, 5, 6, 7; empty when it is not such a list.
std::vector<int> parseCpuList(const std::string& text);

// The processors of a row that asks for a number of cores: the first ones of
// those the benchmark runs on, as many as there are when there are fewer (a
// two-core machine runs its four-core rows on two, and says so).
struct Pinning {
    int asked = 1;
    std::vector<int> cpus;

    int pinned() const { return static_cast<int>(cpus.size()); }
    bool complete() const { return pinned() == asked; }
    // As taskset -c takes them: "11,12,13,14".
    std::string list() const;
    // "4 cores", or "4 cores asked, 2 pinned" when there were fewer.
    std::string label() const;
    // argv behind taskset -c list().
    std::vector<std::string> command(std::vector<std::string> argv) const;
};

// One pinning for each count asked, in that order.
std::vector<Pinning> pinnings(const std::vector<int>& cpus, const std::vector<int>& asked);
