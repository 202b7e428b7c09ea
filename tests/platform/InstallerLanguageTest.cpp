// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "ConsoleCharset.h"
#include "HostError.h"
#include "InstallerLanguage.h"

namespace {

using Language = InstallerLanguage::Language;

// Checks how the language of the messages follows from the locale variables, how text is written
// in a terminal's character set, and that the English texts reach an error message. The first two
// are tables of inputs with their results. The last needs an application object to install the
// catalogue into, and sets a language that outlasts the test, so it goes back to Japanese at its
// end.
TEST(InstallerLanguage, ReadsTheLocaleAsGettextDoes) {
    struct Row {
        const char* name;
        InstallerLanguage::Environment environment;  // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
        Language expected;
    } rows[] = {
        {"nothing set", {}, Language::japanese},
        {"C", {"", "", "C", ""}, Language::japanese},
        {"POSIX", {"", "", "POSIX", ""}, Language::japanese},
        {"Japanese", {"", "", "ja_JP.UTF-8", ""}, Language::japanese},
        {"English", {"", "", "en_US.UTF-8", ""}, Language::english},
        {"British, no codeset", {"", "", "en_GB", ""}, Language::english},
        {"another language", {"", "", "de_DE.UTF-8", ""}, Language::japanese},
        {"LC_ALL wins", {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ""}, Language::japanese},
        {"LC_MESSAGES before LANG", {"", "en_US.UTF-8", "ja_JP.UTF-8", ""}, Language::english},
        {"LANGUAGE over the locale", {"", "", "de_DE.UTF-8", "en_GB:de"}, Language::english},
        {"LANGUAGE's first known entry", {"", "", "en_US.UTF-8", "fr:ja:en"}, Language::japanese},
        {"LANGUAGE of nothing known", {"", "", "en_US.UTF-8", "fr:de"}, Language::english},
        {"LANGUAGE ignored in C", {"", "", "C", "en"}, Language::japanese},
        {"modifier", {"", "", "en_US@euro", ""}, Language::english},
    };
    // Japanese is the fallback for an unset locale and for a language without texts, such as
    // de_DE. In "fr:ja:en" the unknown fr is passed over and ja wins; "fr:de" holds nothing known,
    // so the locale en_US decides.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InstallerLanguage::forMessages(row.environment), row.expected);
    }
    // Names are matched without regard to case, and an unknown one gives nothing here instead of
    // falling back to Japanese.
    EXPECT_EQ(InstallerLanguage::named(QStringLiteral("en")), Language::english);
    EXPECT_EQ(InstallerLanguage::named(QStringLiteral("JA")), Language::japanese);
    EXPECT_EQ(InstallerLanguage::named(QStringLiteral("fr")), std::nullopt);
}

TEST(ConsoleCharset, WritesWhatTheSetHoldsAndQuestionMarksTheRest) {
    struct Row {
        const char* charset;
        bool japanese;
        QByteArray written;  // of "ゲーム: é"
    } rows[] = {
        {"UTF-8", true, QByteArray("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0: \xC3\xA9")},
        {"EUC-JP", true, QByteArray("\xA5\xB2\xA1\xBC\xA5\xE0: \x8F\xAB\xB1")},
        {"SHIFT_JIS", true, QByteArray("\x83\x51\x81\x5B\x83\x80: ?")},
        {"ANSI_X3.4-1968", false, QByteArray("???: ?")},
        {"ISO-8859-1", false, QByteArray("???: \xE9")},
        {"no-such-charset", false, QByteArray("???: ?")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.charset);
        const ConsoleCharset charset(row.charset);
        EXPECT_EQ(charset.holdsJapanese(), row.japanese);
        const QString text = QStringLiteral("ゲーム: é");
        EXPECT_EQ(charset.encode(text), row.written);
        // What the terminal sends back in its set reads as the same text.
        EXPECT_EQ(charset.encode(charset.decode(row.written)), row.written);
    }
    // The codeset is what stands between the dot and the '@' modifier; a locale without a dot has
    // none.
    EXPECT_EQ(ConsoleCharset::codesetOf("ja_JP.eucJP@x"), QByteArray("eucJP"));
    EXPECT_EQ(ConsoleCharset::codesetOf("C"), QByteArray());
}

// The English catalogue is built in, and its texts reach the host layer's
// messages.
TEST(InstallerLanguage, EnglishComesFromTheBuiltInCatalogue) {
    // QCoreApplication keeps references to argc and argv, so they are variables that live longer
    // than the application object.
    int argc = 1;
    char name[] = "platform-tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_TRUE(QFile::exists(InstallerLanguage::catalogue()));
    // The language is chosen first, since install is not told which one to load.
    InstallerLanguage::choose(Language::english);
    ASSERT_TRUE(InstallerLanguage::install(app));
    // The second path is empty and adds no line to the text, which has a single "Where:" line.
    const HostError error(HostOperation::CopyFile, QStringLiteral("C:\\a"), QString(), ENOSPC);
    EXPECT_EQ(error.userText(), QStringLiteral("The file could not be copied.\r\nWhere: C:\\a\r\n"
                                               "Reason: There is not enough space on the disk "
                                               "(ENOSPC)"));
    InstallerLanguage::choose(Language::japanese);
}

}  // namespace
