// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <array>

#include "InstallerLanguage.h"

namespace {

// One option of the command line: its name, the name of its value (empty
// for a switch) and its line in the help text.
struct OptionRow {
    // Written without dashes, as the parser wants it; the help and the error texts add them.
    const char* name;
    // Also decides the parsing: a name here makes the parser demand a value.
    const char* valueName;
    // The untranslated source text; a line break in it starts a new indented line in the help.
    const char* description;
};

// QT_TRANSLATE_NOOP only marks a text for the catalogue and leaves it a plain literal, so the
// table can be constexpr. The translation is looked up when helpText runs, after a language can
// have been installed. The order here is the order in the help.
constexpr std::array kOptions = {
    OptionRow{"silent", "",
              QT_TRANSLATE_NOOP("CommandLine",
                                "質問せずにインストールします: どの画面でも「次へ」を選びます")},
    OptionRow{"text", "",
              QT_TRANSLATE_NOOP("CommandLine",
                                "ウィザードを端末で進めます: 画面、入力、質問を端末に出します")},
    OptionRow{
        "dir", "PATH",
        QT_TRANSLATE_NOOP("CommandLine",
                          "示されたフォルダではなく PATH にインストールします: Windows のパス\n"
                          "(C:\\Games\\Game) か、プレフィックスのドライブを通して対応づけ\n"
                          "られるホストの絶対パス")},
    OptionRow{"desktop", "",
              QT_TRANSLATE_NOOP("CommandLine",
                                "終了画面のデスクトップのショートカットの欄をオンにします")},
    OptionRow{
        "no-desktop", "",
        QT_TRANSLATE_NOOP("CommandLine",
                          "その欄をオフにします (あるデスクトップのショートカットを削除します)")},
    OptionRow{"menu", "",
              QT_TRANSLATE_NOOP("CommandLine",
                                "終了画面のスタート メニューのショートカットの欄をオンにします")},
    OptionRow{"no-menu", "",
              QT_TRANSLATE_NOOP(
                  "CommandLine",
                  "その欄をオフにします (あるスタート メニューのショートカットを削除します)")},
    OptionRow{"log", "FILE",
              QT_TRANSLATE_NOOP("CommandLine", "出力するすべての行を FILE にも追記します")},
    OptionRow{"medium", "DIR",
              QT_TRANSLATE_NOOP("CommandLine",
                                "このプログラムのフォルダではなく、DIR にある配布メディア (その\n"
                                "qvsetup.ini、ゲームのフォルダ、説明書) からインストールします")},
    OptionRow{
        "uninstall", "",
        QT_TRANSLATE_NOOP("CommandLine",
                          "代わりにインストール済みのゲームを削除します: インストールが書き、\n"
                          "その後だれも変えていないものだけ。セーブや変えたファイルは残ります")},
    OptionRow{
        "language", "LANG",
        QT_TRANSLATE_NOOP("CommandLine",
                          "インストーラ自身の言葉を LANG (ja か en) にします。ないときはロケール\n"
                          "(LC_ALL、LC_MESSAGES、LANG、LANGUAGE) によります")},
    OptionRow{"help", "", QT_TRANSLATE_NOOP("CommandLine", "このヘルプを表示して終了します")},
    OptionRow{"version", "", QT_TRANSLATE_NOOP("CommandLine", "バージョンを表示して終了します")},
};

// Options that set what a console front end chooses; they need --silent or
// --text.
constexpr std::array kConsoleOnly = {"dir", "desktop", "no-desktop", "menu", "no-menu", "log"};
// Options of the install's screens, which a removal has not.
constexpr std::array kInstallOnly = {"dir", "desktop", "no-desktop", "menu", "no-menu"};

// Where the descriptions of the help's option list start.
constexpr qsizetype kColumn = 20;

QString optionName(const OptionRow& row) { return QString::fromLatin1(row.name); }

}  // namespace

