// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>

// The user's special folders, looked up once when the object is made, the
// running program's folder, and the installer's one rule for joining a name to
// a folder.
class clsPath {
    Q_DECLARE_TR_FUNCTIONS(clsPath)

public:
    // Looks up Desktop, ProgramFiles, MyDocuments and StartMenuPrograms, in
    // this order; every folder is "C:\" when the prefix has no drive C:.
    // Raises HostError naming a folder that is a link to nothing or cannot
    // be made.
    clsPath();

    QString Desktop() const { return m_desktop; }
    QString ProgramFiles() const { return m_programFiles; }
    QString MyDocuments() const { return m_myDocuments; }
    QString StartMenuPrograms() const { return m_startMenuPrograms; }

    // strFile unchanged when it begins with "\" or has ":" as its second
    // character; otherwise strFolder, one backslash unless it already ends in
    // one, then strFile.
    static QString AddPath(const QString& strFile, const QString& strFolder);

    // The folder of the running program, as a Windows path. HostError
    // (GetModuleFileName) when the host cannot tell it or no drive holds it.
    static QString programFolder();

    // A host folder named on the command line (absolute, or relative to the
    // current folder) as a Windows path. HostError when no drive holds it.
    static QString hostFolder(const QString& host);

    // The folder, outside the documents, where installs of the game folder
    // strFolder (a plain name) keep what its removal needs
    // (WinePrefix::keptFolder), as a Windows path; "" when no drive of the
    // prefix holds it. Nothing is made.
    static QString KeptFolder(const QString& strFolder);

    // Whether the prefix in use is made when it is not there (the default)
    // or looked at as it is, as a removal does (a prefix that the player
    // deleted stays deleted). Returns the setting before; the setting is
    // the process's.
    static bool SetPrefixMaking(bool making);

    // The host folder of the prefix in use.
    static QString PrefixFolder();

    // Where a path below the desktop or the documents of a prefix that the
    // player deleted led outside it (UserFolders::formerHostPath), as a
    // Windows path through the drives left; "" when it led nowhere outside.
    static QString FormerUserPath(const QString& strPath);
    // The same for the documents folder itself.
    static QString FormerMyDocuments();

private:
    // The reason for a host folder that no drive of the prefix holds.
    static QString noDrive();

    QString GetFolderPath(int csidl) const;

    QString m_myDocuments;
    QString m_programFiles;
    QString m_startMenuPrograms;
    QString m_desktop;
};
