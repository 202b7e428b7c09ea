// SPDX-License-Identifier: MIT
#include "mdlSetup.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "DescriptionPaths.h"
#include "HostError.h"
#include "InstallNeed.h"
#include "MediumCheck.h"
#include "ProfileKeys.h"
#include "ScreenTexts.h"
#include "SystemError.h"
#include "UninstallFront.h"
#include "WindowsPath.h"
#include "WorkerPool.h"
#include "clsDlg.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"
#include "clsSetup.h"
#include "clsWsh.h"

namespace {

using namespace ProfileKeys;

const QString kCrLf = QStringLiteral("\r\n");

// Texts of the installer's own, shown where the setup description has none.
QString versionNotNumberText() {
    return QCoreApplication::translate("mdlSetup",
                                       "%1「%2」が数値ではないため、バージョンを比べられません。");
}
QString installedVersionNameText() {
    return QCoreApplication::translate("mdlSetup", "インストール済みのバージョン");
}
QString newVersionNameText() {
    return QCoreApplication::translate("mdlSetup", "このセットアップのバージョン");
}
QString limitVersionNameText() {
    return QCoreApplication::translate("mdlSetup", "パッチを適用できる最も古いバージョン");
}
QString unconvertedText() {
    return QCoreApplication::translate("mdlSetup", "次の音楽ファイルは変換できませんでした。");
}
QString helpMissingText() {
    return QCoreApplication::translate("mdlSetup", "説明書 %1 が見つかりません。");
}
QString helpNotOpenedText() {
    return QCoreApplication::translate("mdlSetup", "説明書 %1 を開けませんでした。");
}
QString urlMissingText() {
    return QCoreApplication::translate("mdlSetup", "パッチのページのアドレスがありません。");
}
QString urlNotOpenedText() {
    return QCoreApplication::translate("mdlSetup", "パッチのページ %1 を開けませんでした。");
}
QString gameMissingText() {
    return QCoreApplication::translate("mdlSetup", "ゲーム %1 が見つかりません。");
}
QString gameNotStartedText() {
    return QCoreApplication::translate("mdlSetup", "ゲーム %1 を開始できませんでした。");
}
QString setupDescriptionMissingText() {
    return QCoreApplication::translate("mdlSetup",
                                       "セットアップ情報ファイルが見つかりません。\r\n場所: ");
}
QString gameFolderMissingText() {
    return QCoreApplication::translate(
        "mdlSetup",
        "セットアップ情報ファイルにゲームのフォルダ名 ([information] の folder) がありません。\r\n"
        "場所: ");
}
QString badValueText() {
    return QCoreApplication::translate("mdlSetup",
                                       "セットアップ情報ファイルの [information] の %1 "
                                       "の値「%2」は使えません。\r\n%3\r\n場所: %4");
}
QString anotherInstallerText() {
    return QCoreApplication::translate(
        "mdlSetup",
        "別のインストーラが、このゲームのインストールを実行しています。\r\n"
        "そのインストーラが終わってから、もう一度実行してください。");
}
QString unexpectedText() {
    return QCoreApplication::translate("mdlSetup", "予期しないエラーが発生しました。");
}
QString reasonText() { return QCoreApplication::translate("mdlSetup", "理由: "); }

// A version text as a number: decimal digits with at most one point and an
// optional sign, converted independently of the user's locale ("1.10" is
// 1.1 everywhere). Anything else, the empty text included, is no number.
std::optional<double> versionNumber(const QString& text) {
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!kDecimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+') {
        ++first;  // from_chars takes no plus sign
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

mdlSetup::mdlSetup(WindowLoader loadWindow, std::unique_ptr<MusicConverter> converter,
                   QString installerFolder)
    : m_loadWindow(std::move(loadWindow)),
      m_converter(std::move(converter)),
      m_installerFolder(std::move(installerFolder)) {}

mdlSetup::~mdlSetup() = default;

void mdlSetup::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramEnded&) {
        throw;  // a test's end of the program, on its way out
    } catch (const HostError& error) {
        fail(error.userText());
    } catch (const std::exception& error) {
        // Anything else (memory exhausted, a broken conversion table of the
        // C library) ends the run the same way rather than abort it.
        fail(unexpectedText() + kCrLf + reasonText() + QString::fromLocal8Bit(error.what()));
    }
}

void mdlSetup::fail(const QString& text) {
    // What was written up to here is listed, so that it can be removed.
    try {
        saveManifest();
    } catch (const std::exception&) {
        // The failure being reported comes first; the manifest stays as it was.
    }
    if (!m_window) {
        // A failure before the window exists still needs a window to say so.
        m_window = m_loadWindow(*this);
    }
    m_window->messageBox(text);
    m_window->endProgram(kExitError);
    std::abort();  // endProgram never returns
}

