// SPDX-License-Identifier: MIT
#include "FuzzPrefix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"

namespace qvfuzz {

namespace {

// Lays out a small Wine prefix in the scratch folder and points the environment at it, one mkdir
// at a time.
void folder(const std::string& path) { ::mkdir(path.c_str(), 0755); }

}  // namespace

QString makeFuzzPrefix() {
    const std::string top = scratchFolder();
    const std::string prefix = top + "/prefix";
    folder(top + "/home");
    ::setenv("HOME", (top + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (top + "/home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (top + "/home/.local/share").c_str(), 1);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    // mkdir makes a single level, so the prefix must come before its subfolders.
    folder(prefix);
    folder(prefix + "/drive_c");
    folder(prefix + "/drive_d");
    // The link targets are relative to this folder: ../drive_c leads to drive_c in the prefix.
    folder(prefix + "/dosdevices");
    (void)!::symlink("../drive_c", (prefix + "/dosdevices/c:").c_str());
    (void)!::symlink("../drive_d", (prefix + "/dosdevices/d:").c_str());
    return QString::fromStdString(prefix + "/drive_c");
}

}  // namespace qvfuzz
