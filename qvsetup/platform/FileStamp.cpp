// SPDX-License-Identifier: MIT
#include "FileStamp.h"

#include <sys/stat.h>

#include <QFile>

#include "HostPath.h"

// Takes size and modification time from a single stat call, which follows symbolic links, so a
// link yields its target's stamp.
std::optional<FileStamp> FileStamp::of(const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    struct stat st;
    if (!host || ::stat(QFile::encodeName(*host).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    constexpr int64_t kNanoseconds = 1'000'000'000;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * kNanoseconds +
                         static_cast<int64_t>(st.st_mtim.tv_nsec)};
}