// Start-up, in the order the run relies on: services, window, run state,
// install record, caption, versions, welcome screen, show.
void mdlSetup::startUp() {
    m_path = std::make_unique<clsPath>();

    if (m_installerFolder.isEmpty()) {
        m_installerFolder = clsPath::programFolder();
    } else if (m_installerFolder.size() < 2 || m_installerFolder[1] != QLatin1Char(':')) {
        m_installerFolder = clsPath::hostFolder(m_installerFolder);
    }
    m_keptProgram = m_keptProgram.isEmpty()
                        ? clsPath::AddPath(QString::fromLatin1(KeptUninstaller::kProgramFile),
                                           m_installerFolder)
                        : clsPath::hostFolder(m_keptProgram);
    m_setupIni = std::make_unique<clsIni>();
    m_setupIni->setFile(
        clsPath::AddPath(QString::fromLatin1(kSetupDescriptionFile), m_installerFolder));

    m_dlg = std::make_unique<clsDlg>();
    m_fso = std::make_unique<clsFso>();
    m_setup = std::make_unique<clsSetup>(*m_setupIni, *m_path, *m_fso);
    m_recordIni = std::make_unique<clsIni>();
    m_wsh = std::make_unique<clsWsh>();
    m_walks = std::make_unique<TreeWalks>(*m_fso, static_cast<TreeWalks::Events&>(*this));

    m_window = m_loadWindow(*this);
    m_setup->setWindow(*m_window);

    // The setup description is the medium's own file, read whole.
    if (const QString problem =
            MediumCheck(*m_fso, m_installerFolder).descriptionProblem(m_setupIni->File());
        !problem.isEmpty()) {
        fail(problem);
    }
    // Without its setup description the installer knows neither the game
    // nor a single text to show: it says what is missing instead of
    // showing an empty window.
    if (!m_fso->FileExists(m_setupIni->File())) {
        fail(setupDescriptionMissingText() + m_setupIni->File());
    }

    readSetupDescription();

    // Every path of the run is built on the game folder's name: without
    // one (an empty file, one in another encoding, or junk) the record
    // folder and the install folder would both become "\".
    if (m_setup->Folder == QStringLiteral("\\")) {
        fail(gameFolderMissingText() + m_setupIni->File());
    }

    checkDescriptionPaths();
}

void mdlSetup::Main() {
    guarded([this] {
        startUp();
        clsSetup& s = *m_setup;
        // What the install takes from the medium is there, and is the medium's.
        if (const QString problem =
                MediumCheck(*m_fso, m_installerFolder).entriesProblem(s.Folder, s.HelpFile);
            !problem.isEmpty()) {
            fail(problem);
        }

        s.Success = true;
        s.Step = clsSetup::kStepWelcome;

        const QString recordFolder = clsPath::AddPath(s.Folder, m_path->MyDocuments());
        if (!m_fso->FolderExists(recordFolder)) {
            m_fso->CreateFolder(recordFolder);
        }
        m_recordFolder = recordFolder;
        m_keptFolder = keptFolder();
        if (!m_fso->FolderExists(m_keptFolder)) {
            m_fso->CreateFolder(m_keptFolder);
        }
        // A second installer of the same game would write into the same
        // folders and record at the same time.
        if (!m_fso->LockFolder(m_keptFolder)) {
            fail(anotherInstallerText());
        }
        m_recordIni->setFile(
            clsPath::AddPath(QString::fromLatin1(kInstallRecordFile), recordFolder));
        m_record = std::make_unique<ManifestRecorder>(*m_fso, m_keptFolder, m_recordIni->File(),
                                                      m_recordFolder);

        s.FullPath = m_recordIni->Gets(Setup::kSection, Setup::kPath);
        if (s.FullPath.isEmpty()) {
            s.FullPath = clsPath::AddPath(s.Folder, m_path->ProgramFiles());
        }
        s.OldVer = m_recordIni->Gets(Setup::kSection, Setup::kVersion);

        m_window->setCaption(m_setupIni->Gets(Information::kSection, Information::kTitle) +
                             QStringLiteral(" ver.") +
                             m_setupIni->Gets(Information::kSection, Information::kVersion));

        decideVersions();

        if (s.Success) {
            ShowStep(0);
        }
        m_window->showWindow();
    });
}

void mdlSetup::saveManifest() {
    if (m_record) {
        m_record->save();
    }
}

