// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace qvfuzz {

// Points HOME, the XDG folders and WINEPREFIX into the scratch folder and
// makes a prefix there with drive C: (drive_c) and drive D: (a second folder)
// and no drive reaching the host's own files, so that a fuzzed path can only
// ever look at the scratch folder. Returns the host root of drive C:.
QString makeFuzzPrefix();

}  // namespace qvfuzz
