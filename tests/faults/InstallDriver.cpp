// SPDX-License-Identifier: MIT
// fault-install MEDIUM: the whole installer as the program runs it
// (SetupProgram: the real window on Qt's offscreen platform, the real flow,
// libqvogg.so from beside this program)
// run on the distribution medium in the host folder MEDIUM and walked through
// as a user who accepts every offer would: Next on every screen, and on the
// finish screen both shortcut boxes ticked, then Next. A screen that comes
// back unchanged after Next (a check sent the user back) is left with Cancel,
// confirmed. It installs into the prefix that WINEPREFIX names.
//
// It prints what the user sees, one line each, line breaks written as "\n":
//   screen<TAB>title<TAB>message<TAB>Next's caption
//   box<TAB>text                  a message box (OK; Yes/No answered as above)
//   end<TAB>status                the installer ended the program
// and ends with the installer's status (3 when the walk gave up).

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "HostPath.h"
#include "SetupProgram.h"
#include "frmSetup.h"

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Answers every message box as the walk decides and ends the process for
// real, as the installer does.
class DriverSeam : public ModalSeam {
public:
    bool confirmCancel = false;

    bool ask(QWidget*, Kind kind, const QString&, const QString& text) override {
        out() << "box\t" << oneLine(text) << '\n';
        out().flush();
        return kind == Kind::ok || confirmCancel;
    }

    [[noreturn]] void endProgram(int status) override {
        out() << "end\t" << status << '\n';
        out().flush();
        ModalSeam::endProgram(status);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fault-install MEDIUM\n");
        return 2;
    }
    frmSetup::prepareApplication(app);
    const std::optional<QString> medium =
        HostPath::toWindows(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    if (!medium) {
        std::fprintf(stderr, "fault-install: no drive holds %s\n", argv[1]);
        return 2;
    }

    DriverSeam seam;
    SetupProgram::Options options;
    options.installerFolder = *medium;
    options.onWindowLoaded = [&](frmSetup& loaded) { loaded.setModalSeam(&seam); };
    SetupProgram program(options);
    program.start();
    frmSetup* window = &program.window();

    QString previous;
    for (int step = 0; step < 8; ++step) {
        const QString screen = window->text(Control::lblTitle) + QLatin1Char('\t') +
                               oneLine(window->text(Control::txtMessage)) + QLatin1Char('\t') +
                               window->text(Control::cmdNext);
        out() << "screen\t" << screen << '\n';
        out().flush();
        if (screen == previous || !window->isEnabled(Control::cmdNext)) {
            seam.confirmCancel = true;
            static_cast<QAbstractButton*>(window->widget(Control::cmdCancel))->click();
            break;
        }
        previous = screen;
        if (window->isVisible(Control::picFinish)) {
            for (const Control box : {Control::chkDesktop, Control::chkProgram}) {
                window->setTicked(box, true);
            }
        }
        static_cast<QAbstractButton*>(window->widget(Control::cmdNext))->click();
    }
    out() << "walk\tgave up\n";
    return 3;
}
