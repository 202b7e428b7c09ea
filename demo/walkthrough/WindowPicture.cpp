// SPDX-License-Identifier: MIT
#include "WindowPicture.h"

#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

// The picture is grabbed before the file is opened, and each failure path returns with the file at
// path unchanged.
bool WindowPicture::save(QWidget& window, const QString& path, QString* error) {
    const QImage image = window.grab().toImage();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error != nullptr) {
            *error =
                QStringLiteral("%1 を書き込み用に開けません: %2").arg(path, file.errorString());
        }
        return false;
    }
    // commit() runs only after the whole PNG is encoded, so a failed encoding never replaces an
    // older picture.
    if (!image.save(&file, "PNG") || !file.commit()) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 に画像を保存できません: %2").arg(path, file.errorString());
        }
        file.cancelWriting();
        return false;
    }
    return true;
}
