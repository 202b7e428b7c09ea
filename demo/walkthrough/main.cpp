// The demo's automated run of the installer.
//
//   demo-walkthrough MEDIUM PICTURES   walks the installer of the laid-out
//                                      medium through every screen, saving a
//                                      picture of each into PICTURES, then
//                                      reports what was installed
//   demo-walkthrough --report MEDIUM   only reports what was installed
//
// The installer is the real one, window and flow, in this process; only its
// message boxes and its end go through WalkSeam. Installs into the prefix that
// WINEPREFIX names, as the installer does.

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "InstallReport.h"

namespace {

int usage() {
    QTextStream(stderr) << "usage: demo-walkthrough MEDIUM PICTURES\n"
                           "       demo-walkthrough --report MEDIUM\n";
    return 2;
}

int report(const QString& medium) {
    QTextStream out(stdout);
    out << "\nWhat was installed (prefix " << qEnvironmentVariable("WINEPREFIX") << "):\n";
    return InstallReport(medium).print(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--report")) {
        QCoreApplication app(argc, argv);
        return report(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    }
    return usage();
}
