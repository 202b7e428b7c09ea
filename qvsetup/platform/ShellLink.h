// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A Shell Link (.lnk) file in the published Windows shortcut format, as
// Windows and Wine read it: the header, a LinkInfo that holds the target's
// local path (in code page 932 and in UTF-16), then the working folder and
// the icon location as Unicode strings. No item ID list, arguments,
// description or hot key.
class ShellLink {
public:
    struct Target {
        QString path;              // Windows path of the target, "C:\..."
        uint32_t attributes = 0;   // Windows attribute bits of the target, 0 when unknown
        uint32_t size = 0;         // the target's size, low 32 bits
        int64_t creationTime = 0;  // FILETIME: 100 ns units since 1601-01-01, 0 when unknown
        int64_t accessTime = 0;
        int64_t writeTime = 0;
    };

    // The bytes of the shortcut file. workingFolder is the Windows path that
    // a program started through the shortcut starts in; "" writes none.
    static QByteArray build(const Target& target, const QString& workingFolder,
                            const QString& iconPath, int32_t iconIndex);

    // A host time as a FILETIME.
    static int64_t fileTime(int64_t unixSeconds, int64_t nanoseconds);
};