void mdlSetup::FileWritten(const QString& strPath) { m_record->FileWritten(strPath); }

void mdlSetup::FileCopied(const QString& strPath, const FileStamp& stamp) {
    m_record->FileCopied(strPath, stamp);
}

void mdlSetup::FolderCreated(const QString& strPath) { m_record->FolderCreated(strPath); }

KeptUninstaller mdlSetup::keptUninstaller() {
    return KeptUninstaller(*m_fso, *m_wsh, *m_record, m_keptProgram, m_installerFolder,
                           m_keptFolder);
}

QString mdlSetup::keptFolder() const {
    // Where no drive reaches the player's data folder, the record's folder
    // serves, as it did before.
    const QString kept =
        clsPath::KeptFolder(WindowsPath::withoutTrailingSeparator(m_setup->Folder));
    return kept.isEmpty() ? m_recordFolder : kept;
}

void mdlSetup::Uninstall() {
    guarded([this] {
        // A removal makes no prefix: one that the player deleted stays
        // deleted, and what lies outside it is removed all the same.
        const struct PrefixLeftAsItIs {
            PrefixLeftAsItIs() : m_making(clsPath::SetPrefixMaking(false)) {}
            ~PrefixLeftAsItIs() { clsPath::SetPrefixMaking(m_making); }
            bool m_making;
        } leftAsItIs;
        startUp();
        // Nothing is made here: the record folder is looked at as it is.
        m_recordFolder = clsPath::AddPath(m_setup->Folder, m_path->MyDocuments());
        m_recordIni->setFile(
            clsPath::AddPath(QString::fromLatin1(kInstallRecordFile), m_recordFolder));
        m_keptFolder = keptFolder();
        UninstallFront front(*m_setup, *m_setupIni, *m_path, *m_fso, *m_wsh, *m_window,
                             m_recordFolder, m_recordIni->File(), m_keptFolder);
        const UninstallFront::Ending ending = front.run();
        using Kind = UninstallFront::Ending::Kind;
        if (ending.kind == Kind::refused) {
            fail(ending.text);
        }
        if (ending.kind == Kind::locked) {
            fail(anotherInstallerText());
        }
        if (ending.kind == Kind::declined) {
            m_window->endProgram(kExitCancelled);
        }
        m_window->messageBox(ending.text);
        m_window->endProgram(kExitFinished);
    });
    std::abort();  // every way through the removal ends the program
}

void mdlSetup::readSetupDescription() {
    const clsIni& ini = *m_setupIni;
    clsSetup& s = *m_setup;
    s.Folder = ini.Gets(Information::kSection, Information::kFolder) + QStringLiteral("\\");
    s.ExeFile = ini.Gets(Information::kSection, Information::kExe);
    s.LmtFile = ini.Gets(Information::kSection, Information::kLmt);
    s.HelpFile = ini.Gets(Information::kSection, Information::kHelp);
    s.CheckFile = ini.Gets(Information::kSection, Information::kCheck);
    s.FreeSpaceText = ScreenTexts::valueOf(ini, ScreenTexts::kFreeSpace);
    s.CopyText = ScreenTexts::valueOf(ini, ScreenTexts::kCopying);
    s.DcLoadText = ScreenTexts::valueOf(ini, ScreenTexts::kLoading);
    s.DcSave1Text = ScreenTexts::valueOf(ini, ScreenTexts::kSavingFull);
    s.DcSave2Text = ScreenTexts::valueOf(ini, ScreenTexts::kSavingReduced);
    s.DcSamplText = ScreenTexts::valueOf(ini, ScreenTexts::kReducing);
    s.ModeNew =
        ini.Gets(Information::kSection, Information::kMode) == QLatin1String(Information::kModeNew);
    s.OverWrite = !s.ModeNew;
    s.Version = ini.Gets(Information::kSection, Information::kVersion);
    s.LimitVer = ini.Gets(Information::kSection, Information::kLimitVer);
    s.ShortcutFile = ini.Gets(Information::kSection, Information::kShortcut);
    s.UrlPatch = ini.Gets(Information::kSection, Information::kUrl);
}

void mdlSetup::checkDescriptionPaths() {
    const clsIni& ini = *m_setupIni;
    for (const DescriptionPaths::Rule& rule : DescriptionPaths::kRules) {
        const QString value = ini.Gets(Information::kSection, rule.key);
        if (const QString problem = rule.problemOf(value); !problem.isEmpty()) {
            fail(badValueText().arg(QLatin1String(rule.key), value, problem, ini.File()));
        }
    }
}

