// SPDX-License-Identifier: MIT
// qvsetup-check: checks a medium with the installer's own code, for the
// distributor's scripts (scripts/ship.sh): the setup description's values by
// the rules the installer applies at start-up, its captions and texts
// measured in the setup window's own controls and fonts, and the game folder
// by the installer's own tree listing.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "DescriptionPaths.h"
#include "HostError.h"
#include "HostProgram.h"
#include "HostTree.h"
#include "InstallManifest.h"
#include "InstallNeed.h"
#include "InstallerLanguage.h"
#include "MusicNames.h"
#include "ProfileFile.h"
#include "ProfileKeys.h"
#include "QvoggLibrary.h"
#include "ScreenTexts.h"
#include "Shortcut.h"
#include "TextFit.h"
#include "WindowTexts.h"
#include "WindowsName.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"
#include "clsSetup.h"
#include "frmSetup.h"

namespace {

// Picks one of four checks by the command line and turns what the installer's classes return or
// throw into printed lines. The description, tree and music checks report through error and
// warning, and main derives the exit status from the count that error keeps; the size computation
// prints one line and returns its own status. A check goes on after most findings, so that one run
// shows as many as it can. Values are read through Description at the installer's own byte limit,
// and texts are measured in a real setup window, which needs the application object to exist
// first.
constexpr const char* kUsage =
    "usage: qvsetup-check SETUP-DESCRIPTION\n"
    "       qvsetup-check --tree GAME-FOLDER\n"
    "       qvsetup-check --music MUSIC-FOLDER\n"
    "       qvsetup-check --need MEDIUM\n"
    "Checks a medium as the installer would take it, with the installer's own code.\n"
    "SETUP-DESCRIPTION (qvsetup.ini, code page 932): the file and folder names it\n"
    "gives (plain names, or paths that stay inside the install folder), the\n"
    "shortcut's name, and every\n"
    "caption and text measured in its control of the setup window with the window's\n"
    "fonts (offscreen). --tree: the game folder, listed as the installer lists it:\n"
    "symbolic links, names that are not UTF-8 or differ only in letter case.\n"
    "--music: each tune of the music folder, decoded by the libqvogg.so beside\n"
    "this program as the installer decodes it, and the names of their copies.\n"
    "--need: what a new install of the medium in MEDIUM (its qvsetup.ini, game\n"
    "folder, help file and qvsetup) takes on a disk of 4 KiB blocks, as the installer\n"
    "computes it before its first file: one line \"need: BYTES TREE MUSIC RECORD\",\n"
    "the total and the shares of the game tree with the help file, of the music's\n"
    "WAV copies and of the install record with the manifest and the kept installer.\n"
    "Prints one line per finding, \"error: ...\" for what the installer refuses or\n"
    "fails at, \"warning: ...\" for what it does otherwise than the medium seems to\n"
    "mean. Exit status: 0 no error, 1 an error, 2 wrong arguments.\n";

// Raised by error alone and read by main once the check has returned, so a run that prints nothing
// but warnings still ends with status 0.
int g_errors = 0;

void print(const char* kind, const QString& text) {
    // The text is an argument and not the format, so that a percent sign in a file name is printed
    // as it stands.
    std::printf("%s: %s\n", kind, text.toUtf8().constData());
}
void error(const QString& text) {
    ++g_errors;
    print("error", text);
}
void warning(const QString& text) { print("warning", text); }

// Reads the description by its host path, which clsIni does not take, but with clsIni's limit, so
// that the checks see a value cut where the installer cuts it. A value that cannot be had becomes
// "", so callers cannot tell a missing key from an empty one.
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

// Takes each row of ScreenTexts::kAll, lets asShown prepare the description's text and adds the
// running figures before or after it. checkDescription measures the results; checkFixedCaptions
// uses just their controls, to know which captions the description replaces.
QList<Shown> shownTexts(const Description& d) {
    using namespace ProfileKeys;
    QList<Shown> shown;
    for (const ScreenTexts::Shown& entry : ScreenTexts::kAll) {
        QString text = ScreenTexts::asShown(entry, d.value(entry.section, entry.key));
        // Figures as wide as a large medium makes them.
        switch (entry.around) {
            case ScreenTexts::Around::none:
                break;
            case ScreenTexts::Around::versionLine:
                // The lowest version a patch accepts stands for the installed one.
                text =
                    clsSetup::versionLine(d.value(Information::kSection, Information::kLimitVer),
                                          d.value(Information::kSection, Information::kVersion)) +
                    text;
                break;
            case ScreenTexts::Around::freeSpace:
                text += QStringLiteral("99999MB");
                break;
            case ScreenTexts::Around::fileCount:
                text += clsSetup::countText(9999, 9999);
                break;
            case ScreenTexts::Around::musicCount:
                text = clsSetup::musicCountText(99, 99) + text;
                break;
        }
        // The key is spelled section.key, so that a finding names the place in the description
        // that has to be edited.
        shown.append({entry.control,
                      QLatin1String(entry.section) + QLatin1Char('.') + QLatin1String(entry.key),
                      text});
    }
    return shown;
}

// A name as the host spells it below a folder: each name matched exactly,
// else without regard to case, as the installer's host layer matches names.
// "" when a name has no match.
QString onDisk(const QString& folder, const QString& windowsRelative) {
    // Grows by the spelling found on the disk, not by the one asked for, since the next name is
    // looked up inside it. For "Help\Manual.txt" on a medium that holds help/manual.txt, it
    // becomes folder/help and then folder/help/manual.txt.
    QString path = folder;
    for (const QString& name : QString(windowsRelative)
                                   .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                   .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString found;
        // exists() follows links and is false for a link to nothing. The second test still takes
        // such a link as found, so that checkMediumEntry can report it rather than have it pass
        // for a missing file.
        if (QFileInfo::exists(path + QLatin1Char('/') + name) ||
            QFileInfo(path + QLatin1Char('/') + name).isSymLink()) {
            found = name;
        } else {
            // Hidden entries have to be asked for, and QDir counts links to nothing among the
            // System ones; without these filters a name that differs in case could be there and
            // not be found.
            for (const QString& entry : QDir(path).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot)) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            return QString();
        }
        path += QLatin1Char('/') + found;
    }
    // Cuts off the folder and the slash after it: with folder "/m" and path "/m/help/a.txt",
    // mid(3) leaves "help/a.txt". When windowsRelative holds no name at all, path is still the
    // folder and the result is empty.
    return path.mid(folder.size() + 1);
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The entry of the medium's folder held to the rule of the game tree: a
// link that leads out of the medium, into a cycle or to nothing is an error.
// False when it is one.
bool checkMediumEntry(const QString& medium, const QString& relative, const QString& what) {
    try {
        HostTree::mediumEntry(QFile::encodeName(medium), QFile::encodeName(relative), relative);
        return true;
    } catch (const HostTree::Refusal& refusal) {
        const QString other = quoted(refusal.other());
        switch (refusal.problem()) {
            case HostTree::Problem::kLinkDangling:
                error(QStringLiteral("%1 %2 is a symbolic link to nothing (%3): the installer "
                                     "stops at start-up")
                          .arg(what, quoted(relative), other));
                break;
            case HostTree::Problem::kNotAFile:
                error(QStringLiteral("%1 %2 is neither a file nor a folder: the installer stops "
                                     "at start-up")
                          .arg(what, quoted(relative)));
                break;
            case HostTree::Problem::kLinkCycle:
                error(QStringLiteral("%1 %2 is a symbolic link that leads back into a folder that "
                                     "holds it (%3): the installer stops at start-up")
                          .arg(what, quoted(relative), other));
                break;
            default:
                // The kinds not named above share this wording, so a new kind of HostTree::Problem
                // would be reported as a link out of the medium until it gets a case of its own.
                error(QStringLiteral("%1 %2 is a symbolic link that leads out of the medium's "
                                     "folder (to %3): the installer stops at start-up rather "
                                     "than install or read a file that is not the medium's")
                          .arg(what, quoted(relative), other));
                break;
        }
    } catch (const HostError& failure) {
        // Counts as an error and falls through to false, so that checkDescription and checkTree do
        // not go on with an entry that could not be read.
        error(
            QStringLiteral("cannot read %1 %2: %3").arg(what, quoted(relative), failure.message()));
    }
    return false;
}

// Every key of the setup description, for the checks that look at them all.
struct Key {
    const char* section;
    const char* name;
};
// Walked by checkDescription to find values longer than the installer reads. A key added to
// ProfileKeys needs a line here as well, or its cut would go unreported.
constexpr Key kAllKeys[] = {
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kTitle},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kVersion},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kLimitVer},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kMode},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kFolder},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kExe},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kHelp},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kCheck},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kLmt},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kShortcut},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kUrl},
    {ProfileKeys::Information::kSection, ProfileKeys::Information::kMusic},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kFolder},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kCancel},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kCkDesktop},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kCkProgram},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kCpCount},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kCpCopy},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kDcLoad},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kDcSave1},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kDcSampl},
    {ProfileKeys::Else::kSection, ProfileKeys::Else::kDcSave2},
    {ProfileKeys::Title::kSection, ProfileKeys::Title::kStart},
    {ProfileKeys::Title::kSection, ProfileKeys::Title::kFolder},
    {ProfileKeys::Title::kSection, ProfileKeys::Title::kCopy},
    {ProfileKeys::Title::kSection, ProfileKeys::Title::kDecode},
    {ProfileKeys::Title::kSection, ProfileKeys::Title::kFinish},
    {ProfileKeys::Command::kSection, ProfileKeys::Command::kNext},
    {ProfileKeys::Command::kSection, ProfileKeys::Command::kFinish},
    {ProfileKeys::Command::kSection, ProfileKeys::Command::kCancel},
    {ProfileKeys::Command::kSection, ProfileKeys::Command::kHelp},
    {ProfileKeys::Command::kSection, ProfileKeys::Command::kPatch},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kStart},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kPatch},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kFolder},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kCopy},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kDecode},
    {ProfileKeys::Text::kSection, ProfileKeys::Text::kFinish},
    {ProfileKeys::Error::kSection, ProfileKeys::Error::kVerOld},
    {ProfileKeys::Error::kSection, ProfileKeys::Error::kVerSame},
    {ProfileKeys::Error::kSection, ProfileKeys::Error::kVerLimit},
    {ProfileKeys::Error::kSection, ProfileKeys::Error::kFolder},
    {ProfileKeys::Error::kSection, ProfileKeys::Error::kPatch},
};

