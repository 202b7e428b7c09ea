// SPDX-License-Identifier: MIT
#include "JapaneseFont.h"

#include <QFontDatabase>

bool JapaneseFont::systemHasOne() {
    // Each font reports the writing systems it covers (fontconfig's
    // languages); asked before the application adds a font of its own.
    return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
}

QStringList JapaneseFont::useCarriedWhenMissing(const QStringList& carriedFiles) {
    if (carriedFiles.isEmpty() || systemHasOne()) {
        return {};
    }
    QStringList added;
    for (const QString& file : carriedFiles) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0) {
            added << QFontDatabase::applicationFontFamilies(id);
        }
    }
    return added;
}