void mdlSetup::decideVersions() {
    clsSetup& s = *m_setup;
    if (s.ModeNew || s.OldVer.isEmpty()) {
        s.VersionText = QString();
        return;
    }
    s.VersionText = clsSetup::versionLine(s.OldVer, s.Version);

    const auto refuse = [&](const QString& text) {
        s.Alert2(s.VersionText + text);
        s.Success = false;
    };
    // A version that is no number cannot be compared: the run is refused,
    // naming the value, rather than let through unchecked.
    const auto notNumber = [&](const QString& name, const QString& value) {
        refuse(versionNotNumberText().arg(name, value));
    };

    const std::optional<double> installed = versionNumber(s.OldVer);
    if (!installed) {
        return notNumber(installedVersionNameText(), s.OldVer);
    }
    const std::optional<double> offered = versionNumber(s.Version);
    if (!offered) {
        return notNumber(newVersionNameText(), s.Version);
    }
    if (*installed > *offered) {
        return refuse(m_setupIni->Gets(Error::kSection, Error::kVerOld));
    }
    if (*installed == *offered) {
        return refuse(m_setupIni->Gets(Error::kSection, Error::kVerSame));
    }
    const std::optional<double> limit = versionNumber(s.LimitVer);
    if (!limit) {
        return notNumber(limitVersionNameText(), s.LimitVer);
    }
    if (*installed < *limit) {
        return refuse(m_setupIni->Gets(Error::kSection, Error::kVerLimit));
    }
}

void mdlSetup::setFreeSpaceLabel(const QString& strPath) {
    m_window->setText(Control::lblFolder, m_setup->FreeSpaceLabel(strPath));
}

void mdlSetup::ShowStep(int16_t step) {
    m_window->setEnabled(Control::cmdNext, false);
    m_window->setVisible(Control::picProgress, false);
    m_window->setVisible(Control::picFinish, false);
    m_window->setVisible(Control::picFolder, false);

    switch (step) {
        case clsSetup::kStepWelcome:
            showStep0();
            break;
        case clsSetup::kStepFolder:
            showStep1();
            break;
        case clsSetup::kStepInstall:
            if (!showStep2()) {
                return;
            }
            break;
        default:
            return;
    }
    // Read afresh: the welcome screen may already have advanced it past the
    // folder screen.
    m_setup->Step = static_cast<int16_t>(m_setup->Step + 1);
}

void mdlSetup::showStep0() {
    clsSetup& s = *m_setup;
    SetupWindow& w = *m_window;
    const clsIni& ini = *m_setupIni;

    if (s.ModeNew) {
        ScreenTexts::show(w, ini, ScreenTexts::kStartText);
    } else {
        w.setText(ScreenTexts::kPatchText.control,
                  s.VersionText + ScreenTexts::valueOf(ini, ScreenTexts::kPatchText));
    }
    for (const ScreenTexts::Shown& shown :
         {ScreenTexts::kStartTitle, ScreenTexts::kHelp, ScreenTexts::kNext, ScreenTexts::kPatch,
          ScreenTexts::kCancel}) {
        ScreenTexts::show(w, ini, shown);
    }
    w.move(Control::picProgress, w.left(Control::picFolder), w.top(Control::picFolder));
    ScreenTexts::show(w, ini, ScreenTexts::kDesktopBox);
    ScreenTexts::show(w, ini, ScreenTexts::kProgramBox);
    w.move(Control::picFinish, w.left(Control::picFolder), w.top(Control::picFinish));

    // Patch mode over an installation that is already there: the next Next
    // runs the install step at once with the remembered folder (with
    // ShowStep's own advance, kStepInstall instead of kStepFolder).
    if (!s.ModeNew && m_fso->FileExists(clsPath::AddPath(s.CheckFile, s.FullPath))) {
        w.setText(Control::txtFolder, s.FullPath);
        setFreeSpaceLabel(s.FullPath);
        s.Step = static_cast<int16_t>(s.Step + 1);
    }
    w.setEnabled(Control::cmdNext, true);
}

void mdlSetup::showStep1() {
    const clsSetup& s = *m_setup;
    SetupWindow& w = *m_window;
    w.setText(Control::txtFolder, s.FullPath);
    setFreeSpaceLabel(s.FullPath);
    w.setVisible(Control::picFolder, true);
    ScreenTexts::show(w, *m_setupIni, ScreenTexts::kFolderTitle);
    ScreenTexts::show(w, *m_setupIni, ScreenTexts::kFolderText);
    w.setEnabled(Control::cmdNext, true);
    w.setFocus(Control::cmdNext);
}

