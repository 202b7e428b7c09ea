// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The processors the benchmarks pin their commands to (with taskset).

// The processors this program may run on, in increasing order.
std::vector<int> allowedCpus();

// "2,5-7" as 2, 5, 6, 7; empty when it is not such a list.
std::vector<int> parseCpuList(const std::string& text);