// Checks run in a fixed order and the first failure is the one reported. An unknown option or a
// stray argument is an error even beside --help, but conflicts between options are looked at only
// after --help and --version: "--help --silent --text" shows the help.
CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes "-silent" mean the same as "--silent"; by default Qt would read it as a bundle of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(optionName(row));
        if (*row.valueName != '\0') {
            option.setValueName(QString::fromLatin1(row.valueName));
        }
        parser.addOption(option);
    }

    CommandLine result;
    // Returns a copy of result, so a language set earlier goes along with the error. Only the
    // pointer to source is kept, so it must be a string literal; null means that the first value
    // is the whole message.
    const auto wrong = [&](const char* source, const QStringList& values = {}) {
        result.m_mode = Mode::usageError;
        result.m_errorSource = source;
        result.m_errorArguments = values;
        return result;
    };
    // The language first: the errors below are written in it.
    const bool parsed = parser.parse(arguments);
    // For a repeated option value() gives the last one; the repeat itself is turned away further
    // down.
    const QString language = parser.value(QStringLiteral("language"));
    result.m_language = InstallerLanguage::named(language);
    if (!parsed) {
        // Comes before Qt's own message, so with an unknown option and a missing value together
        // the unknown option is named.
        if (!parser.unknownOptionNames().isEmpty()) {
            return wrong(QT_TRANSLATE_NOOP("CommandLine", "不明なオプションです: %1"),
                         {parser.unknownOptionNames().first()});
        }
        return wrong(nullptr, {parser.errorText()});  // Qt's own words: a missing value
    }
    if (!parser.positionalArguments().isEmpty()) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "余分な引数があります: %1"),
                     {parser.positionalArguments().first()});
    }
    // For a name that was never added, the parser just warns and answers false. The names in
    // kConsoleOnly and kInstallOnly must therefore match kOptions, or their checks silently stop
    // working.
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    if (isSet("language") && !result.m_language) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "--language には ja か en を指定します: %1"),
                     {language});
    }

    if (isSet("help")) {
        result.m_mode = Mode::help;
        return result;
    }
    if (isSet("version")) {
        result.m_mode = Mode::version;
        return result;
    }
    if (isSet("silent") && isSet("text")) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 と --%2 は一緒には指定できません"),
                     {QStringLiteral("silent"), QStringLiteral("text")});
    }
    // isSet cannot tell which of two options came last, so a contradictory pair is refused instead
    // of letting one win.
    for (const auto& [on, off] :
         {std::pair{"desktop", "no-desktop"}, std::pair{"menu", "no-menu"}}) {
        if (isSet(on) && isSet(off)) {
            return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 と --%2 は一緒には指定できません"),
                         {QLatin1String(on), QLatin1String(off)});
        }
    }
    // Only options with a value are checked: value() would quietly drop all but the last, while a
    // repeated switch changes nothing.
    for (const OptionRow& row : kOptions) {
        if (*row.valueName != '\0' && parser.values(optionName(row)).size() > 1) {
            return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 は一度だけ指定できます"),
                         {optionName(row)});
        }
    }
    // value() is empty both when the option is absent and for "--medium=", so isSet is needed to
    // tell a missing folder from the default.
    result.m_medium = parser.value(QStringLiteral("medium"));
    if (isSet("medium") && result.m_medium.isEmpty()) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 にはフォルダが必要です"),
                     {QStringLiteral("medium")});
    }
    // --log is not in kInstallOnly, so a removal on the console can still keep a log.
    result.m_uninstall = isSet("uninstall");
    if (result.m_uninstall) {
        for (const char* name : kInstallOnly) {
            if (isSet(name)) {
                return wrong(QT_TRANSLATE_NOOP("CommandLine",
                                               "--%1 は --uninstall と一緒には指定できません"),
                             {QLatin1String(name)});
            }
        }
    }
    if (isSet("silent")) {
        result.m_mode = Mode::silent;
    } else if (isSet("text")) {
        result.m_mode = Mode::text;
    } else {
        // The mode is still Mode::window here, also for a plain --uninstall. Options that only a
        // console front end reads are refused rather than ignored.
        for (const char* name : kConsoleOnly) {
            if (isSet(name)) {
                return wrong(
                    QT_TRANSLATE_NOOP("CommandLine", "--%1 には --silent か --text が必要です"),
                    {QLatin1String(name)});
            }
        }
        return result;
    }

    result.m_dir = parser.value(QStringLiteral("dir"));
    result.m_log = parser.value(QStringLiteral("log"));
    if (isSet("dir") && result.m_dir.isEmpty()) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 にはフォルダが必要です"),
                     {QStringLiteral("dir")});
    }
    if (isSet("log") && result.m_log.isEmpty()) {
        return wrong(QT_TRANSLATE_NOOP("CommandLine", "--%1 にはファイルが必要です"),
                     {QStringLiteral("log")});
    }
    // Stays empty when neither switch was given, which differs from false: --no-desktop gives
    // false. As both together were refused above, looking at the "on" switch alone decides.
    if (isSet("desktop") || isSet("no-desktop")) {
        result.m_desktop = isSet("desktop");
    }
    if (isSet("menu") || isSet("no-menu")) {
        result.m_menu = isSet("menu");
    }
    return result;
}