bool mdlSetup::showStep2() {
    clsSetup& s = *m_setup;
    SetupWindow& w = *m_window;
    const clsIni& ini = *m_setupIni;
    const clsFso& fso = *m_fso;

    s.FullPath = clsPath::AddPath(QString(), w.text(Control::txtFolder));
    m_space.reset();

    const auto backToFolder = [&](const QString& error) {
        s.Alert(error);
        w.setVisible(Control::picFolder, true);
        w.setEnabled(Control::cmdNext, true);
        // The message box took the focus; Enter goes on with Next again
        // rather than ask the Cancel question.
        w.setFocus(Control::cmdNext);
        return false;
    };
    // The install record is in code page 932: a folder it cannot hold would
    // come back with '?' in it, a folder of another name. An install folder
    // inside the game folder would copy into itself until the medium is
    // full; a game folder inside the install folder would have the copy
    // write into the medium.
    const QString sourceTree = clsPath::AddPath(s.Folder, m_installerFolder);
    if (fso.GetFreeSpace(s.FullPath) == 0 || !clsIni::CanHold(s.FullPath) ||
        fso.FoldersNest(sourceTree, s.FullPath)) {
        return backToFolder(ini.Gets(Error::kSection, Error::kFolder));
    }
    if (!s.ModeNew && !fso.FileExists(clsPath::AddPath(s.ExeFile, s.FullPath))) {
        return backToFolder(ini.Gets(Error::kSection, Error::kPatch));
    }

    // The copy phase starts with the count: the tree is listed and checked
    // whole before anything is written, so that the count and the copy walk
    // the same entries and what the install will take is known from them.
    const QString screenTitle = w.text(Control::lblTitle);
    const QString screenText = w.text(Control::txtMessage);
    ScreenTexts::show(w, ini, ScreenTexts::kCopyTitle);
    ScreenTexts::show(w, ini, ScreenTexts::kCopyText);
    w.setVisible(Control::picProgress, true);
    ScreenTexts::show(w, ini, ScreenTexts::kCounting);
    w.processEvents();
    const SourceTree tree = m_walks->ListFileEx(sourceTree);

    // A folder whose disk cannot hold all of it is refused as a full drive
    // is, with nothing written, rather than found full half-way.
    const QString musicName = ini.Gets(Information::kSection, Information::kMusic);
    m_space = InstallNeed(fso).check(InstallNeed::planFor(
        fso, tree, s.FullPath, s.OverWrite, m_keptProgram, m_installerFolder, s.HelpFile, musicName,
        m_recordFolder, &m_record->manifest(), m_keptFolder));
    if (!m_space->fits) {
        w.setVisible(Control::picProgress, false);
        w.setText(Control::lblTitle, screenTitle);
        w.setText(Control::txtMessage, screenText);
        return backToFolder(ini.Gets(Error::kSection, Error::kFolder));
    }

    // The folders that creating the install folder makes, for the manifest:
    // it is written before the record, so that no record of this run is
    // ever without one.
    QStringList created;
    for (QString folder = s.FullPath; !folder.isEmpty() && !fso.FolderExists(folder);
         folder = fso.GetParentFolderName(folder)) {
        created << folder;
    }
    if (!fso.FolderExists(s.FullPath)) {
        fso.CreateFolder(s.FullPath);
    }
    for (const QString& folder : created) {
        m_record->FolderCreated(folder);
    }
    m_record->addInstallFolder(s.FullPath);
    recordPlan(tree);
    m_record->save();
    m_recordIni->Puts(Setup::kSection, Setup::kPath, s.FullPath);

    s.FileMax = TreeWalks::CountFileEx(tree);
    ScreenTexts::show(w, ini, ScreenTexts::kCopying);
    m_walks->CopyFileEx(tree, s.FullPath, s.OverWrite);
    // What the copy wrote as planned is listed by its planned lines: the
    // manifest is written once the plan is settled below, not twice.
    m_record->save(false);
    // A medium that shows every file read-only (an ISO of Joliet names only)
    // would install a host program that cannot be started.
    if (!s.ExeFile.isEmpty()) {
        fso.MakeRunnable(clsPath::AddPath(s.ExeFile, s.FullPath));
    }

    const QString helpSource = clsPath::AddPath(s.HelpFile, m_installerFolder);
    const QString helpTarget = clsPath::AddPath(s.HelpFile, s.FullPath);
    if (fso.FileExists(helpSource) && fso.CopyFile(helpSource, helpTarget, s.OverWrite)) {
        m_record->noteWritten(helpTarget);
    }
    keptUninstaller().keepUninstaller();
    // Everything planned is written now: one text lists it as written.
    m_record->settlePlanned();
    m_record->save();

    ScreenTexts::show(w, ini, ScreenTexts::kDecodeTitle);
    ScreenTexts::show(w, ini, ScreenTexts::kDecodeText);
    convertMusic(
        clsPath::AddPath(ini.Gets(Information::kSection, Information::kMusic), s.FullPath));
    m_record->save();
    reportUnconverted();

    showFinishScreen();
    return true;
}

