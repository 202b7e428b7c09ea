// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "InstallNeed.h"
#include "KeptUninstaller.h"
#include "ManifestRecorder.h"
#include "MusicConverter.h"
#include "SetupWindow.h"
#include "TreeWalks.h"

class clsDlg;
class clsFso;
class clsIni;
class clsPath;
class clsSetup;
class clsWsh;
class WorkerPool;

// The installer's module: Main, the wizard's steps and the window's handlers.
// Main creates the service objects once and keeps them for the whole run;
// every handler uses these same objects.
//
// A HostError (or any other exception) that reaches the top of Main or of a
// handler is shown in a message box titled with the window caption, and the
// program ends with kExitError.
class mdlSetup : public SetupEvents, private TreeWalks::Events {
public:
    // Exit statuses of the program.
    static constexpr int kExitFinished = 0;   // left through the finish or refusal screen
    static constexpr int kExitError = 1;      // a failure of the host ended the run
    static constexpr int kExitCancelled = 2;  // the user confirmed Cancel

    // Loads the window (not shown) and connects it to the handlers. The
    // module owns the window it returns.
    using WindowLoader = std::function<std::unique_ptr<SetupWindow>(SetupEvents&)>;

    // installerFolder: the folder that holds the setup description, as a
    // Windows path (D:\Setup) or a host path, absolute or relative to the
    // current folder; "" takes the folder of the running program.
    mdlSetup(WindowLoader loadWindow, std::unique_ptr<MusicConverter> converter,
             QString installerFolder = QString());
    ~mdlSetup() override;

    mdlSetup(const mdlSetup&) = delete;
    mdlSetup& operator=(const mdlSetup&) = delete;

    // The program that the install keeps for removing the game: the host
    // path of the running installer, which the player chose to trust (the
    // program's own main sets it). Unset, the installer folder's qvsetup is
    // kept, as automated runs that drive the flow in-process want. Set
    // before Main.
    void setKeptProgram(const QString& strHostPath) { m_keptProgram = strHostPath; }

    // Creates the services, loads and fills the window, decides by version,
    // builds the welcome or refusal screen, shows the window and returns.
    void Main();

    // The removal of the game instead of its install: after start-up's
    // services and setup description (with the prefix looked at as it is:
    // a removal makes none), UninstallFront asks and removes, and
    // the program ends: kExitFinished removed, kExitCancelled declined,
    // kExitError when there is no manifest or a removal failed. It never
    // returns (endProgram ends the program, or raises ProgramEnded in tests).
    [[noreturn]] void Uninstall();

    // Lays the window out for the screen that Next leads to from step
    // (clsSetup::kStepWelcome, kStepFolder or kStepInstall) and advances Step.
    void ShowStep(int16_t step);

    void cmdNext_Click() override;
    void cmdCancel_Click() override;
    void cmdFolder_Click() override;
    void cmdGame_Click() override;
    void cmdHelp_Click() override;
    void cmdPatch_Click() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

    // Shortcuts, the marker files' attributes and the installed version.
    void FinishSetup();

    // Converts one music source; an empty copy path skips that copy.
    void ConvertMusicFile(const QString& strSource, const QString& strFull,
                          const QString& strReduced) override;

    // The objects of the run, for the program's own front end and for tests.
    // Valid once Main has created them.
    clsSetup& setup() const { return *m_setup; }
    SetupWindow& window() const { return *m_window; }
    const clsPath& path() const { return *m_path; }
    const clsIni& setupIni() const { return *m_setupIni; }
    const clsIni& recordIni() const { return *m_recordIni; }
    const QString& installerFolder() const { return m_installerFolder; }
    // What the last install step measured before its first file: what the
    // install needs, the free space it was held against, and whether it
    // fitted (a folder that did not was refused). Nothing before that step.
    const std::optional<InstallNeed::Verdict>& spaceCheck() const { return m_space; }

private:
    // Runs body; a HostError, or any other exception, ends the program after
    // a message box.
    void guarded(const std::function<void()>& body);
    [[noreturn]] void fail(const QString& text);

    // Creates the services and the window, checks the setup description and
    // fills the run state from it: the start of Main and of Uninstall.
    void startUp();
    // The folder of what the removal needs (clsPath::KeptFolder), or the
    // record folder where no drive reaches that.
    QString keptFolder() const;
    // Tells the run's manifest of what the tree copy wrote.
    void FileWritten(const QString& strPath) override;
    void FileCopied(const QString& strPath, const FileStamp& stamp) override;
    void FolderCreated(const QString& strPath) override;
    // Writes the manifest when it changed and the run keeps one.
    void saveManifest();
    // The installer kept in the record folder, for removing the game.
    KeptUninstaller keptUninstaller();
    // Fills the run state from the setup description.
    void readSetupDescription();
    // Ends the run, naming the key and its value, when a file or folder
    // value of the setup description could lead outside the install's own
    // folders.
    void checkDescriptionPaths();
    void decideVersions();
    void showStep0();
    void showStep1();
    bool showStep2();  // false when a check sent the user back
    void showFinishScreen();
    // Announces the next file of the tree copy.
    void ProgressFile() override;
    // Lets the window run between folders of the count.
    void ProgressCount() override;
    void WaitingForFile() override;
    void MusicNotConverted(const QString& strSource) override;
    // Lists in the manifest what the tree copy and the help file's copy are
    // about to write, before they write it.
    void recordPlan(const SourceTree& tree);
    void convertMusic(const QString& musicFolder);
    void reportUnconverted();
    void setFreeSpaceLabel(const QString& strPath);
    int32_t oggToWavQv(const QString& strPath, int32_t stage);
    // Runs a start of the shell; false, after telling the user, when it
    // cannot be started. The installer stays on its screen then.
    bool startWithShell(const std::function<void()>& start, const QString& failureText);

    WindowLoader m_loadWindow;
    std::unique_ptr<MusicConverter> m_converter;
    QString m_installerFolder;
    QString m_keptProgram;  // host path until start-up, then its Windows path

    std::unique_ptr<clsPath> m_path;
    std::unique_ptr<clsIni> m_setupIni;
    std::unique_ptr<clsDlg> m_dlg;
    std::unique_ptr<clsFso> m_fso;
    std::unique_ptr<TreeWalks> m_walks;
    std::unique_ptr<clsSetup> m_setup;
    std::unique_ptr<clsIni> m_recordIni;
    std::unique_ptr<clsWsh> m_wsh;
    std::unique_ptr<SetupWindow> m_window;

    QString m_recordFolder;
    QString m_keptFolder;  // the kept installer, its description, the manifest, the lock
    // What the install writes; made once the record folder is known.
    std::unique_ptr<ManifestRecorder> m_record;

    // Sources of the music pass that could not be converted, as Windows paths.
    QStringList m_unconverted;
    // What the last install step found it needs, and the space it had.
    std::optional<InstallNeed::Verdict> m_space;
    // Runs the library's stages while the music pass is on.
    WorkerPool* m_musicStages = nullptr;
};
