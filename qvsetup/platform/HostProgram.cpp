// SPDX-License-Identifier: MIT
#include "HostProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "AllowedCpus.h"

QString HostProgram::file() {
    // readlink does not say whether it cut the target short: a result that
    // fills the whole buffer is read again with a larger one.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return QString::fromUtf8(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

QString HostProgram::folder() {
    const QString program = file();
    if (program.isEmpty()) {
        return QString();
    }
    const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : program.left(slash);
}

int HostProgram::processors() { return AllowedCpus::count(); }

std::optional<int> HostProgram::positiveNumberFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 1024) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}
