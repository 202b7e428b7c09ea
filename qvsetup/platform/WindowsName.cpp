// SPDX-License-Identifier: MIT
#include "WindowsName.h"

#include <QCoreApplication>
#include <QStringList>

#include "WindowsPath.h"

namespace {

// ERROR_INVALID_NAME as a Japanese Windows words it.
QString invalidName() {
    return QCoreApplication::translate(
        "WindowsName",
        "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。");
}

bool isDeviceName(const QString& name) {
    // The device is named by what stands before the first dot, without the
    // spaces in front of that dot: "CON .txt" is the console too.
    QString base = name.left(name.indexOf(QLatin1Char('.')));
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    base = base.toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") ||
        base == QLatin1String("AUX") || base == QLatin1String("NUL")) {
        return true;
    }
    if (base.size() != 4 ||
        !(base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        return false;
    }
    // COM1 to COM9 and LPT1 to LPT9; Windows counts the superscript digits
    // one to three as digits here as well.
    const char16_t digit = base[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

}  // namespace

QString WindowsName::refusal(const QString& name) {
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c)) {
            return invalidName();
        }
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')) || isDeviceName(name)) {
        return invalidName();
    }
    return QString();
}

QString WindowsName::refusalOfLastName(const QString& windowsPath) {
    // The system sees the path up to its first NUL.
    const QStringList names =
        WindowsPath::names(windowsPath.left(windowsPath.indexOf(QChar(u'\0'))));
    return names.isEmpty() ? QString() : refusal(names.last());
}
