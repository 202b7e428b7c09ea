// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <algorithm>

// The ASCII tests and folding by which the host layer handles the names of a
// game (nearly all of them ASCII) without the locale's or Qt's tables; text
// of other characters goes to those.
struct AsciiText {
    static bool isAscii(QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    }
    static bool isAscii(QByteArrayView bytes) {
        return std::all_of(bytes.begin(), bytes.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    // An ASCII character as the comparison without regard to case folds it:
    // a capital letter to its small one, every other character as it is.
    static constexpr char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
};
