// SPDX-License-Identifier: MIT
#include "InstallRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Starts the installer as a child process with a controlled environment, waits for it, and turns
// its tab-separated output into a RunResult. Before the start, the inherited environment is merged
// with overrides and, when any fault is asked for, with the shim's settings. Output, errors and
// logged moments go through files in home, which are read back once the child has ended.
// Separately, snapshot describes a folder tree as a sorted map and differences compares two such
// maps, so a test can tell what a run changed.
extern char** environ;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// canonicalFilePath gives an empty string for a path that does not exist, so the folder is created
// first.
QString canonical(const QString& path) {
    QDir().mkpath(path);
    return QFileInfo(path).canonicalFilePath();
}

// Mode 0700 because an XDG runtime folder must be open to its owner only; Qt checks this at start.
QString privateFolder(const QString& path) {
    const QString folder = canonical(path);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

}  // namespace

RunResult runInstaller(const QString& home, const QString& prefix, const QString& medium,
                       const Faults& faults, const QStringList& consoleArguments) {
    QDir().mkpath(home + QStringLiteral("/.config"));
    const QString output = home + QStringLiteral("/run-output.txt");
    const QString errors = home + QStringLiteral("/run-errors.txt");
    const QString moments = home + QStringLiteral("/run-moments.txt");
    // A list left by an earlier run in the same home would otherwise be read as this run's. The
    // output and error files need no such step, since they are opened with O_TRUNC.
    QFile::remove(moments);

    QMap<QByteArray, QByteArray> overrides = {
        {"HOME", QFile::encodeName(home)},
        {"XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config"))},
        {"XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share"))},
        {"XDG_RUNTIME_DIR", QFile::encodeName(privateFolder(home + QStringLiteral("/runtime")))},
        {"WINEPREFIX", QFile::encodeName(prefix)},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        // Two library workers on any machine: the medium's longest tune is
        // then decoded in segments, its full copy written while it decodes.
        {"QVOGG_THREADS", "2"},
    };
    // Logging moments counts as a fault here, so a run can be logged without anything going wrong
    // in it. With no fault set, the shim is not loaded at all.
    if (faults.any()) {
        overrides["LD_PRELOAD"] = QV_FAULT_SHIM;
        overrides["QV_FAULT_ROOT"] =
            QFile::encodeName(canonical(prefix + QStringLiteral("/drive_c")));
        // The shim comes before a sanitizer's runtime in a sanitized build.
        QByteArray asan = qgetenv("ASAN_OPTIONS");
        // Options already set are kept: "detect_leaks=0" becomes
        // "detect_leaks=0:verify_asan_link_order=0", and an empty value gets no leading colon.
        overrides["ASAN_OPTIONS"] =
            (asan.isEmpty() ? asan : asan + ':') + "verify_asan_link_order=0";
        // Zero is a real setting for the three numbers (a space of 0 is a full drive), so only
        // negative values mean "not asked for".
        if (faults.killAt >= 0) {
            overrides["QV_FAULT_KILL_AT"] = QByteArray::number(faults.killAt);
        }
        if (faults.space >= 0) {
            overrides["QV_FAULT_SPACE"] = QByteArray::number(faults.space);
        }
        if (faults.free >= 0) {
            overrides["QV_FAULT_FREE"] = QByteArray::number(faults.free);
        }
        if (!faults.unreadable.isEmpty()) {
            overrides["QV_FAULT_UNREADABLE"] = QFile::encodeName(faults.unreadable);
        }
        if (!faults.readOnly.isEmpty()) {
            overrides["QV_FAULT_READONLY"] = QFile::encodeName(faults.readOnly);
        }
        if (faults.logMoments) {
            overrides["QV_FAULT_LOG"] = QFile::encodeName(moments);
        }
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray text(*entry);
        const QByteArray name = text.left(text.indexOf('='));
        // Inherited entries that have an override are left out, because a name present twice would
        // leave it open which value the child sees. LD_PRELOAD is dropped even without faults, so
        // a preload of the test process does not reach the installer.
        if (!overrides.contains(name) && name != "LD_PRELOAD") {
            environment.push_back(text.toStdString());
        }
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        environment.push_back((it.key() + '=' + it.value()).toStdString());
    }
    // These pointers refer into the strings of environment, which must not grow or change from
    // here until the spawn. The same holds for argv and arguments below.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    std::vector<std::string> arguments = {QV_FAULT_INSTALL,
                                          QFile::encodeName(medium).toStdString()};
    if (!consoleArguments.isEmpty()) {
        // The new list is complete before it is assigned, so arguments[1] still reads the medium
        // from the old one.
        arguments = {QV_SETUP_PROGRAM, "--medium", arguments[1]};
        for (const QString& argument : consoleArguments) {
            arguments.push_back(QFile::encodeName(argument).toStdString());
        }
    }
    const std::string& program = arguments.front();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What a test typed for the text wizard, when it wrote any.
    const QByteArray input = QFile::encodeName(home + QStringLiteral("/run-input.txt"));
    posix_spawn_file_actions_addopen(
        &actions, 0, QFile::exists(QFile::decodeName(input)) ? input.constData() : "/dev/null",
        O_RDONLY, 0);
    // The actions object keeps its own copy of the path, so the temporary from encodeName may end
    // with this statement.
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(output).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, QFile::encodeName(errors).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, and takes argv[0] as a
    // path without searching PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    // Without a child there is nothing to wait for; the result keeps exited false and status -1,
    // and the transcript gives the reason.
    if (spawned != 0) {
        result.transcript =
            QStringLiteral("cannot start %1: %2")
                .arg(QString::fromStdString(program), QString::fromLocal8Bit(strerror(spawned)));
        return result;
    }
    // A run that hangs (a dialog nobody answers) must not hang the test.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        // WNOHANG returns 0 while the child runs, which leads to the deadline check and a short
        // sleep. An interrupted call is tried again; any other error ends the loop, since waiting
        // longer would not help.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This call blocks until the killed child is reaped, and it fills in status, so a run
            // over its time is reported with exited false and status 9 (SIGKILL).
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exited = WIFEXITED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);

    const QString printed = QString::fromUtf8(readAll(output));
    for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString kind = line.section(QLatin1Char('\t'), 0, 0);
        // Everything after the first tab is kept, further tabs included: "screen\tA\tB\tC" is
        // stored as "A | B | C". Lines of other kinds, such as "end", show up in the transcript
        // only.
        const QString rest = line.section(QLatin1Char('\t'), 1);
        if (kind == QLatin1String("screen")) {
            result.screens << QString(rest).replace(QLatin1Char('\t'), QLatin1String(" | "));
        } else if (kind == QLatin1String("box")) {
            result.boxes << rest;
        }
    }
    if (faults.logMoments) {
        result.moments =
            QString::fromUtf8(readAll(moments)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The three texts go into one arg call, so a "%1" that the installer happened to print is not
    // taken for a placeholder.
    result.transcript = QStringLiteral("status %1%2\n%3%4")
                            .arg(result.status)
                            .arg(result.exited ? QString() : QStringLiteral(" (signal)"), printed,
                                 QString::fromUtf8(readAll(errors)));
    return result;
}

// The folder must come without a trailing slash, as one character more than its length is cut from
// each path. Links are not followed: the iterator does not descend into them, and lstat describes
// the link itself, which ends up as "other". QDir::System keeps broken links in the listing.
QMap<QString, QString> snapshot(const QString& folder) {
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            continue;
        }
        const QString relative = path.mid(folder.size() + 1);
        // The mode is written in octal and includes the setuid, setgid and sticky bits; 0644
        // becomes "644".
        const QString mode = QString::number(st.st_mode & 07777, 8);
        if (S_ISDIR(st.st_mode)) {
            entries[relative] = QStringLiteral("folder ") + mode;
        } else if (S_ISREG(st.st_mode)) {
            const QByteArray sum =
                QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1).toHex().left(12);
            entries[relative] = QStringLiteral("file %1 %2 %3")
                                    .arg(mode)
                                    .arg(static_cast<qlonglong>(st.st_size))
                                    .arg(QString::fromLatin1(sum));
        } else {
            entries[relative] = QStringLiteral("other ") + mode;
        }
    }
    return entries;
}

// The first pass finds missing and changed entries, the second those that only actual has. Within
// each pass the lines follow the map's key order, so equal inputs give equal text.
QString differences(const QMap<QString, QString>& expected, const QMap<QString, QString>& actual) {
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key())) {
            lines << QStringLiteral("missing  %1 (%2)").arg(it.key(), it.value());
        } else if (actual[it.key()] != it.value()) {
            lines << QStringLiteral("differs  %1: %2, expected %3")
                         .arg(it.key(), actual[it.key()], it.value());
        }
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key())) {
            lines << QStringLiteral("extra    %1 (%2)").arg(it.key(), it.value());
        }
    }
    return lines.join(QLatin1Char('\n'));
}
