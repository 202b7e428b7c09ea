// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The program's standard streams and its surroundings as the console front
// end needs them: whether a display or a terminal is there, unbuffered
// writes of text in the terminal's character set, and line reads that give way to SIGINT and
// SIGTERM (StopSignals) instead of waiting on.
class HostConsole {
public:
    enum class Stream { out, err };
    enum class Read {
        line,         // a line was read (without its line end)
        endOfInput,   // the input ended, or cannot be read
        interrupted,  // a signal arrived while waiting
    };

    // True when a window can be opened: DISPLAY or WAYLAND_DISPLAY is set and
    // not empty, or QT_QPA_PLATFORM names a platform explicitly (such as
    // offscreen, which needs no display).
    static bool hasDisplay();

    // True when the only display is a Wayland one (WAYLAND_DISPLAY set,
    // DISPLAY and QT_QPA_PLATFORM not) and the program in programFolder
    // carries Qt platform plugins (lib/plugins/platforms) of which none
    // opens a Wayland window: it then needs an X server, such as the
    // desktop's XWayland, which sets DISPLAY.
    static bool waylandWithoutX(const QString& programFolder);

    static bool inputIsTerminal();
    static bool isTerminal(Stream stream);

    // Writes the text in the terminal's character set (ConsoleCharset), all
    // of it (a write cut short or interrupted goes on). A stream that cannot
    // be written (closed, a full disk) loses the text silently: the install
    // itself does not depend on its output.
    static void write(Stream stream, const QString& text);
    static void writeBytes(Stream stream, const QByteArray& bytes);
    // The same onto any open descriptor (the log file); false when it
    // cannot be written.
    static bool writeAll(int fd, const QByteArray& bytes);

    // Reads one line from standard input, byte by byte so that nothing
    // beyond the line is taken from a shared input. A final line without a
    // line end still counts as a line; a CR before the LF is dropped. The
    // bytes are read in the terminal's character set.
    static Read readLine(QString& line);
};
