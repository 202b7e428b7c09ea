// SPDX-License-Identifier: MIT
#include "FileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "FileReplacement.h"

namespace qvogg {

FILE* openForReading(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return std::fopen(path, "rb");
}

void closeFile(FILE* file) {
    if (file != nullptr) {
        std::fclose(file);
    }
}

bool replaceFile(const char* path, const uint8_t* data, size_t size) {
    FileReplacement file;
    // open reserves size bytes, so a full disk can show before any write; after a failed step the
    // rest is skipped and the destructor removes any temporary file left.
    return file.open(path, size) && file.write(data, size, 0) && file.commit();
}

int64_t readFileAt(FILE* file, void* into, size_t size, int64_t offset) {
    for (;;) {
        const ssize_t got = pread(fileno(file), into, size, static_cast<off_t>(offset));
        // A signal came before any byte was read: repeat the same read. A short count is returned
        // as it is.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

int64_t fileLength(FILE* file) {
    struct stat status {};
    // Asks the descriptor, so the stream's position does not move.
    if (fstat(fileno(file), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

}  // namespace qvogg
