#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qvogg {

// Every file operation of the library. Paths are host paths (UTF-8).

// Opens path for reading in binary mode; null when it cannot be opened (a null
// path included). The caller owns the stream.
FILE* openForReading(const char* path);

// Closes a stream from openForReading that no decoder has taken over.
void closeFile(FILE* file);

// Makes path a regular file holding exactly the size bytes at data: they are
// written into a new temporary file in path's folder, which is then renamed
// over path, so a file under path is always either the old one or the
// complete new one. An existing target keeps its permission bits. The
// temporary file is hidden and named after the target (".NAME.qvogg-..."); the
// ones that writes of the same target left when their process was killed are
// removed first.
//
// Refused (false, nothing created or changed): a null or empty path, an
// existing target that is not a regular file or whose owner write bit is clear
// (checked here, since root would bypass the permission check), a folder that
// cannot be written. A write that fails or falls short (disk full, file size
// limit) removes the temporary file and returns false.
bool replaceFile(const char* path, const uint8_t* data, size_t size);

}  // namespace qvogg