void mdlSetup::recordPlan(const SourceTree& tree) {
    const clsSetup& s = *m_setup;
    const clsFso& fso = *m_fso;
    // What the copy is about to write is listed before its first file, with
    // the stamps the copies will have (a copy keeps its source's size and
    // time), and the folders it is about to make: a removal after a kill at
    // any moment of the copy then removes every file it left whole. The
    // help file and the kept uninstaller, written after the tree, are
    // listed with it.
    const qsizetype cut = tree.folder.size();
    const QString installFolder = clsPath::AddPath(QString(), s.FullPath);
    std::vector<std::pair<QString, FileStamp>> planned;
    planned.reserve(tree.entries.size());
    for (const HostTree::Entry& entry : tree.entries) {
        const QString target = SourceTree::joined(installFolder, QStringView(entry.path).mid(cut));
        if (entry.isFolder) {
            if (!fso.FolderExists(target)) {
                m_record->FolderCreated(target);
            }
        } else {
            planned.emplace_back(target, FileStamp{entry.size, entry.modified});
        }
    }
    m_record->addPlanned(planned);
    const QString helpSource = clsPath::AddPath(s.HelpFile, m_installerFolder);
    if (!s.HelpFile.isEmpty()) {
        if (const std::optional<FileStamp> stamp = fso.GetFileStamp(helpSource)) {
            m_record->addPlanned(clsPath::AddPath(s.HelpFile, s.FullPath), *stamp);
        }
    }
    keptUninstaller().planKeeping();
}

void mdlSetup::convertMusic(const QString& musicFolder) {
    clsSetup& s = *m_setup;
    s.MusicMax = m_walks->CountOggFileEx(musicFolder);
    if (s.MusicMax != 0) {
        // The library's stages run on a thread of their own, one after
        // another, while this one paints what the window held back.
        WorkerPool stages(1);
        m_musicStages = &stages;
        try {
            m_walks->ConvertOggFileEx(musicFolder);
        } catch (...) {
            m_musicStages = nullptr;
            throw;
        }
        m_musicStages = nullptr;
    }
}

void mdlSetup::reportUnconverted() {
    if (m_unconverted.isEmpty()) {
        return;
    }
    // Paths are shown as they stand: a "\n" in a folder name is no line break.
    m_window->messageBox(unconvertedText() + kCrLf + m_unconverted.join(kCrLf));
    m_unconverted.clear();
}

void mdlSetup::showFinishScreen() {
    const clsSetup& s = *m_setup;
    SetupWindow& w = *m_window;
    const clsIni& ini = *m_setupIni;

    w.setVisible(Control::picFinish, true);
    w.setVisible(Control::picProgress, false);
    ScreenTexts::show(w, ini, ScreenTexts::kFinish);
    ScreenTexts::show(w, ini, ScreenTexts::kFinishTitle);
    ScreenTexts::show(w, ini, ScreenTexts::kFinishText);

    if (m_fso->FileExists(clsPath::AddPath(s.ShortcutFile, m_path->Desktop()))) {
        w.setTicked(Control::chkDesktop, true);
    }
    if (m_fso->FileExists(clsPath::AddPath(s.ShortcutFile, m_path->StartMenuPrograms()))) {
        w.setTicked(Control::chkProgram, true);
    }

    w.setEnabled(Control::cmdCancel, false);
    w.setEnabled(Control::cmdNext, true);
    w.setFocus(Control::cmdNext);
}

void mdlSetup::ProgressFile() { m_setup->ProgressFile(); }

void mdlSetup::ProgressCount() { m_window->processEvents(); }

void mdlSetup::WaitingForFile() { m_window->paintHeldBack(SetupWindow::Paint::whenDue); }

void mdlSetup::MusicNotConverted(const QString& strSource) { m_unconverted << strSource; }

