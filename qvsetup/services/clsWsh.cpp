// SPDX-License-Identifier: MIT
#include "clsWsh.h"

#include "HostShell.h"
#include "Shortcut.h"

// Passes each request on to HostShell or Shortcut and keeps no state, so calls do not depend on
// each other here and a HostError goes through to the caller. CreateShortcut and
// RestoreShortcutExports build the icon location alike, from the program's path and ",0"; a change
// to one belongs in the other too, or a restored entry would show another icon.
QString clsWsh::CommandText(const QString& strPath) {
    if (strPath.contains(QLatin1Char(' '))) {
        return QLatin1Char('"') + strPath + QLatin1Char('"');
    }
    return strPath;
}

void clsWsh::Run(const QString& strPath) const { HostShell::run(CommandText(strPath)); }

void clsWsh::StartProgram(const QString& strPath) const { HostShell::startProgram(strPath); }

void clsWsh::CreateShortcut(const QString& strPath, const QString& strExe) const {
    Shortcut::write(strPath, strExe, strExe + QLatin1String(",0"));
}

QStringList clsWsh::ShortcutExports(const QString& strPath) const {
    return Shortcut::exportedFiles(strPath);
}

void clsWsh::RemoveShortcutExports(const QString& strPath, const QStringList& recorded) const {
    Shortcut::removeExports(strPath, recorded);
}

QStringList clsWsh::RemoveExportsLeftBehind(const QString& strPath,
                                            const QStringList& recorded) const {
    return Shortcut::removeExportsLeftBehind(strPath, recorded);
}

void clsWsh::RestoreShortcutExports(const QString& strPath, const QString& strExe) const {
    // Asked first, so that a call with nothing missing writes nothing; a menu entry that is still
    // whole is not touched.
    if (!Shortcut::exportsComplete(strPath)) {
        Shortcut::writeExports(strPath, strExe, strExe + QLatin1String(",0"));
    }
}

void clsWsh::ExportMenuEntry(const QString& strPath, const QString& strProgram,
                             const QStringList& arguments, const QString& strIcon) const {
    Shortcut::exportEntry(strPath, strProgram, arguments, strIcon);
}
