// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// One line of standard error that is rewritten in place while work goes on,
// shown only when standard error is a terminal. It is cleared before any
// other output, so messages never land in the middle of it.
class ProgressLine {
public:
    explicit ProgressLine(bool wanted);

    bool enabled() const { return m_enabled; }
    // Replaces the line with text, cut to the terminal's width.
    void show(const std::string& text);
    // Removes the line, when one is shown.
    void clear();

private:
    bool m_enabled = false;
    bool m_shown = false;
    std::string m_text;
};
