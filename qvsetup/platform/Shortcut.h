#pragma once

#include <QString>

// Shortcut files. The file's name decides its format: ".lnk" is a Shell Link
// that Windows and Wine read, ".desktop" a freedesktop Desktop Entry whose
// Exec starts the target (a Windows program through wine in the prefix) and
// whose Icon is the icon file; any other name is an error, as on Windows.
class Shortcut {
public:
    // Writes the shortcut file at windowsPath for the target, replacing an
    // existing one; its folder must exist. iconLocation is "path,index". The
    // file is written to a temporary file and renamed. Raises HostError
    // ("CreateShortcut") for another name, a missing folder, a read-only
    // existing shortcut or a failed write.
    static void write(const QString& windowsPath, const QString& target,
                      const QString& iconLocation);
};
