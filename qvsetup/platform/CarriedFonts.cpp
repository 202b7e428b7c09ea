// SPDX-License-Identifier: MIT
#include "CarriedFonts.h"

#include <QDir>
#include <QFileInfo>

// Builds the lib/fonts path from a program folder and lists the readable font files that lie
// directly in it.
QString CarriedFonts::folder(const QString& programFolder) {
    return programFolder + QStringLiteral("/lib/fonts");
}

QStringList CarriedFonts::files(const QString& programFolder) {
    // Without this check an empty folder would turn into /lib/fonts at the root of the host.
    if (programFolder.isEmpty()) {
        return {};
    }
    const QDir fonts(folder(programFolder));
    QStringList paths;
    for (const QFileInfo& entry : fonts.entryInfoList(
             {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")},
             QDir::Files | QDir::Readable, QDir::Name)) {
        paths << entry.absoluteFilePath();
    }
    return paths;
}
