// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QCoreApplication;

// The language of the installer's own texts. Japanese is the language they
// are written in and what a Japanese or an unknown desktop gets; English
// comes from the catalogue built into the program. Texts of the setup
// description are never translated.
class InstallerLanguage {
public:
    enum class Language { japanese, english };

    // The variables that choose a message language, as the C library's
    // message catalogues (gettext) read them.
    struct Environment {
        QByteArray lcAll;       // LC_ALL
        QByteArray lcMessages;  // LC_MESSAGES
        QByteArray lang;        // LANG
        QByteArray language;    // LANGUAGE: a list of languages separated by ':'
        static Environment current();
    };

    // The language of --language: "ja" or "en" (also "japanese", "english",
    // in any case); empty for anything else.
    static std::optional<Language> named(const QString& name);

    // The language that gettext would pick for the installer's catalogues:
    // the message locale is LC_ALL, else LC_MESSAGES, else LANG; LANGUAGE
    // overrides it unless that locale is C (or POSIX), and its first entry
    // that is Japanese or English wins. English only when the winner is an
    // English locale (en, en_US, en_GB.UTF-8…); Japanese otherwise.
    static Language forMessages(const Environment& environment);

    // The language for a front end on this process's surroundings: the
    // message locale's; a console front end also takes English when its
    // terminal's character set cannot hold Japanese (plain LANG=C).
    static Language fromEnvironment(bool console);

    // The process-wide choice (Japanese until chosen) that install() uses.
    static Language chosen();
    static void choose(Language language);

    // Installs the translations of the chosen language into the application:
    // the installer's English catalogue, or for Japanese Qt's own Japanese
    // translation (standard buttons read はい and いいえ). Returns false when a
    // translation could not be loaded; the texts are then Japanese, and Qt's
    // standard buttons English.
    static bool install(QCoreApplication& app);

    // The resource path of the built-in English catalogue.
    static QString catalogue();
};
