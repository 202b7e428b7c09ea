// SPDX-License-Identifier: MIT
// qvsetup-profile: prints one value of a setup description (or any profile
// file in code page 932) in UTF-8, read by the installer's own profile
// reader, so that the distributor's scripts read it exactly as the
// installer will.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstring>
#include <optional>

#include "HostError.h"
#include "ProfileFile.h"
#include "clsIni.h"

namespace {

constexpr const char* kUsage =
    "usage: qvsetup-profile FILE SECTION KEY\n"
    "Prints the value of KEY in SECTION of the profile (INI) file FILE, stored in\n"
    "code page 932, in UTF-8 followed by a line feed, read as qvsetup reads its\n"
    "setup description: names compare without regard to case, spaces around names\n"
    "and values are dropped, a value wholly in quotes loses them, lines starting\n"
    "with ';' are comments, the first matching section and key win. A missing\n"
    "section or key prints an empty line, as the installer reads it as empty.\n"
    "Exit status: 0 printed, 1 FILE cannot be read, 2 wrong arguments.\n";

}  // namespace

// Standard output carries just the value or the requested help, while errors go to standard error,
// so a script can capture the output and test the exit status.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // argc counts the program name, so FILE SECTION KEY makes 4; an unquoted section name with one
    // space makes 5 and ends with status 2.
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    std::optional<QString> value;
    try {
        value =
            ProfileFile::readHostString(file, QString::fromLocal8Bit(argv[2]),
                                        QString::fromLocal8Bit(argv[3]), clsIni::kMaxValueBytes);
    } catch (const HostError& error) {
        std::fprintf(stderr, "qvsetup-profile: cannot read %s: %s\n", argv[1],
                     error.message().toLocal8Bit().constData());
        return 1;
    }
    // An empty optional means there is no file and ends with status 1, whereas an empty string is
    // a valid value and still prints its line feed.
    if (!value) {
        std::fprintf(stderr, "qvsetup-profile: cannot read %s: no such file\n", argv[1]);
        return 1;
    }
    const QByteArray line = value->toUtf8() + '\n';
    // stdout is buffered, so a full disk may show up only at the flush; without that check the
    // tool could return 0 with the value lost.
    if (std::fwrite(line.constData(), 1, line.size(), stdout) != static_cast<size_t>(line.size()) ||
        std::fflush(stdout) != 0) {
        std::perror("qvsetup-profile: standard output");
        return 1;
    }
    return 0;
}
