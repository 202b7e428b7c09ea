// SPDX-License-Identifier: MIT
#include "DesktopEntry.h"

// Writes the text of a desktop entry and holds the two layers of encoding it needs. build quotes
// each argument of the command, joins them with spaces and then passes the line through
// escapeValue like the other variable values. A reader undoes the layers in the opposite order, so
// swapping them would garble arguments that contain backslashes. unescapeValue reverses only the
// outer layer, and build does not use it.
QString DesktopEntry::escapeValue(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString DesktopEntry::unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Stepping over the escaped character here keeps it from being read again: two backslashes
        // and an n give one backslash and an n, not a line feed.
        switch (value[++i].unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

QString DesktopEntry::quoteArgument(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs its quotes, or it would vanish between the joining spaces.
    bool reserved = argument.isEmpty();
    for (const QChar c : argument) {
        if (kReserved.contains(c)) {
            reserved = true;
            break;
        }
    }
    QString out;
    if (reserved) {
        out += QLatin1Char('"');
    }
    for (const QChar c : argument) {
        // The four characters escaped here are all in kReserved, so an argument that contains one
        // is already being quoted.
        if (reserved && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                         c == QLatin1Char('\\'))) {
            out += QLatin1Char('\\');
        }
        // A percent sign starts a field code in Exec. It does not call for quotes by itself, so
        // 100% becomes 100%% without them.
        if (c == QLatin1Char('%')) {
            out += QLatin1Char('%');  // a literal percent sign is written twice
        }
        out += c;
    }
    if (reserved) {
        out += QLatin1Char('"');
    }
    return out;
}

QByteArray DesktopEntry::build(const Fields& fields) {
    QStringList quoted;
    for (const QString& argument : fields.command) {
        quoted.append(quoteArgument(argument));
    }
    // The quoting of Exec applies to the value after the string escapes are
    // undone, so the quoted line is escaped once more as a whole.
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(fields.name) + QLatin1Char('\n');
    // Backslashes double twice: the argument C:\a is quoted as "C:\\a" and stands in the file as
    // "C:\\\\a".
    text +=
        QStringLiteral("Exec=") + escapeValue(quoted.join(QLatin1Char(' '))) + QLatin1Char('\n');
    if (!fields.folder.isEmpty()) {
        text += QStringLiteral("Path=") + escapeValue(fields.folder) + QLatin1Char('\n');
    }
    text += QStringLiteral("Icon=") + escapeValue(fields.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("StartupNotify=true\n");
    if (!fields.categories.isEmpty()) {
        text += QStringLiteral("Categories=") + escapeValue(fields.categories) + QLatin1Char('\n');
    }
    // Only the values are escaped; the keys go out exactly as the caller gives them.
    for (const auto& [key, value] : fields.extra) {
        text += key + QLatin1Char('=') + escapeValue(value) + QLatin1Char('\n');
    }
    return text.toUtf8();
}
