// SPDX-License-Identifier: MIT
#include "BenchCpus.h"

#include <cstdlib>
#include <sstream>

#include "AllowedCpus.h"

// The processors this program may run on, in increasing order.
std::vector<int> allowedCpus() { return AllowedCpus::list(); }

// "2,5-7" as 2, 5, 6, 7; empty when it is not such a list.
std::vector<int> parseCpuList(const std::string& text) {
    std::vector<int> cpus;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        const size_t dash = part.find('-');
        const int first = std::atoi(part.substr(0, dash).c_str());
        const int last =
            dash == std::string::npos ? first : std::atoi(part.substr(dash + 1).c_str());
        if (part.empty() || first < 0 || last < first) {
            return {};
        }
        for (int cpu = first; cpu <= last; ++cpu) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}
