// SPDX-License-Identifier: MIT
#include "XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder, as the base directory rules say (a relative
// value is to be ignored; QStandardPaths would take it as it stands).
QString baseFolder(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return XdgFolders::home() + QLatin1String(fallback);
}

}  // namespace

QString XdgFolders::home() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::geteuid())) {
            home = QFile::decodeName(entry->pw_dir);
        }
    }
    return QDir::cleanPath(home);
}

QString XdgFolders::dataHome() { return baseFolder("XDG_DATA_HOME", "/.local/share"); }

QString XdgFolders::configHome() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }

QString XdgFolders::desktop() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString XdgFolders::documents() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
