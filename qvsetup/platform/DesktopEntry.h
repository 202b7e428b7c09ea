// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A freedesktop Desktop Entry (.desktop) of type Application that starts a
// game, in the form desktop-file-validate passes without a word and GLib's
// launcher loads.
class DesktopEntry {
public:
    struct Fields {
        QString name;         // Name
        QStringList command;  // Exec: the program and its arguments
        QString folder;       // Path: the folder the program starts in
        QString icon;         // Icon: a theme icon's name or an image's path
        QString categories = QStringLiteral("Game;");  // Categories; "" writes none
        QList<QPair<QString, QString>> extra;          // further keys (X-...), in order
    };

    // The file's UTF-8 text: Type, Name, Exec (each argument quoted by the
    // Exec rules where needed), Path, Icon, Terminal, StartupNotify,
    // Categories (Game; unless told otherwise) and the extra keys.
    static QByteArray build(const Fields& fields);

    // A string value with the escapes of the format (\\, \n, \r, \t).
    static QString escapeValue(const QString& text);
    // A value as read from an entry: its escapes (\s, \n, \t, \r and a
    // backslash before any other character) undone.
    static QString unescapeValue(const QString& value);

    // One argument of an Exec line: as it stands when it holds no reserved
    // character, else in double quotes with '"', '`', '$' and '\' escaped.
    static QString quoteArgument(const QString& argument);
};
