// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// The running program as the host knows it.
class HostProgram {
public:
    // The host folder that holds the running program's file, without a
    // trailing "/" ("/" for a program at the root); "" when the host cannot
    // tell.
    static QString folder();

    // The host path of the running program's file; "" when the host cannot
    // tell.
    static QString file();

    // The processors the process may run on (its affinity mask, which
    // taskset and container limits narrow), at least 1.
    static int processors();

    // A whole number from 1 up in the environment variable, for settings that
    // tests and benchmarks force; nothing when it is unset or anything else.
    static std::optional<int> positiveNumberFromEnvironment(const char* name);
};