void mdlSetup::ConvertMusicFile(const QString& strSource, const QString& strFull,
                                const QString& strReduced) {
    clsSetup& s = *m_setup;
    SetupWindow& w = *m_window;

    s.ProgressMusic();
    // A source that cannot be decoded gets no copy at all: its remaining
    // stages would only act on an empty image.
    if (oggToWavQv(strSource, QVOGG_STAGE_LOAD) < 0) {
        m_unconverted << strSource;
        oggToWavQv(strSource, QVOGG_STAGE_RELEASE);
        return;
    }
    // A copy that could not be written (a full disk) stops the install as
    // a file that cannot be copied does, naming the copy and the reason:
    // the game would otherwise be reported installed without its music.
    // What was written so far is listed for the manifest first.
    const auto saved = [&](const QString& copy) {
        oggToWavQv(copy, QVOGG_STAGE_SAVE);
        if (m_fso->FileExists(copy)) {
            m_record->noteWritten(copy);
            return;
        }
        // The library names no reason; its last system call may, and a
        // folder under the copy's name is one the host names.
        int error = m_converter->lastError();
        if (error == 0) {
            error = m_fso->FolderExists(copy) ? EISDIR : EIO;
        }
        oggToWavQv(strSource, QVOGG_STAGE_RELEASE);
        throwSystemError(HostOperation::WriteFile, copy,
                         m_fso->hostPathOf(HostOperation::OggToWavQv, copy), error);
    };
    if (!strFull.isEmpty()) {
        w.setText(Control::lblProgress, s.DcBaseText + s.DcSave1Text);
        w.processEvents();
        saved(strFull);
    }
    if (!strReduced.isEmpty()) {
        w.setText(Control::lblProgress, s.DcBaseText + s.DcSamplText);
        w.processEvents();
        oggToWavQv(strReduced, QVOGG_STAGE_HALVE_RATE);
        oggToWavQv(strReduced, QVOGG_STAGE_MIX_TO_MONO);
        oggToWavQv(strReduced, QVOGG_STAGE_TO_8BIT);
        w.setText(Control::lblProgress, s.DcBaseText + s.DcSave2Text);
        w.processEvents();
        saved(strReduced);
    }
    oggToWavQv(strSource, QVOGG_STAGE_RELEASE);
}

int32_t mdlSetup::oggToWavQv(const QString& strPath, int32_t stage) {
    // The library takes host paths in UTF-8 and never sees a drive letter.
    const QByteArray hostPath = m_fso->hostPathOf(HostOperation::OggToWavQv, strPath).toUtf8();
    if (m_musicStages == nullptr) {
        return m_converter->OggToWavQv(hostPath, stage);
    }
    int32_t result = 0;
    const size_t ticket =
        m_musicStages->add([&] { result = m_converter->OggToWavQv(hostPath, stage); });
    m_musicStages->wait(ticket, TreeWalks::kWaitTick,
                        [this] { m_window->paintHeldBack(SetupWindow::Paint::whenDue); });
    return result;
}

void mdlSetup::cmdNext_Click() {
    guarded([this] {
        if (m_setup->Step == clsSetup::kStepFinish) {
            FinishSetup();
            m_window->endProgram(kExitFinished);
        } else {
            ShowStep(m_setup->Step);
        }
    });
}

void mdlSetup::cmdCancel_Click() {
    guarded([this] {
        // A running copy starts no further file, and finishes the ones it is
        // copying, before the question is asked.
        const TreeWalks::CopyHold hold(m_walks.get());
        const QString question = clsIni::CrLf(m_setupIni->Gets(Else::kSection, Else::kCancel));
        if (m_window->askYesNo(question)) {
            saveManifest();
            m_window->endProgram(kExitCancelled);
        }
    });
}

void mdlSetup::Form_QueryUnload(int& cancel, int /*unloadMode*/) {
    guarded([&] {
        if (!m_window->isEnabled(Control::cmdCancel)) {
            FinishSetup();
            m_window->endProgram(kExitFinished);
        } else {
            // Returns only when the user answers No: the window stays open
            // and an interrupted install step goes on.
            cmdCancel_Click();
            cancel = 1;
        }
    });
}

void mdlSetup::cmdFolder_Click() {
    guarded([this] {
        const clsSetup& s = *m_setup;
        const QString start = m_fso->GetExistFolderName(m_window->text(Control::txtFolder));
        QString picked = m_dlg->BrowseFolder(start, m_window->nativeHandle());
        if (picked.isEmpty()) {
            return;
        }
        picked = clsPath::AddPath(QString(), picked);
        // A folder of the game's name, or one that already holds the game, is
        // used as picked; any other gets the game's folder inside it.
        if (!picked.contains(s.Folder) && !m_fso->FileExists(clsPath::AddPath(s.ExeFile, picked))) {
            picked += s.Folder;
        }
        setFreeSpaceLabel(picked);
        m_window->setText(Control::txtFolder, picked);
    });
}