// What the file's bytes tell before any value is read: a file saved in
// UTF-8 (every text would show as mojibake) and a NUL byte (the installer
// refuses the file rather than cut a value there).
void checkBytes(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = in.readAll();
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        error(QStringLiteral("%1 holds a NUL byte on line %2: the installer refuses it at "
                             "start-up rather than cut the value there")
                  .arg(quoted(file))
                  .arg(bytes.left(nul).count('\n') + 1));
    }
    // Japanese text in code page 932 is practically never valid UTF-8, while
    // a file saved in UTF-8 decodes as code page 932 mojibake.
    const bool multiByte = std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // fromUtf8 puts a replacement character for bytes that are not valid, so the text turns back
    // into the same bytes only when the file was valid UTF-8. multiByte is needed because plain
    // ASCII survives the round trip too, yet reads the same in code page 932 and needs no
    // conversion.
    if (multiByte && QString::fromUtf8(bytes).toUtf8() == bytes) {
        warning(QStringLiteral("%1 is in UTF-8, but the installer reads it in code page 932: "
                               "every text with Japanese or other non-ASCII characters shows as "
                               "mojibake; convert it with scripts/to-cp932.sh")
                    .arg(quoted(file)));
    }
}

// The installer's own captions and tooltips' buttons, which the setup
// description does not replace, measured in each language the installer
// speaks: a player of either sees them whole.
void checkFixedCaptions(const frmSetup& window, const QList<Shown>& described) {
    const struct {
        InstallerLanguage::Language language;
        const char* name;
    } languages[] = {{InstallerLanguage::Language::japanese, "Japanese"},
                     {InstallerLanguage::Language::english, "English"}};
    for (const auto& language : languages) {
        // Made anew for each language and alive until after removeTranslator, since the
        // application keeps just a pointer to an installed translator.
        QTranslator catalogue;
        if (language.language == InstallerLanguage::Language::english) {
            if (!catalogue.load(InstallerLanguage::catalogue())) {
                error(QStringLiteral("the installer's English catalogue cannot be loaded"));
                continue;
            }
            // The translator installed last is searched first, so what is translated from here on
            // is looked up in the English catalogue until it is removed at the end of the pass.
            QCoreApplication::installTranslator(&catalogue);
        }
        // Counts through the enumeration, which relies on shpTitle being the last Control and on
        // the values running from 0 without gaps. A control added after shpTitle would not be
        // measured.
        for (int i = 0; i <= static_cast<int>(Control::shpTitle); ++i) {
            const auto control = static_cast<Control>(i);
            const QString caption = WindowTexts::caption(control);
            const bool replaced = std::any_of(described.begin(), described.end(),
                                              [&](const Shown& s) { return s.control == control; });
            // A control that the description fills is left out, because checkDescription measures
            // it with the text the player will see there.
            if (caption.isEmpty() || replaced) {
                continue;
            }
            const TextFit::Measure m = TextFit::measure(*window.widget(control), caption);
            if (!m.fits) {
                warning(QStringLiteral("the installer's own %1 caption %2 of %3 does not fit: it "
                                       "needs %4x%5 pixels, the control has %6x%7")
                            .arg(QLatin1String(language.name), quoted(caption),
                                 QLatin1String(controlName(control)))
                            .arg(m.needed.width())
                            .arg(m.needed.height())
                            .arg(m.available.width())
                            .arg(m.available.height()));
            }
        }
        // Has no effect in the Japanese pass, where nothing was installed. After the English one
        // it is required, as the catalogue is destroyed at the end of the pass.
        QCoreApplication::removeTranslator(&catalogue);
    }
}

