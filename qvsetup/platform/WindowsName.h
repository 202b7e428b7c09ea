// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The rules by which Windows refuses a file or folder name, so that nothing
// is made on the host under a name that the same install on Windows could
// not have made (and that a later run, or Wine, could not open again).
class WindowsName {
public:
    // Why Windows refuses the name, in the words Windows uses; "" when the
    // name is one that Windows takes. Refused: the characters < > : " / \ |
    // ? * and the control characters, a name that ends in a dot or a space,
    // and the device names (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
    // in any case, alone or before an extension: "nul.txt" is the device).
    static QString refusal(const QString& name);

    // The refusal of the last name of a Windows path ("" when the path has
    // no name, as a drive's root has none).
    static QString refusalOfLastName(const QString& windowsPath);

    // The order of a folder's names in every listing: without regard to case
    // first (as Windows matches names), then by the exact name, so that the
    // order is the same on every host.
    static bool lessByName(QStringView a, QStringView b);
    // True when the two names are one without regard to case, as Qt compares
    // them (and as lessByName orders them).
    static bool sameName(QStringView a, QStringView b);

    // The name case-folded (QString::toCaseFolded), by which two names that
    // Windows takes for one are one key.
    static QString folded(const QString& name);
};
