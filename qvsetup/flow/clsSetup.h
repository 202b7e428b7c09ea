// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "SetupWindow.h"

class clsFso;
class clsIni;
class clsPath;

// The state of one run of the installer: the parameters and labels of the
// setup description, the install folder, the mode, the versions, the wizard's
// step counter and the progress counts. Every procedure of the run reads and
// writes this one object.
class clsSetup {
public:
    // The services are those of the run and outlive this object. The window
    // is loaded after the run state exists and is attached with setWindow
    // before any method below that touches it runs.
    clsSetup(const clsIni& setupIni, const clsPath& path, const clsFso& fso);

    void setWindow(SetupWindow& window) { m_window = &window; }

    // The values of Step: what the next Next does (mdlSetup::ShowStep(Step)),
    // and so which screen shows. Each ShowStep advances Step by one.
    static constexpr int16_t kStepWelcome = 0;  // none yet: Main lays out the welcome screen
    static constexpr int16_t kStepFolder = 1;   // the welcome screen: Next shows the folder screen
    static constexpr int16_t kStepInstall = 2;  // the folder screen, or the welcome screen of a
                                                // patch that found its installation (the folder
                                                // screen skipped): Next runs the install
    static constexpr int16_t kStepFinish = 3;   // the finish or refusal screen: Next finishes

    QString Folder;          // information.folder with "\" appended
    QString FullPath;        // the install folder
    QString HelpFile;        // information.help
    QString ExeFile;         // information.exe
    QString CheckFile;       // information.check
    QString LmtFile;         // information.lmt
    QString ShortcutFile;    // information.shortcut
    bool ModeNew = false;    // new-install mode; patch mode when false
    QString Version;         // information.version
    QString OldVer;          // setup.version of the install record
    QString LimitVer;        // information.limitver
    QString UrlPatch;        // information.url
    bool Success = false;    // false once a version refusal has happened
    int16_t Step = 0;        // the wizard's step counter: one of the kStep values below
    int32_t FileMax = 0;     // files in the source tree
    int32_t MusicMax = 0;    // music sources that need work
    bool OverWrite = false;  // copies replace existing files (patch mode)
    QString VersionText;     // the version line, or ""
    QString FreeSpaceText;   // else.folder
    QString CopyText;        // else.cpcopy
    QString DcLoadText;      // else.dcload
    QString DcSave1Text;     // else.dcsave1
    QString DcSave2Text;     // else.dcsave2
    QString DcSamplText;     // else.dcsampl
    QString DcBaseText;      // head of the current music progress label

    // The count of a progress label: " count/total (percent%)", the percent
    // that of the items before count, rounded down.
    static QString countText(int32_t count, int32_t total);
    // The same, appended to text.
    static void appendCount(QString& text, int32_t count, int32_t total);
    // Room for the longest count: " -2147483648/-2147483648 (-2147483648%)".
    static constexpr qsizetype kCountTextSize = 40;
    // The music pass's count before its label: countText and a space.
    static QString musicCountText(int32_t count, int32_t total);
    // The versions above a patch's welcome text: "old→new" and an empty line.
    static QString versionLine(const QString& oldVer, const QString& newVer);

    // Announces the next file of the tree copy: label, bar, one pass of the
    // event loop for the first and the last file and, between them, when the
    // window finds one due (processEventsWhenDue). FileMax is at least 1
    // whenever it runs.
    void ProgressFile();

    // Announces the next music source: DcBaseText, label, bar, one pass of
    // the event loop. MusicMax is at least 1 whenever it runs.
    void ProgressMusic();

    // Every occurrence of strFind replaced by strReplace, each search
    // starting again at the first character.
    QString GSub(const QString& strText, const QString& strFind, const QString& strReplace) const;

    // The folder screen's free-space text for the folder strPath:
    // FreeSpaceText, then its drive's free space in whole megabytes and "MB"
    // (0MB when the path names no drive).
    QString FreeSpaceLabel(const QString& strPath) const;

    // A modal message box with the text (backslash-n as line breaks), titled
    // with the window caption, OK only.
    void Alert(const QString& strText) const;

    // Turns the window into the refusal screen showing the text (backslash-n
    // as line breaks) and sets Step to kStepFinish.
    void Alert2(const QString& strText);

private:
    SetupWindow& window() const;
    void paintLast(int32_t count, int32_t total) const;

    int32_t FileCount = 0;   // files announced by ProgressFile so far
    int32_t MusicCount = 0;  // sources announced by ProgressMusic so far
    // ProgressFile's labels, written in turn: the window holds the one given
    // last, so the other is free to be written again in its own room.
    std::array<QString, 2> m_fileLabels;

    const clsIni& m_setupIni;
    const clsPath& m_path;
    const clsFso& m_fso;
    SetupWindow* m_window = nullptr;
};
