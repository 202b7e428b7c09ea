// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Code page 932 (Shift_JIS as Windows has it), the code page of every
// profile file and of the ANSI strings in shortcut files. Converts through
// glibc iconv by the name "CP932" (its "SHIFT_JIS" turns 0x5C into a yen
// sign, which would break every path).
class Cp932 {
public:
    // The text in code page 932. A character that the code page cannot hold
    // becomes '?', and so does one that iconv would only approximate by an
    // ASCII byte (the yen sign as 0x5C, the overline as 0x7E): such a byte
    // would turn into a path separator or another character of meaning.
    // U+0000 also becomes '?', so that the result never ends early.
    static QByteArray encode(const QString& text);

    // The bytes as Unicode. A byte sequence that is not code page 932
    // becomes U+FFFD: a lead byte followed by a possible second byte is
    // replaced as one character, any other invalid byte alone, so that the
    // bytes after it (a line end, an '=') keep their meaning.
    static QString decode(const QByteArray& bytes);

    // True for the first byte of a double-byte character.
    static bool isLeadByte(unsigned char byte);

    // The longest length, at most maxBytes, at which bytes can be cut
    // without splitting a double-byte character.
    static qsizetype cutLength(const QByteArray& bytes, qsizetype maxBytes);
};
