// SPDX-License-Identifier: MIT
// qvsetup-check: checks a medium with the installer's own code, for the
// distributor's scripts (scripts/ship.sh): the setup description's values by
// the rules the installer applies at start-up, its captions and texts
// measured in the setup window's own controls and fonts, and the game folder
// by the installer's own tree listing.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <optional>

#include "DescriptionPaths.h"
#include "HostError.h"
#include "HostTree.h"
#include "InstallManifest.h"
#include "InstallNeed.h"
#include "ProfileFile.h"
#include "ProfileKeys.h"
#include "Shortcut.h"
#include "TextFit.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"
#include "frmSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: qvsetup-check SETUP-DESCRIPTION\n"
    "       qvsetup-check --tree GAME-FOLDER\n"
    "       qvsetup-check --need MEDIUM\n"
    "Checks a medium as the installer would take it, with the installer's own code.\n"
    "SETUP-DESCRIPTION (qvsetup.ini, code page 932): the file and folder names it\n"
    "gives (plain names, or paths that stay inside the install folder), the\n"
    "shortcut's name, and every\n"
    "caption and text measured in its control of the setup window with the window's\n"
    "fonts (offscreen). --tree: the game folder, listed as the installer lists it:\n"
    "symbolic links, names that are not UTF-8 or differ only in letter case.\n"
    "--need: what a new install of the medium in MEDIUM (its qvsetup.ini, game\n"
    "folder, help file and qvsetup) takes on a disk of 4 KiB blocks, as the installer\n"
    "computes it before its first file: one line \"need: BYTES TREE MUSIC RECORD\",\n"
    "the total and the shares of the game tree with the help file, of the music's\n"
    "WAV copies and of the install record with the manifest and the kept installer.\n"
    "Prints one line per finding, \"error: ...\" for what the installer refuses or\n"
    "fails at, \"warning: ...\" for what it does otherwise than the medium seems to\n"
    "mean. Exit status: 0 no error, 1 an error, 2 wrong arguments.\n";

int g_errors = 0;

void print(const char* kind, const QString& text) {
    std::printf("%s: %s\n", kind, text.toUtf8().constData());
}
void error(const QString& text) {
    ++g_errors;
    print("error", text);
}
void warning(const QString& text) { print("warning", text); }

class Description {
public:
    explicit Description(QString file) : m_file(std::move(file)) {}
    QString value(const char* section, const char* key) const {
        return ProfileFile::readHostString(m_file, QLatin1String(section), QLatin1String(key),
                                           clsIni::kMaxValueBytes)
            .value_or(QString());
    }

private:
    QString m_file;
};

// What the installer shows in which control, for one run of each screen.
struct Shown {
    Control control;
    QString key;  // section.key the text comes from
    QString text;
};

QList<Shown> shownTexts(const Description& d) {
    using namespace ProfileKeys;
    const auto key = [](const char* section, const char* name) {
        return QLatin1String(section) + QLatin1Char('.') + QLatin1String(name);
    };
    QList<Shown> shown;
    const auto add = [&](Control control, const char* section, const char* name,
                         const QString& before = QString(), const QString& after = QString()) {
        QString text = d.value(section, name);
        if (QLatin1String(section) == QLatin1String(Text::kSection)) {
            text = clsIni::CrLf(text);
        }
        shown.append({control, key(section, name), before + text + after});
    };
    for (const char* name :
         {Title::kStart, Title::kFolder, Title::kCopy, Title::kDecode, Title::kFinish}) {
        add(Control::lblTitle, Title::kSection, name);
    }
    for (const char* name :
         {Text::kStart, Text::kFolder, Text::kCopy, Text::kDecode, Text::kFinish}) {
        add(Control::txtMessage, Text::kSection, name);
    }
    // A patch shows the versions above its text.
    add(Control::txtMessage, Text::kSection, Text::kPatch,
        d.value(Information::kSection, Information::kLimitVer) + QStringLiteral("→") +
            d.value(Information::kSection, Information::kVersion) + QStringLiteral("\r\n\r\n"));
    add(Control::cmdNext, Command::kSection, Command::kNext);
    add(Control::cmdNext, Command::kSection, Command::kFinish);
    add(Control::cmdCancel, Command::kSection, Command::kCancel);
    add(Control::cmdHelp, Command::kSection, Command::kHelp);
    add(Control::cmdPatch, Command::kSection, Command::kPatch);
    add(Control::chkDesktop, Else::kSection, Else::kCkDesktop);
    add(Control::chkProgram, Else::kSection, Else::kCkProgram);
    // Figures as wide as a large medium makes them.
    add(Control::lblFolder, Else::kSection, Else::kFolder, QString(), QStringLiteral("99999MB"));
    add(Control::lblProgress, Else::kSection, Else::kCpCount);
    add(Control::lblProgress, Else::kSection, Else::kCpCopy, QString(),
        QStringLiteral(" 9999/9999 (99%)"));
    for (const char* name : {Else::kDcLoad, Else::kDcSave1, Else::kDcSampl, Else::kDcSave2}) {
        add(Control::lblProgress, Else::kSection, name, QStringLiteral(" 99/99 (98%) "));
    }
    return shown;
}

