// SPDX-License-Identifier: MIT
#include "FolderPicker.h"

#include <optional>

#include "HostFiles.h"
#include "HostPath.h"
#include "WindowsPath.h"

namespace {

// Keeps one process-wide pointer to a folder picker, null until setCurrent is called and never
// deleted here, and translates folders between Windows and host paths. Both translations answer
// with an empty string when there is no usable folder.
FolderPicker* g_current = nullptr;

}  // namespace

FolderPicker* FolderPicker::current() { return g_current; }

void FolderPicker::setCurrent(FolderPicker* picker) { g_current = picker; }

QString FolderPicker::hostStartFolder(const QString& startFolder) {
    if (startFolder.isEmpty() || !HostFiles::isFolder(startFolder)) {
        return QString();
    }
    return HostPath::toHost(startFolder).value_or(QString());
}

QString FolderPicker::windowsFolder(const QString& hostFolder) {
    if (hostFolder.isEmpty()) {
        return QString();
    }
    // The host folder may have no Windows path, which also gives an empty result.
    const std::optional<QString> windows = HostPath::toWindows(hostFolder);
    return windows ? WindowsPath::withoutTrailingSeparator(*windows) : QString();
}
