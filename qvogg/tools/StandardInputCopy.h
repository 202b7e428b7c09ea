// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Standard input as a file that the library can open: it reads its sources
// by name, and a pipe has none. The stream is copied into a temporary file
// (in TMPDIR, else /tmp) that is unlinked as soon as it is made, so that
// nothing is left behind however the run ends, a signal or a kill included.
// The library opens the copy through /proc/self/fd, which names it in the
// worker processes too, since they inherit the descriptor.
class StandardInputCopy {
public:
    StandardInputCopy() = default;
    ~StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;

    // Copies the whole of standard input; false with error() set when it
    // cannot be read or the copy cannot be written.
    bool take();
    // The name the copy is opened under, once taken.
    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what, int error);

    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};
