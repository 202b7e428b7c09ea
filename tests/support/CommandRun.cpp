// SPDX-License-Identifier: MIT
#include "CommandRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace qvtest {

// Runs a shell command and reads its pipe to the end before pclose, so that a command with much
// output neither blocks on a full pipe nor loses its tail.
CommandRun runCommand(const std::string& command) {
    CommandRun result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: exit 3 arrives as 768 on Linux, and
    // WEXITSTATUS turns it back into 3. Death by a signal fails WIFEXITED and gives -1.
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qvtest
