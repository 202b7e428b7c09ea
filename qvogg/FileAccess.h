// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qvogg {

// Every file operation of the library. Paths are host paths (UTF-8).

// Opens path for reading in binary mode; null when it cannot be opened (a null
// path included). The caller owns the stream.
[[nodiscard]] FILE* openForReading(const char* path);

// Closes a stream from openForReading that no decoder has taken over.
void closeFile(FILE* file);

// Makes path a regular file holding exactly the size bytes at data: they are
// written into a new temporary file in the folder of the file path names,
// which is then renamed over that file, so a file under that name is always
// either the old one or the complete new one. A symbolic link is written
// through: the file it names (as far as a chain of links leads) is replaced
// and the link stays. An existing target keeps its permission bits. The
// temporary file is hidden, has a short name of its own (".qvogg-XXXXXX.tmp",
// so every name the file system takes can be written) and is locked (flock)
// while it is written; the ones that writes into the folder left when their
// process was killed (such names, owned by this user, locked by no one) are
// removed first.
//
// Refused (false, nothing created or changed): a null or empty path, links
// that loop, an existing target that is not a regular file (a folder, a
// device, a named pipe, a socket) or whose owner write bit is clear (checked
// here, since root would bypass the permission check), a folder that cannot
// be written. A write that fails or falls short (disk full, file size limit)
// removes the temporary file and returns false.
[[nodiscard]] bool replaceFile(const char* path, const uint8_t* data, size_t size);

// Reads up to size bytes at offset of a stream from openForReading, without
// moving its position: several decoders may read one open file at once, each
// from its own place. Returns the count read (0 at the end), or -1 with errno
// set.
[[nodiscard]] int64_t readFileAt(FILE* file, void* into, size_t size, int64_t offset);

// The length in bytes of a stream from openForReading, or -1.
[[nodiscard]] int64_t fileLength(FILE* file);

}  // namespace qvogg
