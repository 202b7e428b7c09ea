// SPDX-License-Identifier: MIT
#include "ScreenTexts.h"

#include <cstring>

#include "clsIni.h"

// Turns a value of the setup description into the text of its control: show calls valueOf, which
// reads the value and leaves the line breaks to asShown.
QString ScreenTexts::valueOf(const clsIni& ini, const Shown& shown) {
    return asShown(shown, ini.Gets(QLatin1String(shown.section), QLatin1String(shown.key)));
}

QString ScreenTexts::asShown(const Shown& shown, const QString& value) {
    // Compared by content, since equal section names may lie at different addresses.
    return std::strcmp(shown.section, ProfileKeys::Text::kSection) == 0 ? clsIni::CrLf(value)
                                                                        : value;
}

void ScreenTexts::show(SetupWindow& window, const clsIni& ini, const Shown& shown) {
    window.setText(shown.control, valueOf(ini, shown));
}