// Goes from the file to the window: the entry itself, its bytes, the names it gives, cut and empty
// values, and last the measured texts. Only a refused entry ends it early. argc and argv are
// needed for nothing but the QApplication made on the way.
void checkDescription(int argc, char** argv, const QString& file) {
    const Description d(file);
    using namespace ProfileKeys;

    const QFileInfo info(file);
    const QString medium = info.absolutePath();
    // Comes before any reading, so that the values of a file outside the medium, reached through a
    // link, are not checked as if they were the medium's.
    if (!checkMediumEntry(medium, info.fileName(), QStringLiteral("the setup description"))) {
        return;
    }
    checkBytes(file);

    for (const DescriptionPaths::Rule& rule : DescriptionPaths::kRules) {
        const QString value = d.value(Information::kSection, rule.key);
        // An empty problem means that the value is accepted; any other text is compared below to
        // find out which rule refused it.
        const QString problem = rule.problemOf(value);
        if (problem.isEmpty()) {
            continue;
        }
        const QString key = QStringLiteral("information.") + QLatin1String(rule.key);
        // Picks the wording by cause. A path gets one message. For a plain name, a refusal that
        // comes from WindowsName is told first, as for "CON"; a value that passes as a plain name
        // but that the rule still refuses has nothing before its extension, as ".lnk"; what is
        // left holds a separator or is "." or "..". The order matters, since the last branch takes
        // whatever the others did not.
        if (!rule.plainName) {
            error(QStringLiteral("%1 %2 is not a path inside the install folder (it names a drive "
                                 "or the root, or climbs above the folder with ..): the installer "
                                 "refuses it at start-up")
                      .arg(key, quoted(value)));
        } else if (!DescriptionPaths::plainNameProblem(value).isEmpty() &&
                   WindowsName::refusal(value) == problem) {
            error(QStringLiteral("%1 %2 is a name that Windows refuses (a device name such as CON, "
                                 "a name ending in a dot or a space, or one of < > : \" / \\ | ? "
                                 "*): the installer refuses it at start-up")
                      .arg(key, quoted(value)));
        } else if (DescriptionPaths::plainNameProblem(value).isEmpty()) {
            error(QStringLiteral("%1 %2 has no name before its extension: it would make a hidden "
                                 "file of no name, and the installer refuses it at start-up")
                      .arg(key, quoted(value)));
        } else {
            error(QStringLiteral("%1 %2 is not a plain name (it holds \\, / or :, or is . or ..): "
                                 "the installer refuses it at start-up")
                      .arg(key, quoted(value)));
        }
    }

    const QString help = d.value(Information::kSection, Information::kHelp);
    // Just a path that stays inside is looked up, because onDisk follows ".." like any other name
    // and could climb out of the medium. The result of the entry check is not used: a bad help
    // file is reported and the remaining checks still run.
    if (!help.isEmpty() && DescriptionPaths::relativePathProblem(help).isEmpty()) {
        if (const QString onMedium = onDisk(medium, help); !onMedium.isEmpty()) {
            checkMediumEntry(medium, onMedium, QStringLiteral("the help file"));
        }
    }

    // A value the installer cuts at its buffer, and a key whose text would
    // leave its control empty.
    for (const Key& key : kAllKeys) {
        // Reads the value again with a limit of 1 << 24 bytes (16 MiB) in place of 4,095, so that
        // a difference between the two readings shows that the installer's one was cut.
        const QString whole = ProfileFile::readHostString(file, QLatin1String(key.section),
                                                          QLatin1String(key.name), 1 << 24)
                                  .value_or(QString());
        if (whole != d.value(key.section, key.name)) {
            // The limit counts bytes, the last figure characters. A value of 3,000 two-byte
            // characters takes 6,000 bytes and is cut after 2,047 characters, as these fill 4,094
            // bytes and half a character is not kept.
            warning(QStringLiteral("%1.%2 is longer than the %3 bytes the installer reads of a "
                                   "value: it is cut after %4 characters")
                        .arg(QLatin1String(key.section), QLatin1String(key.name))
                        .arg(clsIni::kMaxValueBytes)
                        .arg(d.value(key.section, key.name).size()));
        }
    }
    // An exact comparison: any other value, a missing one included, counts as a patch and makes
    // text.patch the welcome text that must not be empty.
    const bool modeNew =
        d.value(Information::kSection, Information::kMode) == QLatin1String(Information::kModeNew);
    struct Shows {
        const char* section;
        const char* name;
        // What the player would see, worded to follow the colon of the message.
        const char* where;
    };
    const Shows shows[] = {
        {Information::kSection, Information::kTitle,
         "the window's caption and every message box's title then read only \" ver.\" and the "
         "version"},
        {Information::kSection, Information::kVersion, "the caption ends in \" ver.\" alone"},
        {Command::kSection, Command::kNext, "the Next button is blank"},
        {Command::kSection, Command::kFinish, "the Next button of the finish screen is blank"},
        {Command::kSection, Command::kCancel, "the Cancel button is blank"},
        {Title::kSection, Title::kStart, "the welcome screen has no title"},
        {Title::kSection, Title::kFolder, "the folder screen has no title"},
        {Title::kSection, Title::kCopy, "the copy screen has no title"},
        {Title::kSection, Title::kFinish, "the finish screen has no title"},
        {Text::kSection, modeNew ? Text::kStart : Text::kPatch, "the welcome screen is empty"},
        {Text::kSection, Text::kFinish, "the finish screen says nothing"},
        {Else::kSection, Else::kCancel, "the question asked on Cancel is empty"},
    };
    for (const Shows& item : shows) {
        // Trimmed, because a value of spaces alone looks as blank in its control as a missing one.
        if (d.value(item.section, item.name).trimmed().isEmpty()) {
            warning(QStringLiteral("%1.%2 is empty or missing: %3")
                        .arg(QLatin1String(item.section), QLatin1String(item.name),
                             QLatin1String(item.where)));
        }
    }

    const QString shortcut = d.value(Information::kSection, Information::kShortcut);
    if (!Shortcut::isShortcutName(shortcut)) {
        error(QStringLiteral("information.shortcut %1 ends in neither .lnk nor .desktop: the "
                             "installer cannot make the shortcuts and stops at the finish screen, "
                             "without recording the version")
                  .arg(quoted(shortcut)));
    }

    // Has to be set before the QApplication is made, which chooses its platform plugin then;
    // offscreen lets the check run where there is no display. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Called before the window is made, so that what it sets for the application already holds
    // when the controls are created. The window is not shown here; it serves for its controls,
    // whose fonts and sizes the measuring takes.
    frmSetup::prepareApplication(app);
    frmSetup window;
    for (const Shown& item : shownTexts(d)) {
        const QWidget* widget = window.widget(item.control);
        const TextFit::Measure m = TextFit::measure(*widget, item.text);
        if (m.fits) {
            continue;
        }
        QString shownText = item.text;
        // Turned back into the \n of the description, so that a finding stays on one line and its
        // text can be searched for in the file.
        shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        warning(QStringLiteral("%1 %2 does not fit %3: it needs %4x%5 pixels, the control "
                               "has %6x%7, so part of it is cut off")
                    .arg(item.key, quoted(shownText), QLatin1String(controlName(item.control)))
                    .arg(m.needed.width())
                    .arg(m.needed.height())
                    .arg(m.available.width())
                    .arg(m.available.height()));
    }
    checkFixedCaptions(window, shownTexts(d));
}

