// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of a profile (INI) file as the Windows profile functions read and
// write it, on the file's bytes in code page 932:
// - a UTF-8 byte-order mark at the start of the file is passed over;
// - lines end in CR LF, LF or CR; a line whose first character after spaces
//   and tabs is ';' is a comment;
// - "[name]" starts a section; a line "key=value" is a key of the section
//   above it (a line without '=' is a key with an empty value); lines above
//   the first section belong to none;
// - section and key names compare without regard to case, on decoded text
//   (the second byte of a double-byte character can be '[', ']', '\' or a
//   letter); spaces and tabs around names and values are dropped; a value
//   wholly inside matching double or single quotes loses them; a value ends
//   at a NUL byte;
// - the first matching section, and the first matching key in it, win.
// Line ends, '=', ';', quotes and spaces are never second bytes, so lines
// and keys are split on the bytes.
class ProfileText {
public:
    // The bytes of the key's value, or empty when the section or the key is
    // missing.
    static std::optional<QByteArray> find(const QByteArray& file, const QString& section,
                                          const QString& key);

    // The file with the key set to value: the value of an existing key is
    // replaced in its line; a missing key is added after the last line of its
    // section, a missing section at the end of the file. Every other byte is
    // kept; the lines written end in CR LF. A line break in a name or value
    // is written as the two characters backslash and n, so that it can never
    // start another key or section.
    static QByteArray withValue(const QByteArray& file, const QString& section, const QString& key,
                                const QString& value);

    // name with each CR LF, CR and LF replaced by backslash and n.
    static QString escapeLineBreaks(const QString& text);
};
