// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A shared library loaded into the running program, unloaded when the object
// that loaded it goes. Failures raise HostError named after the Windows
// operations: LoadLibrary when the library cannot be loaded, GetProcAddress
// when it has no such symbol; the host path is the library's.
class HostLibrary {
public:
    // Loads the library file at hostPath and resolves all its symbols at
    // once. A name without "/" is looked for on the dynamic linker's default
    // search path, which never holds the program's own folder.
    explicit HostLibrary(const QString& hostPath);
    ~HostLibrary();

    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // True when something, loadable or not, is at hostPath.
    static bool isPresent(const QString& hostPath);

    // The address of the library's symbol of that name; never null.
    void* symbol(const char* name) const;

    // The path the library was loaded by, as passed.
    const QString& path() const { return m_path; }

private:
    QString m_path;
    void* m_handle = nullptr;
};
