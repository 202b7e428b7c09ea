// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

// Pictures of a window as it is drawn now: its inside, without the frame.
class WindowPicture {
public:
    // Saves the picture as a PNG file. The file appears under its name only
    // when complete. On failure returns false and, when error is not null,
    // sets it to a sentence naming the file and the reason.
    static bool save(QWidget& window, const QString& path, QString* error = nullptr);
};
