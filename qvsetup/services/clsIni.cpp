// SPDX-License-Identifier: MIT
#include "clsIni.h"

#include "Cp932.h"
#include "HostError.h"
#include "ProfileFile.h"

QString clsIni::Gets(const QString& Section, const QString& Key) const {
    if (m_file.isEmpty()) {
        return QString();
    }
    return ProfileFile::readString(m_file, Section, Key, kMaxValueBytes);
}

void clsIni::Puts(const QString& Section, const QString& Key, const QString& Data) const {
    if (m_file.isEmpty()) {
        return;
    }
    try {
        ProfileFile::writeString(m_file, Section, Key, Data);
    } catch (const HostError&) {
        // A write that fails is not reported: the key then reads as it was.
        // The file itself is never left half-written.
    }
}

QString clsIni::CrLf(const QString& strText) {
    // Replacing the leftmost occurrence again and again gives the same text
    // as one left-to-right pass: CR LF holds no backslash, so no replacement
    // can form a new backslash-n with its neighbours.
    QString text = strText;
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return text;
}

QString clsIni::GetText(const QString& Key) const {
    return CrLf(Gets(QStringLiteral("text"), Key));
}

bool clsIni::CanHold(const QString& strText) {
    return Cp932::decode(Cp932::encode(strText)) == strText;
}
