#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A freedesktop Desktop Entry (.desktop) of type Application.
class DesktopEntry {
public:
    // The file's UTF-8 text: Name, an Exec line that runs command (program
    // and arguments, each quoted by the Exec rules where needed), Icon.
    static QByteArray build(const QString& name, const QStringList& command, const QString& icon);

    // One argument of an Exec line: as it stands when it holds no reserved
    // character, else in double quotes with '"', '`', '$' and '\' escaped.
    static QString quoteArgument(const QString& argument);
};
