// SPDX-License-Identifier: MIT
#include "InstallerLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>
#include <atomic>
#include <cstdlib>

#include "ConsoleCharset.h"

namespace {

// Chooses between Japanese and English and loads the matching Qt translation. The choice comes
// from a name through named() or from the locale variables through fromEnvironment(), and is kept
// in this atomic by choose(). Since install() reads it once, choose() has to run first; a later
// change does not swap the translator already installed.
std::atomic<InstallerLanguage::Language> g_chosen{InstallerLanguage::Language::japanese};

// An unset variable and an empty one both come back empty, so forMessages() passes over either.
QByteArray variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? QByteArray() : QByteArray(value);
}

// The language part of a locale or LANGUAGE entry: "en" of "en_US.UTF-8@x".
QByteArray languageCode(const QByteArray& locale) {
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@') {
        ++end;
    }
    return locale.left(end).toLower();
}

std::optional<InstallerLanguage::Language> ofCode(const QByteArray& code) {
    if (code == "ja") {
        return InstallerLanguage::Language::japanese;
    }
    if (code == "en") {
        return InstallerLanguage::Language::english;
    }
    return std::nullopt;
}

}  // namespace

InstallerLanguage::Environment InstallerLanguage::Environment::current() {
    return {variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"), variable("LANGUAGE")};
}

std::optional<InstallerLanguage::Language> InstallerLanguage::named(const QString& name) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("ja") || lower == QLatin1String("japanese")) {
        return Language::japanese;
    }
    if (lower == QLatin1String("en") || lower == QLatin1String("english")) {
        return Language::english;
    }
    return std::nullopt;
}

InstallerLanguage::Language InstallerLanguage::forMessages(const Environment& environment) {
    QByteArray locale = environment.lcAll;
    if (locale.isEmpty()) {
        locale = environment.lcMessages;
    }
    if (locale.isEmpty()) {
        locale = environment.lang;
    }
    // Tested before LANGUAGE, which these locales switch off. The match is exact: C.UTF-8 goes on
    // to the list below.
    if (locale.isEmpty() || locale == "C" || locale == "POSIX") {
        return Language::japanese;  // the texts as written: an unknown desktop
    }
    // With LANG=de_DE.UTF-8 and LANGUAGE=fr:en_GB:ja, fr gives no language and en_GB gives
    // English, so ja is not reached. An empty list yields one empty entry, which matches nothing,
    // and the locale decides.
    for (const QByteArray& entry : environment.language.split(':')) {
        if (const std::optional<Language> language = ofCode(languageCode(entry))) {
            return *language;
        }
    }
    return ofCode(languageCode(locale)).value_or(Language::japanese);
}

InstallerLanguage::Language InstallerLanguage::fromEnvironment(bool console) {
    // Comes before the locale variables, so even a Japanese locale gives English on such a
    // terminal.
    if (console && !ConsoleCharset::current().holdsJapanese()) {
        return Language::english;
    }
    return forMessages(Environment::current());
}

InstallerLanguage::Language InstallerLanguage::chosen() { return g_chosen.load(); }

void InstallerLanguage::choose(Language language) { g_chosen.store(language); }

QString InstallerLanguage::catalogue() { return QStringLiteral(":/i18n/qvsetup_en.qm"); }

bool InstallerLanguage::install(QCoreApplication& app) {
    // The application owns the translator as its parent, which keeps it alive after this returns;
    // on failure it is deleted at once.
    auto* translator = new QTranslator(&app);
    const bool loaded = chosen() == Language::english
                            ? translator->load(catalogue())
                            : translator->load(QStringLiteral("qtbase_ja"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
