// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <array>

namespace {

// One option of the command line: its name, the name of its value (empty
// for a switch) and its line in the help text.
struct OptionRow {
    const char* name;
    const char* valueName;
    const char* description;
};

constexpr std::array kOptions = {
    OptionRow{"silent", "", "install without questions: every screen's Next is taken"},
    OptionRow{"text", "", "the wizard in the terminal: its screens, prompts and questions"},
    OptionRow{"dir", "PATH",
              "install into PATH instead of the offered folder: a Windows path\n"
              "(C:\\Games\\Game) or an absolute host path, which maps through the\n"
              "prefix's drives"},
    OptionRow{"desktop", "", "tick the desktop shortcut box on the finish screen"},
    OptionRow{"no-desktop", "", "untick it (removes an existing desktop shortcut)"},
    OptionRow{"menu", "", "tick the Start menu shortcut box on the finish screen"},
    OptionRow{"no-menu", "", "untick it (removes an existing Start menu shortcut)"},
    OptionRow{"log", "FILE", "append every printed line to FILE too"},
    OptionRow{"medium", "DIR",
              "install from the distribution medium in DIR (its qvsetup.ini, game\n"
              "folder and help file) instead of the folder of this program"},
    OptionRow{"uninstall", "",
              "remove the installed game instead: what its installs wrote and\n"
              "nobody changed since; saves and changed files stay"},
    OptionRow{"help", "", "show this help and exit"},
    OptionRow{"version", "", "show the version and exit"},
};

// Options that set what a console front end chooses; they need --silent or
// --text.
constexpr std::array kConsoleOnly = {"dir", "desktop", "no-desktop", "menu", "no-menu", "log"};
// Options of the install's screens, which a removal has not.
constexpr std::array kInstallOnly = {"dir", "desktop", "no-desktop", "menu", "no-menu"};

QString optionName(const OptionRow& row) { return QString::fromLatin1(row.name); }

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(optionName(row));
        if (*row.valueName != '\0') {
            option.setValueName(QString::fromLatin1(row.valueName));
        }
        parser.addOption(option);
    }

    CommandLine result;
    const auto wrong = [&](const QString& text) {
        result.m_mode = Mode::usageError;
        result.m_error = text;
        return result;
    };
    if (!parser.parse(arguments)) {
        return wrong(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return wrong(QStringLiteral("unexpected argument: ") +
                     parser.positionalArguments().first());
    }
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };

    if (isSet("help")) {
        result.m_mode = Mode::help;
        return result;
    }
    if (isSet("version")) {
        result.m_mode = Mode::version;
        return result;
    }
    if (isSet("silent") && isSet("text")) {
        return wrong(QStringLiteral("--silent and --text cannot be given together"));
    }
    for (const auto& [on, off] :
         {std::pair{"desktop", "no-desktop"}, std::pair{"menu", "no-menu"}}) {
        if (isSet(on) && isSet(off)) {
            return wrong(QStringLiteral("--%1 and --%2 cannot be given together")
                             .arg(QLatin1String(on), QLatin1String(off)));
        }
    }
    for (const OptionRow& row : kOptions) {
        if (*row.valueName != '\0' && parser.values(optionName(row)).size() > 1) {
            return wrong(QStringLiteral("--%1 can be given only once").arg(optionName(row)));
        }
    }
    result.m_medium = parser.value(QStringLiteral("medium"));
    if (isSet("medium") && result.m_medium.isEmpty()) {
        return wrong(QStringLiteral("--medium needs a folder"));
    }
    result.m_uninstall = isSet("uninstall");
    if (result.m_uninstall) {
        for (const char* name : kInstallOnly) {
            if (isSet(name)) {
                return wrong(QStringLiteral("--%1 cannot be given with --uninstall")
                                 .arg(QLatin1String(name)));
            }
        }
    }
    if (isSet("silent")) {
        result.m_mode = Mode::silent;
    } else if (isSet("text")) {
        result.m_mode = Mode::text;
    } else {
        for (const char* name : kConsoleOnly) {
            if (isSet(name)) {
                return wrong(
                    QStringLiteral("--%1 needs --silent or --text").arg(QLatin1String(name)));
            }
        }
        return result;
    }

    result.m_dir = parser.value(QStringLiteral("dir"));
    result.m_log = parser.value(QStringLiteral("log"));
    if (isSet("dir") && result.m_dir.isEmpty()) {
        return wrong(QStringLiteral("--dir needs a folder"));
    }
    if (isSet("log") && result.m_log.isEmpty()) {
        return wrong(QStringLiteral("--log needs a file"));
    }
    if (isSet("desktop") || isSet("no-desktop")) {
        result.m_desktop = isSet("desktop");
    }
    if (isSet("menu") || isSet("no-menu")) {
        result.m_menu = isSet("menu");
    }
    return result;
}

QString CommandLine::usageLine() {
    return QStringLiteral(
        "usage: qvsetup [--silent | --text] [--dir PATH] [--[no-]desktop] [--[no-]menu] "
        "[--log FILE]\n"
        "               [--medium DIR]\n"
        "       qvsetup --uninstall [--silent | --text] [--log FILE]\n"
        "       qvsetup --help | --version\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("qvsetup ") + QStringLiteral(QV_VERSION) + QLatin1Char('\n');
}

QString CommandLine::helpText() {
    QString text = usageLine();
    text += QStringLiteral(
        "\n"
        "Installs the game of the distribution medium that holds this program (or of\n"
        "the one --medium names), as its setup description qvsetup.ini says. Without\n"
        "options it opens the setup window; without a display it runs the same wizard\n"
        "in the terminal when standard input is one, and otherwise says so and ends.\n"
        "\n"
        "Options:\n");
    for (const OptionRow& row : kOptions) {
        QString head = QStringLiteral("  --") + optionName(row);
        if (*row.valueName != '\0') {
            head += QLatin1Char(' ') + QString::fromLatin1(row.valueName);
        }
        head = head.leftJustified(18);
        const QStringList lines = QString::fromLatin1(row.description).split(QLatin1Char('\n'));
        text += head + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            text += QString(18, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
        }
    }
    text += QStringLiteral(
        "\n"
        "--dir, the shortcut options and --log need --silent or --text. Without\n"
        "--desktop/--menu the boxes stay as the finish screen shows them: ticked for the\n"
        "shortcuts that exist already. SIGINT or SIGTERM cancels at the next file\n"
        "boundary, as a confirmed Cancel does: the files copied so far stay.\n"
        "\n"
        "Exit status:\n"
        "  0  installed (left through the finish screen)\n"
        "  1  an error, or a folder that the install step refused\n"
        "  2  cancelled, by the user or by a signal; also wrong arguments\n"
        "  3  with --silent or --text: refused by the version rules of a patch (the\n"
        "     shortcut choices and the marker files are still applied, as the refusal\n"
        "     screen's Next does; the window ends with 0 there)\n"
        "With --uninstall: 0 removed, 1 an error or nothing known to remove (no\n"
        "install manifest), 2 declined. --silent answers its question Yes.\n"
        "\n"
        "The installation goes into the Wine prefix WINEPREFIX, else ~/.wine when it\n"
        "exists, else ~/.local/share/qvsetup.\n");
    return text;
}