void mdlSetup::FinishSetup() {
    const clsSetup& s = *m_setup;
    const clsFso& fso = *m_fso;
    constexpr int16_t kReadOnly = HostFiles::kReadOnly;

    const QString checkFile = clsPath::AddPath(s.CheckFile, s.FullPath);
    const int16_t checkAttributes = fso.GetFileAttributes(checkFile);
    if (checkAttributes != -1 && (checkAttributes & kReadOnly) == 0) {
        fso.SetFileAttributes(checkFile, static_cast<int16_t>(checkAttributes | kReadOnly));
    }
    const QString lmtFile = clsPath::AddPath(s.LmtFile, s.FullPath);
    const int16_t lmtAttributes = fso.GetFileAttributes(lmtFile);
    if (lmtAttributes != -1 && (lmtAttributes & kReadOnly) != 0) {
        fso.SetFileAttributes(lmtFile, static_cast<int16_t>(lmtAttributes & ~kReadOnly));
    }

    const QString target = clsPath::AddPath(s.ExeFile, s.FullPath);
    const auto applyShortcut = [&](Control box, const QString& folder) {
        const QString shortcut = clsPath::AddPath(s.ShortcutFile, folder);
        const bool exists = fso.FileExists(shortcut);
        const QStringList recorded = m_record->manifest().shortcuts().value(shortcut);
        if (m_window->isTicked(box) && !exists) {
            m_wsh->CreateShortcut(shortcut, target);
            m_record->addShortcut(shortcut, m_wsh->ShortcutExports(shortcut));
        } else if (m_window->isTicked(box)) {
            // The shortcut file stays as it is; a shortcut of an install of
            // this game whose menu entry the player removed gets it back, so
            // that the ticked box means what it says.
            if (m_record->manifest().shortcuts().contains(shortcut)) {
                m_wsh->RestoreShortcutExports(shortcut, target);
                QStringList exports = recorded;
                for (const QString& file : m_wsh->ShortcutExports(shortcut)) {
                    if (!exports.contains(file)) {
                        exports << file;
                    }
                }
                m_record->addShortcut(shortcut, exports);
            }
        } else {
            if (exists) {
                fso.DeleteFile(shortcut, true);
            }
            // What the Linux desktop showed for it goes with it, also when
            // the shortcut file was already gone.
            m_wsh->RemoveShortcutExports(shortcut, recorded);
            m_record->removeShortcut(shortcut);
        }
    };
    applyShortcut(Control::chkDesktop, m_path->Desktop());
    applyShortcut(Control::chkProgram, m_path->StartMenuPrograms());
    keptUninstaller().applyUninstallEntry(s.ShortcutFile, m_path->StartMenuPrograms(),
                                          m_window->isTicked(Control::chkProgram), target);
    m_record->save();

    if (s.Success) {
        m_recordIni->Puts(Setup::kSection, Setup::kVersion, s.Version);
    }
}

bool mdlSetup::startWithShell(const std::function<void()>& start, const QString& failureText) {
    try {
        start();
        return true;
    } catch (const HostError& error) {
        m_window->messageBox(failureText + kCrLf + error.userText());
        return false;
    }
}

void mdlSetup::cmdGame_Click() {
    guarded([this] {
        const QString game = clsPath::AddPath(m_setup->ExeFile, m_setup->FullPath);
        // A game that is not there is said so before anything is finished,
        // and the screen stays for another choice.
        if (!m_fso->FileExists(game)) {
            m_window->messageBox(gameMissingText().arg(game));
            return;
        }
        FinishSetup();
        if (startWithShell([&] { m_wsh->StartProgram(game); }, gameNotStartedText().arg(game))) {
            m_window->endProgram(kExitFinished);
        }
    });
}

void mdlSetup::cmdHelp_Click() {
    guarded([this] {
        const QString help = clsPath::AddPath(m_setup->HelpFile, m_setup->FullPath);
        if (!m_fso->FileExists(help)) {
            m_window->messageBox(helpMissingText().arg(help));
            return;
        }
        startWithShell([&] { m_wsh->Run(help); }, helpNotOpenedText().arg(help));
    });
}

void mdlSetup::cmdPatch_Click() {
    guarded([this] {
        if (m_setup->UrlPatch.isEmpty()) {
            m_window->messageBox(urlMissingText());
            return;
        }
        const QString url = m_setup->UrlPatch;
        startWithShell([&] { m_wsh->Run(url); }, urlNotOpenedText().arg(url));
    });
}
