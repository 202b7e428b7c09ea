// SPDX-License-Identifier: MIT
// The demo's automated run of the installer.
//
//   demo-walkthrough MEDIUM PICTURES   walks the installer of the laid-out
//                                      medium through every screen, saving a
//                                      picture of each into PICTURES, then
//                                      reports what was installed
//   demo-walkthrough --report MEDIUM   only reports what was installed
//   demo-walkthrough --uninstall MEDIUM PICTURES
//                                      removes the installed game with the
//                                      installer of MEDIUM, picturing its
//                                      question and its summary, then
//                                      reports what is left
//
// Exit status of a walk: 0 installed and the game started, 3 the installer
// refused to install (a patch whose versions do not fit), 1 anything else.
//
// The installer is the real one, window and flow, in this process; only its
// message boxes and its end go through WalkSeam. Installs into the prefix that
// WINEPREFIX names, as the installer does.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <optional>

#include "HostError.h"
#include "HostPath.h"
#include "InstallReport.h"
#include "InstallerLanguage.h"
#include "SetupProgram.h"
#include "WalkSeam.h"
#include "WalkThrough.h"
#include "clsIni.h"
#include "clsPath.h"
#include "frmSetup.h"

namespace {

constexpr int kRefused = 3;

// A failure of the host outside the installer's own handlers (a WINEPREFIX
// that names a file, a home folder that cannot be written) is told as the
// installer tells it, in its words, and ends the run with the installer's
// status for it.
int reportHostError(const HostError& error) {
    QTextStream out(stdout);
    out << "walk: the host failed:\n";
    for (const QString& line : error.userText().split(QStringLiteral("\r\n"))) {
        out << "        " << line << '\n';
    }
    return 1;
}

template <typename Body>
int guarded(Body body) {
    try {
        return body();
    } catch (const HostError& error) {
        return reportHostError(error);
    }
}

int usage() {
    QTextStream(stderr) << "usage: demo-walkthrough MEDIUM PICTURES\n"
                           "       demo-walkthrough --report MEDIUM\n"
                           "       demo-walkthrough --uninstall MEDIUM PICTURES\n";
    return 2;
}

int report(const QString& medium) {
    QTextStream out(stdout);
    out << "\nWhat was installed (prefix " << qEnvironmentVariable("WINEPREFIX") << "):\n";
    return InstallReport(medium).print(out) ? 0 : 1;
}

// The game started by the Game button runs on its own; when it was asked for
// a picture of its window (QV_DEMO_SNAPSHOT), waits for it a while, so that
// its lines come before the report.
void waitForGamePicture() {
    const QString picture = qEnvironmentVariable("QV_DEMO_SNAPSHOT");
    if (picture.isEmpty()) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(picture) && clock.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    QTextStream out(stdout);
    if (QFileInfo::exists(picture)) {
        out << "walk: 6-game -> " << picture << '\n';
    } else {
        out << "walk: the game saved no picture of its window\n";
    }
}

int walk(const QString& medium, const QString& pictures) {
    const std::optional<QString> installerFolder = HostPath::toWindows(medium);
    if (!installerFolder) {
        QTextStream(stderr) << "demo-walkthrough: no drive of the prefix holds " << medium << '\n';
        return 1;
    }
    clsIni ini;
    ini.setFile(clsPath::AddPath(QStringLiteral("qvsetup.ini"), *installerFolder));
    const WalkThrough::Texts texts{ini.Gets("title", "copy"), ini.Gets("title", "decode"),
                                   ini.Gets("else", "dcsampl")};

    WalkSeam seam;
    // The installer as its program runs it, from the medium's folder: the
    // setup description beside it, and libqvogg.so loaded from there.
    SetupProgram::Options options;
    options.installerFolder = *installerFolder;
    options.libraryFolder = medium;
    options.onWindowLoaded = [&seam](frmSetup& window) { window.setModalSeam(&seam); };
    SetupProgram program(options);
    if (const std::optional<int> ended = program.start()) {
        QTextStream(stdout) << "walk: the installer ended at start-up with status " << *ended
                            << '\n';
        return 1;
    }

    WalkThrough walkThrough(program.window(), seam, pictures, texts);
    const WalkThrough::Outcome outcome = walkThrough.run();
    if (outcome == WalkThrough::Outcome::installed) {
        waitForGamePicture();
    }

    // The game's icon as the desktop shows it, beside the pictures: on the
    // virtual display no window manager draws it in a title bar.
    const QString iconPicture = pictures + QStringLiteral("/7-icon.png");
    QFile::remove(iconPicture);
    if (const QString icon = InstallReport(medium).iconImage(); !icon.isEmpty()) {
        QFile::copy(icon, iconPicture);
    }

    QTextStream out(stdout);
    out << "\nPictures of the screens, in " << pictures << ":\n";
    for (const QString& picture : QDir(pictures).entryList({"*.png"}, QDir::Files, QDir::Name)) {
        out << "    " << picture << '\n';
    }
    out.flush();
    const int reported = report(medium);
    if (outcome == WalkThrough::Outcome::refused) {
        return kRefused;
    }
    return outcome == WalkThrough::Outcome::installed && reported == 0 ? 0 : 1;
}

// The removal through the window's message boxes: the question, answered
// Yes, and the summary, each pictured. 0 when the game was removed.
int uninstall(const QString& medium, const QString& pictures) {
    const std::optional<QString> installerFolder = HostPath::toWindows(medium);
    if (!installerFolder) {
        QTextStream(stderr) << "demo-walkthrough: no drive of the prefix holds " << medium << '\n';
        return 1;
    }
    WalkSeam seam(pictures, 8);
    SetupProgram::Options options;
    options.installerFolder = *installerFolder;
    options.libraryFolder = medium;
    options.uninstall = true;
    options.onWindowLoaded = [&seam](frmSetup& window) { window.setModalSeam(&seam); };
    SetupProgram program(options);
    const std::optional<int> ended = program.start();
    QTextStream out(stdout);
    out << "walk: the removal ended with status " << ended.value_or(-1) << '\n';
    out.flush();
    report(medium);
    return ended == 0 && seam.pictures().size() == 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--report")) {
        QCoreApplication app(argc, argv);
        const QString medium = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        return guarded([&] { return report(medium); });
    }
    const bool removal =
        argc == 4 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--uninstall");
    const int first = removal ? 2 : 1;
    if (argc != first + 2 || QString::fromLocal8Bit(argv[first]).startsWith('-')) {
        return usage();
    }
    QApplication app(argc, argv);
    // The window speaks the language that the installer would pick here.
    InstallerLanguage::choose(InstallerLanguage::fromEnvironment(false));
    frmSetup::prepareApplication(app);
    const QString medium = QDir(QString::fromLocal8Bit(argv[first])).absolutePath();
    const QString pictures = QDir(QString::fromLocal8Bit(argv[first + 1])).absolutePath();
    if (!QDir().mkpath(pictures)) {
        QTextStream(stderr) << "demo-walkthrough: cannot make " << pictures << '\n';
        return 1;
    }
    return guarded([&] { return removal ? uninstall(medium, pictures) : walk(medium, pictures); });
}
