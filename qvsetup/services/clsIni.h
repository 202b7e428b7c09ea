// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One profile (INI) file of the installer, read and written one key at a time
// in code page 932. Every read goes to the file; nothing is cached.
class clsIni {
public:
    // The most bytes of code page 932 that a value is read with: the
    // reader's buffer holds 4,096 characters with the terminating NUL. The
    // distributor's tools read the setup description with the same limit.
    static constexpr qsizetype kMaxValueBytes = 4095;

    // The full Windows path of the profile file; set once by its creator.
    QString File() const { return m_file; }
    void setFile(const QString& strFile) { m_file = strFile; }

    // The key's value, at most kMaxValueBytes of code page 932 (cut on a
    // character boundary); "" when the file, the section or the key is
    // missing.
    QString Gets(const QString& Section, const QString& Key) const;

    // Writes the key, creating the file and the section when missing. The
    // outcome is not reported.
    void Puts(const QString& Section, const QString& Key, const QString& Data) const;

    // Every backslash-n replaced by CR LF, leftmost first.
    static QString CrLf(const QString& strText);

    // True when the text survives the profile file's code page 932 as it
    // stands; a character the code page lacks would be written as '?'.
    static bool CanHold(const QString& strText);

    // CrLf(Gets("text", Key)).
    QString GetText(const QString& Key) const;

private:
    QString m_file;
};
