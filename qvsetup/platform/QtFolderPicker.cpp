// SPDX-License-Identifier: MIT
#include "QtFolderPicker.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStringList>
#include <QWidget>

// Asks for a folder in a modal Qt dialog and waits for the answer, which is returned as a Windows
// path. Cancelling or an empty selection gives an empty string. The owner has to be a QWidget or
// null.
QString QtFolderPicker::pickFolder(const QString& startFolder, void* owner) {
    QFileDialog dialog(static_cast<QWidget*>(owner),
                       QCoreApplication::translate("QtFolderPicker", "フォルダを選択してください"),
                       hostStartFolder(startFolder));
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : windowsFolder(chosen.first());
}
