// SPDX-License-Identifier: MIT
#include "DescriptionPaths.h"

#include <QCoreApplication>
#include <QStringList>

#include "WindowsName.h"

namespace {

// Windows takes either character between the names of a path, so both count in every check here.
bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// Translated at each call, so the text follows the translator installed at that moment.
QString notPlainNameText() {
    return QCoreApplication::translate(
        "DescriptionPaths", "ファイル名かフォルダ名だけが書けます (\\、/、: と .. は使えません)。");
}
QString noNameBeforeExtensionText() {
    return QCoreApplication::translate(
        "DescriptionPaths",
        "拡張子の前に名前がありません (.desktop だけでは名前のない隠しファイルになります)。");
}
QString namesDriveText() {
    return QCoreApplication::translate(
        "DescriptionPaths",
        "インストール先のフォルダからの相対パスだけが書けます (ドライブ名、: "
        "や \\ で始まるパスは使えません)。");
}
QString climbsOutText() {
    return QCoreApplication::translate("DescriptionPaths",
                                       "インストール先のフォルダからの相対パスだけが書けます (.. "
                                       "でその外に出ることはできません)。");
}

}  // namespace

QString DescriptionPaths::plainNameProblem(const QString& value) {
    for (const QChar c : value) {
        if (isSeparator(c) || c == QLatin1Char(':')) {
            return notPlainNameText();
        }
    }
    // Only the whole value counts: "a..b" passes this test and goes on to WindowsName.
    if (value == QLatin1String(".") || value == QLatin1String("..")) {
        return notPlainNameText();
    }
    // A name Windows refuses (CON, a trailing dot) would stop the install at
    // the first folder or file made with it.
    if (!value.isEmpty()) {
        return WindowsName::refusal(value);
    }
    // An empty value is no problem here; a caller that needs a name has to test for that itself.
    return QString();
}

QString DescriptionPaths::shortcutNameProblem(const QString& value) {
    if (const QString problem = plainNameProblem(value); !problem.isEmpty()) {
        return problem;
    }
    // ".desktop" alone would be a hidden file of no name.
    if (value.startsWith(QLatin1Char('.')) && value.indexOf(QLatin1Char('.'), 1) < 0) {
        return noNameBeforeExtensionText();
    }
    // A second dot is enough: ".a.desktop" has one at index 2 and passes, ".a" has none and is
    // refused. An empty value passes too.
    return QString();
}

QString DescriptionPaths::relativePathProblem(const QString& value) {
    if (value.contains(QLatin1Char(':')) || (!value.isEmpty() && isSeparator(value.front()))) {
        return namesDriveText();
    }
    // How many folders below the install folder the names read so far lead.
    qsizetype depth = 0;
    qsizetype start = 0;
    // Runs one past the last character, so that the end closes the last name as a separator would;
    // value[i] is not read there.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && !isSeparator(value[i])) {
            continue;
        }
        const QStringView name = QStringView(value).mid(start, i - start);
        start = i + 1;
        // Doubled or trailing separators and "." leave the depth as it is.
        if (name.isEmpty() || name == QLatin1String(".")) {
            continue;
        }
        if (name == QLatin1String("..")) {
            // Tested at each "..", not at the end: "../a" would finish at depth 0 but has already
            // left the folder. "a/../b" goes 1, 0, 1 and passes.
            if (--depth < 0) {
                return climbsOutText();
            }
            continue;
        }
        ++depth;
    }
    return QString();
}
