// SPDX-License-Identifier: MIT
#include "ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Back to the line's start, and erase to its end.
constexpr const char* kEraseLine = "\r\033[K";

// The terminal's width in columns; 80 when it does not say.
size_t terminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The longest start of text that fills at most columns - 1 columns (the last
// column is left free, so the cursor never wraps), counting one column per
// UTF-8 character and never cutting one in two.
std::string fit(const std::string& text, size_t columns) {
    size_t used = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) != 0x80) {
            if (used + 1 >= columns) {
                return text.substr(0, at);
            }
            ++used;
        }
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(bool wanted) : m_enabled(wanted && isatty(STDERR_FILENO) == 1) {}

void ProgressLine::show(const std::string& text) {
    if (!m_enabled) {
        return;
    }
    const std::string line = fit(text, terminalWidth());
    if (m_shown && line == m_text) {
        return;
    }
    std::fprintf(stderr, "%s%s", kEraseLine, line.c_str());
    std::fflush(stderr);
    m_shown = true;
    m_text = line;
}

void ProgressLine::clear() {
    if (m_shown) {
        std::fputs(kEraseLine, stderr);
        std::fflush(stderr);
        m_shown = false;
    }
}
