// SPDX-License-Identifier: MIT
#include "BenchCpus.h"

#include <algorithm>
#include <cstddef>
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
        // A part without a dash is a range of one: "2" gives first and last 2, while "5-7" gives 5
        // and 7.
        const int last =
            dash == std::string::npos ? first : std::atoi(part.substr(dash + 1).c_str());
        // One bad part, such as "7-5" or the gap in "1,,2", throws away the whole list, so a
        // caller never gets half of what was typed.
        if (part.empty() || first < 0 || last < first) {
            return {};
        }
        for (int cpu = first; cpu <= last; ++cpu) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

std::string Pinning::list() const {
    std::string text;
    for (const int cpu : cpus) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(cpu);
    }
    return text;
}

std::string Pinning::label() const {
    const std::string wanted = std::to_string(asked) + (asked == 1 ? " core" : " cores");
    return complete() ? wanted : wanted + " asked, " + std::to_string(pinned()) + " pinned";
}

std::vector<std::string> Pinning::command(std::vector<std::string> argv) const {
    // The three words go in front as separate arguments, so the program's own name and arguments
    // follow unchanged and no shell quoting is involved.
    argv.insert(argv.begin(), {"taskset", "-c", list()});
    return argv;
}

std::vector<Pinning> pinnings(const std::vector<int>& cpus, const std::vector<int>& asked) {
    std::vector<Pinning> all;
    for (const int n : asked) {
        Pinning pinning;
        pinning.asked = n;
        // The smaller of the two counts keeps the end of the copied range inside cpus. With cpus 0
        // and 1 and n = 4, count is 2: the pinning keeps asked = 4 beside two processors, and
        // complete() is false.
        const size_t count = std::min(cpus.size(), static_cast<size_t>(n));
        pinning.cpus.assign(cpus.begin(), cpus.begin() + static_cast<std::ptrdiff_t>(count));
        all.push_back(pinning);
    }
    return all;
}
