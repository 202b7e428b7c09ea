// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The character set a terminal shows, as the locale names it (LC_ALL, else
// LC_CTYPE, else LANG), and the conversion of the console's texts into it
// through iconv. A character the set cannot hold is written as '?', so a
// terminal never gets bytes that it shows as something else.
class ConsoleCharset {
public:
    // The character set of this process's locale: the C library's name for
    // it when the locale is installed, else the codeset that the locale's
    // name carries ("ja_JP.eucJP" is EUC-JP), else ASCII.
    static const ConsoleCharset& current();

    // A character set by its iconv name; one that iconv does not know is
    // taken for ASCII.
    explicit ConsoleCharset(const QByteArray& name);

    const QByteArray& name() const { return m_name; }
    bool isUtf8() const { return m_utf8; }
    // Whether Japanese (kana and kanji) can be written in it.
    bool holdsJapanese() const { return m_japanese; }

    QByteArray encode(const QString& text) const;
    // Bytes typed on the terminal; what is not valid in the set is read as
    // UTF-8.
    QString decode(const QByteArray& bytes) const;

    // The codeset part of a locale name ("eucJP" of "ja_JP.eucJP@x"), empty
    // when it has none.
    static QByteArray codesetOf(const QByteArray& locale);

private:
    QByteArray m_name;
    bool m_utf8 = false;
    bool m_japanese = false;
};
