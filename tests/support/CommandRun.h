// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace qvtest {

// What a command printed, standard output and standard error together in
// the order written, and its exit status (-1 when it did not exit normally
// or could not be started).
struct CommandRun {
    int status = -1;
    std::string output;
};

// Runs command through /bin/sh, with its standard error joined to its
// standard output, and waits for it to end. The caller quotes what the
// command holds.
CommandRun runCommand(const std::string& command);

}  // namespace qvtest
