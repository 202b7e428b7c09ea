#include "HostProgram.h"

#include <unistd.h>

#include <vector>

QString HostProgram::folder() {
    // readlink does not say whether it cut the target short: a result that
    // fills the whole buffer is read again with a larger one.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            const QString program = QString::fromUtf8(buffer.data(), length);
            const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
            return slash <= 0 ? QStringLiteral("/") : program.left(slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}
