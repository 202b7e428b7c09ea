// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstdint>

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
    // A key of the name's first eight characters, folded, for sorting many
    // names: where two names have keys that differ, the smaller key's name
    // comes first in lessByName's order; where the keys are equal, or either
    // is 0 (given when one of those characters is not ASCII), lessByName
    // tells.
    static uint64_t orderKey(QStringView name);
    // True when the two names are one without regard to case, as Qt compares
    // them (and as lessByName orders them).
    static bool sameName(QStringView a, QStringView b);

    // The name case-folded (QString::toCaseFolded), by which two names that
    // Windows takes for one are one key.
    static QString folded(const QString& name);
};
