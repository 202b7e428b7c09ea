// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace qvfuzz {

// A folder of this fuzzing process's own under $TMPDIR (else /tmp), made on
// first use and removed with its contents when the process exits normally.
const std::string& scratchFolder();

// Writes size bytes to path, replacing the file; aborts when it cannot.
void writeWholeFile(const std::string& path, const void* data, size_t size);

// The whole file, or false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

// The names in a folder, "." and ".." left out, sorted.
std::string namesIn(const std::string& folder);

}  // namespace qvfuzz
