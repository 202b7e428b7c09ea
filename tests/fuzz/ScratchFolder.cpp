// SPDX-License-Identifier: MIT
#include "ScratchFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TempFolder.h"

namespace qvfuzz {

// Later calls return a reference to the same string, so callers can build paths from it on every
// input without making another folder.
const std::string& scratchFolder() {
    // Made on first use; its destructor removes it when the process exits.
    static const qvtest::TempFolder folder("qvfuzz");
    return folder.path();
}

void writeWholeFile(const std::string& path, const void* data, size_t size) {
    // O_TRUNC empties an existing file first, so a shorter text leaves no tail of a longer earlier
    // one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    const auto* next = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; with size
    // 0 it is skipped and the file stays empty.
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    ::close(fd);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Cleared only once the file is open: a missing file leaves the caller's string untouched.
    bytes.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // 0 means end of file, -1 a read error, after which bytes may hold a leading part.
    return got == 0;
}

// A folder that cannot be opened gives the same empty string as an empty one.
std::string namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting lets callers compare with a fixed text such as
    // "in.ogg\nout.wav\n".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += name + "\n";
    }
    return joined;
}

}  // namespace qvfuzz
