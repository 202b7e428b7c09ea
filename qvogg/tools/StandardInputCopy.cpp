// SPDX-License-Identifier: MIT
#include "StandardInputCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "WriteAll.h"

namespace {

// Standard input is read in pieces of this size.
constexpr size_t kPiece = 128 * 1024;

}  // namespace

StandardInputCopy::~StandardInputCopy() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool StandardInputCopy::fail(const std::string& what, int error) {
    m_error = what + ": " + std::strerror(error);
    return false;
}

bool StandardInputCopy::take() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // A file made with O_TMPFILE never has a name, so a kill at any moment
    // leaves nothing behind; where the file system cannot make one, a named
    // file is unlinked at once, which leaves a short window only.
    m_fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        std::string name = folder + "/qvogg-convert-XXXXXX";
        m_fd = mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) {
            return fail("cannot make a temporary file in " + folder, errno);
        }
        // From here on the copy has no name: the descriptor alone keeps it.
        unlink(name.c_str());
    }
    std::vector<char> piece(kPiece);
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail("cannot read standard input", errno);
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(m_fd, piece.data(), static_cast<size_t>(got))) {
            return fail("cannot copy standard input into " + folder, errno);
        }
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
    if (access(m_path.c_str(), R_OK) != 0) {
        return fail("cannot open the copy of standard input as " + m_path + " (is /proc mounted?)",
                    errno);
    }
    return true;
}
