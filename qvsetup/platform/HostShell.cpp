// SPDX-License-Identifier: MIT
#include "HostShell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <optional>

#include "HostFiles.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WinePrefix.h"

namespace {

// Turns a command text or a Windows path into one detached process on the host. run and
// startProgram map a path with existingHostPath, which insists that it exists, then choose the
// command by the name's ending; addresses skip the mapping. Both end in spawn, which finds the
// executable, sets environment, streams and folder, and raises an error when the start fails. The
// output target is one variable shared by the whole installer and read at each spawn, so changing
// it affects only later starts.
const QString kOpener = QStringLiteral("xdg-open");
const QString kWine = QStringLiteral("wine");

// Compares ASCII ranges, since QChar::isLetter would also accept letters such as é, which no
// scheme may hold.
bool schemeCharacter(QChar c, bool first) {
    const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    if (first) {
        return letter;
    }
    return letter || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Where the standard output and error of started programs go: unset shares
// the installer's, "" is the null device, else a file appended to.
std::optional<QString> g_programOutput;

// Starts program with arguments, detached, in the host folder workingFolder
// ("" keeps the installer's). program is a name looked up on PATH or a host
// path.
void spawn(HostOperation operation, const QString& windowsPath, const QString& hostPath,
           const QString& program, const QStringList& arguments, const QString& workingFolder) {
    QString executable = program;
    // A bare name is searched on PATH; anything with a slash is tested for execute permission
    // here, so that the error carries the system's reason.
    if (!program.contains(QLatin1Char('/'))) {
        executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty()) {
            throwHostError(
                operation, windowsPath, hostPath,
                QCoreApplication::translate("HostShell", "%1 が PATH のどこにもありません")
                    .arg(program));
        }
    } else if (::access(QFile::encodeName(program).constData(), X_OK) != 0) {
        throwSystemError(operation, windowsPath, hostPath, errno);
    }
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Compares the bare name that programCommand returns, not the full path found on PATH. Without
    // the variable wine could use another prefix than the one whose drives mapped the path.
    if (program == kWine) {
        environment.insert(QStringLiteral("WINEPREFIX"), WinePrefix::current().root());
    }
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // Append mode lets both streams, and several programs, share one file without overwriting each
    // other.
    if (g_programOutput) {
        const QString output =
            g_programOutput->isEmpty() ? QProcess::nullDevice() : *g_programOutput;
        process.setStandardOutputFile(output, QIODevice::Append);
        process.setStandardErrorFile(output, QIODevice::Append);
    }
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    if (!process.startDetached()) {
        throwHostError(operation, windowsPath, hostPath,
                       QCoreApplication::translate("HostShell", "%1 を起動できません: %2")
                           .arg(executable, process.errorString()));
    }
}

// The host folder that holds hostPath.
QString folderOf(const QString& hostPath) {
    // A slash at index 0 means the root holds the file: "/a.exe" gives "/", "/games/a.exe" gives
    // "/games".
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : hostPath.left(slash);
}

// toHost keeps names it cannot match, so its result does not prove that anything exists; stat
// does. It follows links, so a link to nothing fails too.
QString existingHostPath(HostOperation operation, const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        throwHostError(operation, windowsPath, QString(), HostFiles::driveMissing(windowsPath));
    }
    struct stat st;
    if (::stat(QFile::encodeName(*host).constData(), &st) != 0) {
        throwSystemError(operation, windowsPath, *host, errno);
    }
    return *host;
}

void startHostProgram(HostOperation operation, const QString& windowsPath, const QString& hostPath,
                      const QStringList& arguments) {
    // programCommand returns at least one word, so takeFirst has one to take. For a .bat, the
    // words "start", "/unix" and the path stay ahead of the caller's arguments.
    QStringList command = HostShell::programCommand(hostPath);
    const QString program = command.takeFirst();
    // A program finds its data and writes its saves by names relative to
    // its own folder, and a medium stays free to be ejected while it runs.
    spawn(operation, windowsPath, hostPath, program, command + arguments, folderOf(hostPath));
}

}  // namespace

QStringList HostShell::splitCommandLine(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false;
    // Kept apart from the word's text so that "" yields an empty word instead of vanishing. Quotes
    // do not end a word: a"b c"d becomes the single word ab cd.
    bool inWord = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
        } else {
            word.append(c);
            inWord = true;
        }
    }
    // The last word has no separator after it; one with an unclosed quote also ends here, spaces
    // included.
    if (inWord) {
        words.append(word);
    }
    return words;
}

bool HostShell::isAddress(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Covers no colon (-1), a leading one (0) and a drive letter (1): "C:\a" stops here, while
    // "mailto:x" has its colon at 6 and goes on.
    if (colon < 2) {
        return false;
    }
    for (qsizetype i = 0; i < colon; ++i) {
        if (!schemeCharacter(text[i], i == 0)) {
            return false;
        }
    }
    return true;
}

bool HostShell::isWindowsProgram(const QString& path) {
    for (const char* extension : {".exe", ".com", ".bat"}) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QStringList HostShell::programCommand(const QString& hostPath) {
    if (!isWindowsProgram(hostPath)) {
        return {hostPath};
    }
    if (hostPath.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive)) {
        return {kWine, QStringLiteral("start"), QStringLiteral("/unix"), hostPath};
    }
    return {kWine, hostPath};
}

void HostShell::run(const QString& commandText) {
    const HostOperation operation = HostOperation::Run;
    QStringList words = splitCommandLine(commandText);
    if (words.isEmpty()) {
        throwHostError(operation, commandText, QString(),
                       QCoreApplication::translate("HostShell", "開くものが指定されていません"));
    }
    // A path with spaces needs quotes in the text: C:\My Game\a.exe without them gives C:\My as
    // the target.
    const QString target = words.takeFirst();
    if (isAddress(target)) {
        // What the opener starts (a browser) may outlive the installer: it
        // starts in the home folder rather than on the medium.
        spawn(operation, target, QString(), kOpener, {target}, QDir::homePath());
        return;
    }
    const QString host = existingHostPath(operation, target);
    if (isWindowsProgram(target)) {
        startHostProgram(operation, target, host, words);
        return;
    }
    spawn(operation, target, host, kOpener, {host}, folderOf(host));
}

void HostShell::setProgramOutput(const std::optional<QString>& hostPath) {
    // Taken whole now: the programs start in folders of their own.
    g_programOutput = hostPath;
    // An empty text must stay empty, as spawn reads it as the null device.
    if (hostPath && !hostPath->isEmpty()) {
        g_programOutput = QFileInfo(*hostPath).absoluteFilePath();
    }
}

// The whole string is the path, not split into words, so spaces need no quotes here.
void HostShell::startProgram(const QString& windowsPath) {
    const HostOperation operation = HostOperation::StartProgram;
    const QString host = existingHostPath(operation, windowsPath);
    startHostProgram(operation, windowsPath, host, {});
}
