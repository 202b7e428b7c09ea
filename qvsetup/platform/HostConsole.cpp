// SPDX-License-Identifier: MIT
#include "HostConsole.h"

#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdlib>

#include "ConsoleCharset.h"
#include "StopSignals.h"

namespace {

// Answers whether a window can be opened and whether a stream is a terminal, and moves text
// through the standard descriptors. write() encodes the text, writeBytes() picks the descriptor
// and drops the result, and writeAll() loops until every byte is out. readLine() runs the other
// way, gathering raw bytes and decoding them once the line is complete.
int descriptor(HostConsole::Stream stream) {
    return stream == HostConsole::Stream::out ? STDOUT_FILENO : STDERR_FILENO;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HostConsole::hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

bool HostConsole::waylandWithoutX(const QString& programFolder) {
    if (isSet("DISPLAY") || isSet("QT_QPA_PLATFORM") || !isSet("WAYLAND_DISPLAY")) {
        return false;
    }
    const QDir platforms(programFolder + QStringLiteral("/lib/plugins/platforms"));
    // An empty programFolder would make the path /lib/plugins/platforms at the host's root, so it
    // never counts. A missing platforms folder gives false too: only one that exists without a
    // libqwayland* file gives true.
    return !programFolder.isEmpty() && platforms.exists() &&
           platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

bool HostConsole::inputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool HostConsole::isTerminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

void HostConsole::write(Stream stream, const QString& text) {
    writeBytes(stream, ConsoleCharset::current().encode(text));
}

void HostConsole::writeBytes(Stream stream, const QByteArray& bytes) {
    (void)writeAll(descriptor(stream), bytes);  // lost silently, as said above
}

bool HostConsole::writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write moves on by what was taken: of 10 bytes with 4 written, the next call gets
        // the remaining 6.
        next += written;
        left -= written;
    }
    return true;
}

HostConsole::Read HostConsole::readLine(QString& line) {
    QByteArray bytes;
    for (;;) {
        // Checked before each byte, so a stop request also ends a half-typed line. The bytes
        // gathered so far are dropped and the caller's line stays as it was.
        if (StopSignals::requested()) {
            return Read::interrupted;
        }
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0) {
            if (errno == EINTR) {
                continue;  // the loop head tells a stop request from any other signal
            }
            return Read::endOfInput;
        }
        if (got == 0) {
            // Only an end with nothing gathered is the end of input. An empty line ends at its LF
            // below and comes back as Read::line.
            if (bytes.isEmpty()) {
                return Read::endOfInput;
            }
            break;
        }
        if (c == '\n') {
            break;
        }
        bytes += c;
    }
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    // Decoded in one go, since a character of several bytes arrives over several reads.
    line = ConsoleCharset::current().decode(bytes);
    return Read::line;
}
