// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

class ConsoleOutput;

// Questions of the text wizard, answered on standard input. Every question
// gives no answer (an empty optional) when the input has ended or SIGINT or
// SIGTERM arrived while it waited: the caller then takes the way out that
// closing the window would take.
class ConsolePrompt {
public:
    explicit ConsolePrompt(ConsoleOutput& output) : m_output(output) {}

    // A line of text; the empty line gives byDefault.
    std::optional<QString> text(const QString& question, const QString& byDefault);

    // y or n (also yes, no, in any case); the empty line gives byDefault.
    // Anything else asks again.
    std::optional<bool> yesNo(const QString& question, bool byDefault);

    // One of the letters (lower case); the empty line gives byDefault.
    // Anything else asks again.
    std::optional<QChar> choose(const QString& question, const QString& letters, QChar byDefault);

private:
    std::optional<QString> readAnswer(const QString& question);

    ConsoleOutput& m_output;
};
