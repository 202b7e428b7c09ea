// SPDX-License-Identifier: MIT
#include "ConsolePrompt.h"

#include "ConsoleOutput.h"
#include "HostConsole.h"

// Puts questions through ConsoleOutput and turns the line read into a text, a yes or no, or a
// letter. The other methods all go through readAnswer, which follows each prompt with answered, so
// that the log holds question and answer together. They test for a missing answer before they look
// at its text, and an empty one selects the default. yesNo and choose repeat the question until
// the word is one they know.
std::optional<QString> ConsolePrompt::readAnswer(const QString& question) {
    m_output.prompt(question);
    QString line;
    if (HostConsole::readLine(line) != HostConsole::Read::line) {
        m_output.answered(QString());
        // On a terminal nobody pressed Enter, so the cursor still stands behind the question; this
        // empty line moves it on.
        m_output.line(QString());
        return std::nullopt;
    }
    m_output.answered(line);
    return line.trimmed();
}

std::optional<QString> ConsolePrompt::text(const QString& question, const QString& byDefault) {
    const std::optional<QString> answer = readAnswer(question);
    if (!answer) {
        return std::nullopt;
    }
    // readAnswer has trimmed the line, so one of blanks only counts as empty too.
    return answer->isEmpty() ? byDefault : *answer;
}

std::optional<bool> ConsolePrompt::yesNo(const QString& question, bool byDefault) {
    const QString full =
        question + (byDefault ? QStringLiteral(" [Y/n] ") : QStringLiteral(" [y/N] "));
    for (;;) {
        const std::optional<QString> answer = readAnswer(full);
        if (!answer) {
            return std::nullopt;
        }
        const QString word = answer->toLower();
        if (word.isEmpty()) {
            return byDefault;
        }
        // The English words in every language, and the Japanese ones too.
        if (word == QLatin1String("y") || word == QLatin1String("yes") ||
            word == QStringLiteral("はい")) {
            return true;
        }
        if (word == QLatin1String("n") || word == QLatin1String("no") ||
            word == QStringLiteral("いいえ")) {
            return false;
        }
    }
}

std::optional<QChar> ConsolePrompt::choose(const QString& question, const QString& letters,
                                           QChar byDefault) {
    for (;;) {
        const std::optional<QString> answer = readAnswer(question);
        if (!answer) {
            return std::nullopt;
        }
        if (answer->isEmpty()) {
            return byDefault;
        }
        const QString word = answer->toLower();
        // The size test keeps out "nc", which contains() would find in the letters "nc". The word
        // is in lower case by now, so the letters must be as well: "N" gives 'n'.
        if (word.size() == 1 && letters.contains(word.front())) {
            return word.front();
        }
    }
}