void checkDescription(int argc, char** argv, const QString& file) {
    const Description d(file);
    using namespace ProfileKeys;

    for (const DescriptionPaths::Rule& rule : DescriptionPaths::kRules) {
        const QString value = d.value(Information::kSection, rule.key);
        if (rule.problemOf(value).isEmpty()) {
            continue;
        }
        error((rule.plainName
                   ? QStringLiteral("information.%1 \"%2\" is not a plain name (it holds \\, / or "
                                    ":, or is . or ..): the installer refuses it at start-up")
                   : QStringLiteral("information.%1 \"%2\" is not a path inside the install "
                                    "folder (it names a drive or the root, or climbs above the "
                                    "folder with ..): the installer refuses it at start-up"))
                  .arg(QLatin1String(rule.key), value));
    }

    const QString shortcut = d.value(Information::kSection, Information::kShortcut);
    if (!Shortcut::isShortcutName(shortcut)) {
        error(QStringLiteral("information.shortcut \"%1\" ends in neither .lnk nor .desktop: the "
                             "installer cannot make the shortcuts and stops at the finish screen, "
                             "without recording the version")
                  .arg(shortcut));
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    frmSetup::prepareApplication(app);
    frmSetup window;
    for (const Shown& item : shownTexts(d)) {
        const QWidget* widget = window.widget(item.control);
        const TextFit::Measure m = TextFit::measure(*widget, item.text);
        if (m.fits) {
            continue;
        }
        QString shownText = item.text;
        shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        warning(QStringLiteral("%1 \"%2\" does not fit %3: it needs %4x%5 pixels, the control "
                               "has %6x%7, so part of it is cut off")
                    .arg(item.key, shownText, QLatin1String(controlName(item.control)))
                    .arg(m.needed.width())
                    .arg(m.needed.height())
                    .arg(m.available.width())
                    .arg(m.available.height()));
    }
}

QString slashed(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

void checkTree(const QString& folder) {
    QString name = folder;
    while (name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
    }
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    try {
        for (const HostTree::Entry& entry : HostTree::list(QFile::encodeName(folder), name, {})) {
            if (entry.nameFromCp932) {
                warning(QStringLiteral("the name of %1 is not UTF-8: the installer reads it as "
                                       "code page 932 and installs it as %2; name it in UTF-8 to "
                                       "ship it as it installs")
                            .arg(HostTree::escapedName(entry.hostPath), slashed(entry.path)));
            }
        }
    } catch (const HostTree::Refusal& refusal) {
        // The host path shows every name as the medium holds it, bytes that
        // are no UTF-8 as \xHH; the listing reads below the real path.
        const QString real = QFileInfo(folder).canonicalFilePath();
        const QString host = refusal.hostPath();
        const QString path = host.startsWith(real + QLatin1Char('/'))
                                 ? name + host.mid(real.size())
                                 : slashed(refusal.windowsPath());
        const QString other = slashed(refusal.other());
        switch (refusal.problem()) {
            case HostTree::Problem::kLinkOutside:
                error(QStringLiteral("the symbolic link %1 points outside the game folder (to %2): "
                                     "the installer stops before copying anything")
                          .arg(path, other));
                break;
            case HostTree::Problem::kLinkCycle:
                error(QStringLiteral("the symbolic link %1 leads back into a folder that holds it "
                                     "(%2): the installer stops before copying anything")
                          .arg(path, other));
                break;
            case HostTree::Problem::kLinkDangling:
                error(
                    QStringLiteral("the symbolic link %1 points to nothing (%2)").arg(path, other));
                break;
            case HostTree::Problem::kNameUndecodable:
                error(QStringLiteral("the name %1 is neither UTF-8 nor code page 932 (bytes shown "
                                     "as \\xHH): the installer cannot read it and stops")
                          .arg(path));
                break;
            case HostTree::Problem::kNameRefused:
                error(QStringLiteral("the name %1 is one that Windows refuses: the installer stops")
                          .arg(path));
                break;
            case HostTree::Problem::kNamesClash:
                error(
                    QStringLiteral("%1 and %2 differ only in letter case: on Windows they are one "
                                   "name, and the installer stops rather than lose one")
                        .arg(path, other));
                break;
            case HostTree::Problem::kNotAFile:
                error(QStringLiteral("%1 is neither a file nor a folder (a device, named pipe or "
                                     "socket): the installer cannot copy it and stops")
                          .arg(path));
                break;
        }
    } catch (const HostError& failure) {
        error(QStringLiteral("cannot read %1: %2").arg(folder, failure.message()));
    }
}

// The box figure: a new install of the medium into a fresh prefix of its own,
// on the block size of most disks.
int printNeed(const QString& medium) {
    using namespace ProfileKeys;
    const QTemporaryDir prefix;
    if (!prefix.isValid()) {
        std::fprintf(stderr, "qvsetup-check: cannot make a temporary folder\n");
        return 2;
    }
    qputenv("WINEPREFIX", QFile::encodeName(prefix.filePath(QStringLiteral("prefix"))));
    const Description d(medium + QStringLiteral("/") + QLatin1String(kSetupDescriptionFile));
    const QString folder = d.value(Information::kSection, Information::kFolder);
    const QString mediumWindows = clsPath::hostFolder(medium);
    const clsFso fso;
    const QString gameFolder = clsPath::AddPath(QString(), clsPath::AddPath(folder, mediumWindows));
    SourceTree tree;
    if (fso.FolderExists(gameFolder)) {
        tree.folder = gameFolder;
        tree.entries = fso.ListTree(gameFolder, {});
    }
    const QString installFolder =
        clsPath::AddPath(QString(), clsPath::AddPath(folder, QStringLiteral("C:\\Program Files")));
    const QString recordFolder =
        clsPath::AddPath(QString(), clsPath::AddPath(folder, QStringLiteral("C:\\Record")));
    const QString help = d.value(Information::kSection, Information::kHelp);

    InstallNeed::Plan plan;
    plan.tree = &tree;
    plan.installFolder = installFolder;
    if (!help.isEmpty()) {
        plan.helpSource = clsPath::AddPath(help, mediumWindows);
        plan.helpTarget = clsPath::AddPath(help, installFolder);
    }
    plan.musicFolder =
        clsPath::AddPath(d.value(Information::kSection, Information::kMusic), installFolder);
    plan.recordFolder = recordFolder;
    plan.recordFile = clsPath::AddPath(QLatin1String(kInstallRecordFile), recordFolder);
    plan.manifestFile = clsPath::AddPath(QLatin1String(InstallManifest::kFileName), recordFolder);
    plan.keptSources = {clsPath::AddPath(QStringLiteral("qvsetup"), mediumWindows),
                        clsPath::AddPath(QLatin1String(kSetupDescriptionFile), mediumWindows)};
    const InstallNeed::Need need = InstallNeed(fso).measure(plan);
    const uint64_t total =
        need.tree + need.music + need.record + need.passingInstall + need.passingRecord;
    std::printf("need: %llu %llu %llu %llu\n", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(need.tree),
                static_cast<unsigned long long>(need.music),
                static_cast<unsigned long long>(need.record + need.passingRecord));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--need") == 0) {
        try {
            const int status = printNeed(QFile::decodeName(argv[2]));
            std::fflush(stdout);
            return status;
        } catch (const HostError& failure) {
            std::fprintf(stderr, "qvsetup-check: %s\n", failure.userText().toUtf8().constData());
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--tree") == 0) {
        checkTree(QFile::decodeName(argv[2]));
    } else if (argc == 2 && argv[1][0] != '-') {
        const QString file = QFile::decodeName(argv[1]);
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "qvsetup-check: no such file %s\n", argv[1]);
            return 1;
        }
        checkDescription(argc, argv, file);
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::fflush(stdout);
    return g_errors == 0 ? 0 : 1;
}