QString CommandLine::usageLine() {
    // The second and third lines line up under the first one's "qvsetup".
    const QString head = tr("使い方: ");
    // Worked out from the translated lead word: one of seven characters gives seven spaces. The
    // eight spaces before --medium then stand for "qvsetup " and bring it under the first option.
    const QString indent(head.size(), QLatin1Char(' '));
    return head +
           QStringLiteral(
               "qvsetup [--silent | --text] [--dir PATH] [--[no-]desktop] [--[no-]menu] "
               "[--log FILE]\n") +
           indent + QStringLiteral("        [--medium DIR] [--language LANG]\n") + indent +
           QStringLiteral("qvsetup --uninstall [--silent | --text] [--log FILE]\n") + indent +
           QStringLiteral("qvsetup --help | --version\n");
}

// Translated at each call, not in parse, because the language to use is itself a result of parse.
// Without an error both fields are empty and so is the text.
QString CommandLine::error() const {
    if (m_errorSource == nullptr) {
        return m_errorArguments.value(0);
    }
    QString message = QCoreApplication::translate("CommandLine", m_errorSource);
    // Each arg call fills the lowest marker left, so the values must be in the order of the
    // markers: "silent", "text" go to %1 and %2. Texts with two markers get only fixed option
    // names, so a percent sign typed by the user is never taken for a marker.
    for (const QString& argument : m_errorArguments) {
        message = message.arg(argument);
    }
    return message;
}

// QV_VERSION must be a string literal, since QStringLiteral accepts nothing else.
QString CommandLine::versionText() {
    return QStringLiteral("qvsetup ") + QStringLiteral(QV_VERSION) + QLatin1Char('\n');
}

// A new row in kOptions shows up in the option list by itself; the usage lines and the closing
// notes are written by hand and need their own change.
QString CommandLine::helpText() {
    QString help = usageLine();
    help +=
        tr("\n"
           "このプログラムのある配布メディア (または --medium の示すもの) のゲームを、その\n"
           "セットアップの説明 qvsetup.ini のとおりにインストールします。オプションがなけれ\n"
           "ばセットアップのウィンドウを開きます。ディスプレイがなければ、標準入力が端末の\n"
           "ときは同じウィザードを端末で進め、そうでなければそう告げて終わります。\n"
           "\n"
           "オプション:\n");
    for (const OptionRow& row : kOptions) {
        QString head = QStringLiteral("  --") + optionName(row);
        if (*row.valueName != '\0') {
            head += QLatin1Char(' ') + QString::fromLatin1(row.valueName);
        }
        // Pads to the column but never cuts: "  --language LANG" has 17 characters and gets 3
        // spaces. A head of 20 or more would run into its description.
        head = head.leftJustified(kColumn);
        const QStringList lines =
            QCoreApplication::translate("CommandLine", row.description).split(QLatin1Char('\n'));
        help += head + lines.first() + QLatin1Char('\n');
        // A translation may have a different number of lines than the source, so the count is
        // taken from the translated text.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            help += QString(kColumn, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
        }
    }
    // The exit statuses are spelled out in this text and must be kept equal to the kExit
    // constants.
    help +=
        tr("\n"
           "--dir、ショートカットのオプションと --log には --silent か --text が必要です。\n"
           "--desktop/--menu がなければ、欄は終了画面が示すまま (既にあるショートカットの欄が\n"
           "オン) です。SIGINT か SIGTERM を受けると、確認したキャンセルと同じく次のファイル\n"
           "の区切りで中止します: それまでにコピーしたファイルは残ります。\n"
           "\n"
           "終了コード:\n"
           "  0  インストールした (終了画面から抜けた)\n"
           "  1  エラー、またはインストールの段階が受け付けなかったフォルダ\n"
           "  2  ユーザーかシグナルによるキャンセル。引数の誤りも\n"
           "  3  --silent か --text で、パッチのバージョンの決まりにより断られた (拒否画面\n"
           "     の「次へ」と同じく、ショートカットの選択とマーカー ファイルは反映します。\n"
           "     ウィンドウではそこで 0 で終わります)\n"
           "--uninstall では: 0 削除した、1 エラーか削除できるものが分からない (インストール\n"
           "の記録がない)、2 断った。--silent はその質問に「はい」と答えます。\n"
           "\n"
           "インストール先は Wine のプレフィックス WINEPREFIX、なければ ~/.wine があればそこ、\n"
           "なければ ~/.local/share/qvsetup です。\n");
    return help;
}
