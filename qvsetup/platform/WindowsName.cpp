// SPDX-License-Identifier: MIT
#include "WindowsName.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "AsciiText.h"
#include "WindowsPath.h"

namespace {

// ERROR_INVALID_NAME as a Japanese Windows words it.
QString invalidName() {
    return QCoreApplication::translate(
        "WindowsName",
        "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。");
}

// Whether a name whose part before its first dot is base names a device.
bool isDeviceName(QStringView base) {
    // The device is named by what stands before the first dot, without the
    // spaces in front of that dot: "CON .txt" is the console too.
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    // Every device name has three or four letters: most names are passed
    // over without a copy.
    if (base.size() != 3 && base.size() != 4) {
        return false;
    }
    const QString upper = base.toString().toUpper();
    if (upper == QLatin1String("CON") || upper == QLatin1String("PRN") ||
        upper == QLatin1String("AUX") || upper == QLatin1String("NUL")) {
        return true;
    }
    if (upper.size() != 4 ||
        !(upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))) {
        return false;
    }
    // COM1 to COM9 and LPT1 to LPT9; Windows counts the superscript digits
    // one to three as digits here as well.
    const char16_t digit = upper[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

// The characters that no Windows name may hold.
bool isForbidden(char16_t c) {
    switch (c) {
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'/':
        case u'\\':
        case u'|':
        case u'?':
        case u'*':
            return true;
        default:
            return c < 0x20;
    }
}

QString refusalOf(QStringView name) {
    // One pass over the name, made for every file of a copy: the characters,
    // and where its first dot stands.
    qsizetype firstDot = name.size();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (isForbidden(c)) {
            return invalidName();
        }
        if (c == u'.' && firstDot == name.size()) {
            firstDot = i;
        }
    }
    const char16_t last = name.isEmpty() ? u'\0' : name.back().unicode();
    if (last == u'.' || last == u' ' || isDeviceName(name.left(firstDot))) {
        return invalidName();
    }
    return QString();
}

}  // namespace

QString WindowsName::refusal(const QString& name) { return refusalOf(name); }

bool WindowsName::lessByName(QStringView a, QStringView b) {
    // Names of ASCII letters, digits and signs (nearly all of a game's) are
    // compared here, code unit by code unit, as the comparison without
    // regard to case folds them; at the first other character that differs,
    // Qt's comparison takes over from the start.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype firstDifference = -1;
    for (qsizetype i = 0; i < shorter; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y) {
            continue;
        }
        if (x >= 0x80 || y >= 0x80) {
            const int folded = a.compare(b, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
        }
        if (AsciiText::folded(x) != AsciiText::folded(y)) {
            return AsciiText::folded(x) < AsciiText::folded(y);
        }
        if (firstDifference < 0) {
            firstDifference = i;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return firstDifference >= 0 && a[firstDifference].unicode() < b[firstDifference].unicode();
}

uint64_t WindowsName::orderKey(QStringView name) {
    // The folded characters stand as bytes from the highest down, a missing
    // one as 0: a name that ends within the eight comes before every longer
    // name that starts with it, as lessByName puts the shorter first.
    constexpr qsizetype kKeyLength = 8;
    uint64_t key = 0;
    for (qsizetype i = 0; i < kKeyLength; ++i) {
        const char16_t c = i < name.size() ? name[i].unicode() : 0;
        if (c >= 0x80) {
            return 0;
        }
        key = (key << 8) | AsciiText::folded(c);
    }
    return key;
}

bool WindowsName::sameName(QStringView a, QStringView b) {
    // ASCII names (nearly all of a game's) compare here, by their letters'
    // case alone, up to the first letters that differ; from the first other
    // character on, Qt compares them.
    const qsizetype shorter = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shorter; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        }
        if (AsciiText::folded(x) != AsciiText::folded(y)) {
            return false;
        }
    }
    if (a.size() == b.size()) {
        return true;
    }
    return !AsciiText::isAscii(a.size() > b.size() ? a.mid(shorter) : b.mid(shorter)) &&
           a.compare(b, Qt::CaseInsensitive) == 0;
}

QString WindowsName::folded(const QString& name) {
    // A name of ASCII characters (nearly every name of a game) folds by its
    // capital letters alone, and one without capitals is its own folded form,
    // kept shared; Qt's folding, which looks each character up, takes the
    // others.
    if (!AsciiText::isAscii(name)) {
        return name.toCaseFolded();
    }
    const auto capital = std::find_if(name.begin(), name.end(), [](QChar c) {
        return AsciiText::folded(c.unicode()) != c.unicode();
    });
    if (capital == name.end()) {
        return name;
    }
    QString lower = name;
    QChar* const characters = lower.data();
    for (qsizetype i = capital - name.begin(); i < lower.size(); ++i) {
        characters[i] = QChar(AsciiText::folded(characters[i].unicode()));
    }
    return lower;
}

QString WindowsName::refusalOfLastName(const QString& windowsPath) {
    // The system sees the path up to its first NUL; the last name is what
    // follows the last separator after the drive, trailing separators left
    // out (the last of WindowsPath::names, found without splitting them all).
    // Made for every file a copy writes: nothing is copied unless the path
    // names a share, whose drive part is found by WindowsPath.
    const qsizetype nul = windowsPath.indexOf(QChar(u'\0'));
    const QStringView path = QStringView(windowsPath).left(nul < 0 ? windowsPath.size() : nul);
    const bool share =
        path.size() >= 2 && WindowsPath::isSeparator(path[0]) && WindowsPath::isSeparator(path[1]);
    qsizetype drive = 0;
    if (share) {
        drive = WindowsPath::driveName(path.toString()).size();
    } else if (path.size() >= 2 && !WindowsPath::driveLetter(windowsPath).isNull()) {
        drive = 2;
    }
    qsizetype end = path.size();
    while (end > drive && WindowsPath::isSeparator(path[end - 1])) {
        --end;
    }
    qsizetype start = end;
    while (start > drive && !WindowsPath::isSeparator(path[start - 1])) {
        --start;
    }
    return start == end ? QString() : refusalOf(path.mid(start, end - start));
}
