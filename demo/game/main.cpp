// SPDX-License-Identifier: MIT
// The demo game. It shows that it runs and lists the music it finds in the
// music folder beside it (or in the folder given as its one argument): in a
// window when there is a display, and always on standard output.
//
// With QV_DEMO_SNAPSHOT set to a file name, it saves a picture of its window
// there and ends, so that an unattended run can show what the player sees.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "GameWindow.h"
#include "MusicFolder.h"

namespace {

const char* const kTitle = "瑠璃玉の迷宮";

bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QStringList report(const MusicFolder& music) {
    QStringList lines;
    lines << QString("%1 が起動しました。").arg(kTitle);
    lines << QString("音楽フォルダ: %1").arg(QDir::toNativeSeparators(music.path()));
    if (!music.exists()) {
        lines << "音楽フォルダが見つかりません。";
        return lines;
    }
    int wav = 0;
    int midi = 0;
    for (const MusicFolder::Entry& entry : music.entries()) {
        lines << "  " + MusicFolder::describe(entry);
        wav += entry.kind == MusicFolder::Kind::Wav && entry.readable;
        midi += entry.kind == MusicFolder::Kind::Midi && entry.readable;
    }
    lines << QString("演奏できる曲: WAV %1 曲、MIDI %2 曲").arg(wav).arg(midi);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const bool gui = haveDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    const QStringList args = app->arguments();
    const QString folder =
        args.size() > 1 ? args.at(1) : QCoreApplication::applicationDirPath() + "/music";
    const QStringList lines = report(MusicFolder(folder));

    QTextStream out(stdout);
    for (const QString& line : lines) {
        out << line << '\n';
    }
    out.flush();
    if (!gui) {
        return 0;
    }

    GameWindow window(kTitle, lines);
    window.show();
    const QString snapshot = qEnvironmentVariable("QV_DEMO_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        QTimer::singleShot(300, &window, [&window, snapshot] {
            // Written under a temporary name and renamed, so that whoever waits
            // for the picture never reads half of it.
            QSaveFile file(snapshot);
            if (!file.open(QIODevice::WriteOnly) || !window.grab().save(&file, "PNG") ||
                !file.commit()) {
                QTextStream(stderr) << "ruritama: cannot save " << snapshot << '\n';
            }
            QCoreApplication::exit(0);
        });
    }
    return app->exec();
}