QString slashed(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Words one refusal of the tree listing. checkTree collects them and calls this for each after the
// listing, so a medium with several problems gets them all in one run.
void reportRefusal(const HostTree::Refusal& refusal, const QString& folder, const QString& name) {
    // The host path shows every name as the medium holds it, bytes that are
    // no UTF-8 as \xHH; the listing reads below the real path.
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QString host = refusal.hostPath();
    // Puts the folder's name in place of its real path: when Game is a link to /m/data, a refusal
    // for /m/data/a.txt is shown as "Game/a.txt". The slash in the comparison keeps /m/data2 from
    // passing for a path below /m/data. A path that does not lie there is shown by its Windows
    // path instead.
    const QString path =
        quoted(host.startsWith(real + QLatin1Char('/')) ? name + host.mid(real.size())
                                                        : slashed(refusal.windowsPath()));
    const QString other = quoted(slashed(refusal.other()));
    // Names each kind without a default, unlike checkMediumEntry, so that a compiler that checks
    // switches over enumerations can point out a new kind that has no wording yet.
    switch (refusal.problem()) {
        case HostTree::Problem::kLinkOutside:
        case HostTree::Problem::kLinkOutsideMedium:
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
            error(QStringLiteral("the symbolic link %1 points to nothing (%2)").arg(path, other));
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
            error(QStringLiteral("%1 and %2 differ only in letter case: on Windows they are one "
                                 "name, and the installer stops rather than lose one")
                      .arg(path, other));
            break;
        case HostTree::Problem::kNotAFile:
            error(QStringLiteral("%1 is neither a file nor a folder (a device, named pipe or "
                                 "socket): the installer cannot copy it and stops")
                      .arg(path));
            break;
    }
}

// Checks the folder as an entry of its medium first and what lies below it second, since a listing
// through a link that leads out would judge another tree.
void checkTree(const QString& folder) {
    QString top = folder;
    // With a slash at the end the name taken below would be empty: "/m/Game/" has to become
    // "/m/Game" to give "Game". The size test leaves "/" as it is.
    while (top.size() > 1 && top.endsWith(QLatin1Char('/'))) {
        top.chop(1);
    }
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text and a relative "Game"
    // is its own name.
    const QString name = top.mid(top.lastIndexOf(QLatin1Char('/')) + 1);
    // The game folder itself is an entry of the medium's folder: a link
    // that leads out of it would have the installer copy another tree.
    if (!checkMediumEntry(QFileInfo(top).absolutePath(), name, QStringLiteral("the game folder"))) {
        return;
    }
    // Every problem, one line each, in the listing's order.
    std::vector<HostTree::Refusal> refusals;
    // Given a vector, the listing puts its refusals there, and the loop sees the entries it could
    // list. A folder that cannot be read still ends the listing with HostError.
    try {
        for (const HostTree::Entry& entry :
             HostTree::list(QFile::encodeName(top), name, {}, &refusals)) {
            if (entry.nameFromCp932) {
                // A warning and not an error, as the installer can decode the name and installs
                // the file, if under another spelling than the bytes suggest to other programs.
                warning(QStringLiteral("the name of %1 is not UTF-8: the installer reads it as "
                                       "code page 932 and installs it as %2; name it in UTF-8 to "
                                       "ship it as it installs")
                            .arg(quoted(HostTree::escapedName(entry.hostPath)),
                                 quoted(slashed(entry.path))));
            }
        }
    } catch (const HostError& failure) {
        error(QStringLiteral("cannot read %1: %2").arg(quoted(top), failure.message()));
    }
    // Stands after the try block, so that refusals collected before a HostError are printed as
    // well.
    for (const HostTree::Refusal& refusal : refusals) {
        reportRefusal(refusal, top, name);
    }
}

// Why the library could not decode a tune, by its result code.
QString whyNotDecoded(int32_t code) {
    // The phrases have no subject because checkMusic puts the tune's path in front of them. It
    // asks for negative codes only, so the default covers the negative ones not listed.
    switch (code) {
        case -2:
            return QStringLiteral("cannot be opened");
        case -3:
            return QStringLiteral(
                "is not an Ogg Vorbis file (or is cut off before its first "
                "sound)");
        case -4:
            return QStringLiteral("gives no channel count and sample rate");
        case -5:
            return QStringLiteral("is too long for a WAV file, or its length is unknown");
        default:
            return QStringLiteral(
                "is damaged, or is a chain of streams that differ in sample "
                "rate or channels");
    }
}

// The tunes directly in the music folder: each decoded by the library as the
// installer decodes it (a tune it cannot decode is listed at the end of the
// install, with no copies), and two tunes whose copies would share a name.
void checkMusic(const QString& folder) {
    QString top = folder;
    while (top.size() > 1 && top.endsWith(QLatin1Char('/'))) {
        top.chop(1);
    }
    const QString& shownFolder = top;
    // Filled in name order, so that two runs over the same folder give their findings in the same
    // order.
    QStringList sources;
    for (const QString& name :
         QDir(top).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (MusicNames::isMusicSource(name)) {
            sources << name;
        }
    }
    // Works on the names alone and comes before the decoding, so clashes are reported even when
    // the library cannot be loaded.
    for (const MusicNames::Clash& clash : MusicNames::clashes(sources)) {
        error(QStringLiteral("%1 and %2 would both get the copy %3: one tune would stand in for "
                             "the other; rename one of them")
                  .arg(quoted(shownFolder + QLatin1Char('/') + clash.first),
                       quoted(shownFolder + QLatin1Char('/') + clash.second), quoted(clash.copy)));
    }
    QvoggLibrary library(HostProgram::folder());
    for (const QString& name : sources) {
        const QByteArray path = (top + QLatin1Char('/') + name).toUtf8();
        int32_t code = 0;
        try {
            code = library.OggToWavQv(path, 0);
            library.OggToWavQv(path, 5);
        } catch (const HostError& failure) {
            error(QStringLiteral("cannot load the music converter: %1").arg(failure.message()));
            // Leaves at the first failure: a library that does not load would fail for each
            // further tune alike and repeat the same line.
            return;
        }
        if (code < 0) {
            // Leaves the exit status alone, because the install itself goes on without this tune's
            // copies.
            warning(QStringLiteral("%1 %2: the installer cannot convert it and lists it at the "
                                   "end of the install")
                        .arg(quoted(shownFolder + QLatin1Char('/') + name), whyNotDecoded(code)));
        }
    }
}

// The box figure: a new install of the medium into a fresh prefix of its own,
// on the block size of most disks.
int printNeed(const QString& medium) {
    using namespace ProfileKeys;
    const QTemporaryDir prefix;
    // Returns 2 without a finding, since nothing has been learned about the medium yet.
    if (!prefix.isValid()) {
        std::fprintf(stderr, "qvsetup-check: cannot make a temporary folder\n");
        return 2;
    }
    // Set before the first call that maps a path, so that the computation works on a prefix of its
    // own and not on the one the user has. The path lies inside the temporary folder and does not
    // exist yet; it goes with that folder when the function returns.
    qputenv("WINEPREFIX", QFile::encodeName(prefix.filePath(QStringLiteral("prefix"))));
    const Description d(medium + QStringLiteral("/") + QLatin1String(kSetupDescriptionFile));
    const QString folder = d.value(Information::kSection, Information::kFolder);
    // Throws HostError when no drive of the prefix holds the medium; main catches it and ends with
    // status 1.
    const QString mediumWindows = clsPath::hostFolder(medium);
    const clsFso fso;
    // The inner call joins the medium and the folder, the outer one, with an empty name, adds the
    // closing backslash: "Z:\m" and "Game" give "Z:\m\Game" and then "Z:\m\Game\".
    const QString gameFolder = clsPath::AddPath(QString(), clsPath::AddPath(folder, mediumWindows));
    SourceTree tree;
    // Without a game folder the tree stays empty, and the plan is still measured with what else
    // the medium holds.
    if (fso.FolderExists(gameFolder)) {
        tree.folder = gameFolder;
        tree.entries = fso.ListTree(gameFolder, {});
    }
    const InstallNeed::Plan plan = InstallNeed::planFor(
        fso, tree, clsPath::AddPath(folder, QStringLiteral("C:\\Program Files")), false,
        clsPath::AddPath(QLatin1String(KeptUninstaller::kProgramFile), mediumWindows),
        mediumWindows, d.value(Information::kSection, Information::kHelp),
        d.value(Information::kSection, Information::kMusic),
        clsPath::AddPath(folder, QStringLiteral("C:\\Record")), nullptr);
    const InstallNeed::Need need = InstallNeed(fso).measure(plan);
    // The total holds one share that none of the three figures after it shows, passingInstall.
    // With tree 100, music 50, record 10, passingInstall 20 and passingRecord 5, the line is
    // "need: 185 100 50 15".
    const uint64_t total =
        need.tree + need.music + need.record + need.passingInstall + need.passingRecord;
    // The casts match %llu, as the type behind uint64_t differs between platforms.
    std::printf("need: %llu %llu %llu %llu\n", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(need.tree),
                static_cast<unsigned long long>(need.music),
                static_cast<unsigned long long>(need.record + need.passingRecord));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the branches below, where an argument that begins with a dash and has no
    // second one ends in the usage error.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Kept apart from the other checks, since it does not use the error count and returns its own
    // status.
    if (argc == 3 && std::strcmp(argv[1], "--need") == 0) {
        try {
            const int status = printNeed(QFile::decodeName(argv[2]));
            std::fflush(stdout);
            return status;
        } catch (const HostError& failure) {
            // Goes to stderr, so that a script that reads stdout finds either the figures or
            // nothing.
            std::fprintf(stderr, "qvsetup-check: %s\n", failure.userText().toUtf8().constData());
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--tree") == 0) {
        checkTree(QFile::decodeName(argv[2]));
    } else if (argc == 3 && std::strcmp(argv[1], "--music") == 0) {
        checkMusic(QFile::decodeName(argv[2]));
    } else if (argc == 2 && argv[1][0] != '-') {
        // A file whose name begins with a dash does not get here; it has to be given as ./-name.
        const QString file = QFile::decodeName(argv[1]);
        if (!QFile::exists(file)) {
            // Told here once, as the checks on a missing file would otherwise report each required
            // key as empty.
            std::fprintf(stderr, "qvsetup-check: no such file %s\n", argv[1]);
            return 1;
        }
        checkDescription(argc, argv, file);
    } else {
        std::fputs(kUsage, stderr);
        // Differs from 1, so that a calling script can tell a wrong call from a medium with
        // errors.
        return 2;
    }
    std::fflush(stdout);
    return g_errors == 0 ? 0 : 1;
}
