// SPDX-License-Identifier: MIT
#include "BenchChild.h"

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "HostPath.h"
#include "ModalSeam.h"
#include "SetupProgram.h"
#include "frmSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(wanted)) {
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        ++paints;
        return swallow;
    }

public:
    bool swallow = false;
};

// Every message box is a failure of the run: it is printed and answered.
class BenchSeam : public ModalSeam {
public:
    bool ask(QWidget*, Kind, const QString&, const QString& text) override {
        std::fprintf(stderr, "install-bench: message box: %s\n", qPrintable(text));
        failed = true;
        return false;
    }
    [[noreturn]] void endProgram(int status) override {
        std::fflush(stdout);
        _exit(failed ? 1 : status);
    }
    bool failed = false;
};

std::optional<QString> windowsFolder(const char* medium) {
    return HostPath::toWindows(QFileInfo(QString::fromLocal8Bit(medium)).absoluteFilePath());
}

void click(frmSetup& window, Control control) {
    static_cast<QAbstractButton*>(window.widget(control))->click();
}

}  // namespace

int childDecode(int count, char** files) {
    const Clock::time_point start = Clock::now();
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        FILE* file = std::fopen(files[i], "rb");
        OggVorbis_File decoder;
        if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
            std::fprintf(stderr, "install-bench: cannot decode %s\n", files[i]);
            return 3;
        }
        // One block per file sized from the duration, as the library takes it.
        const vorbis_info* info = ov_info(&decoder, -1);
        const double seconds = ov_time_total(&decoder, -1);
        const size_t capacity = static_cast<size_t>(
            std::ceil(static_cast<double>(info->rate * info->channels) * 2 * seconds));
        char* block = static_cast<char*>(std::malloc(capacity + 46));
        if (block == nullptr) {
            return 3;
        }
        size_t filled = 0;
        int stream = 0;
        long got = 0;
        while ((got = ov_read(&decoder, block + 46 + filled, static_cast<int>(capacity - filled), 0,
                              2, 1, &stream)) > 0) {
            filled += static_cast<size_t>(got);
        }
        ov_clear(&decoder);
        // Use the result, so that nothing of the loop can be left out.
        for (size_t j = 0; j < filled; j += 4096) {
            sum += static_cast<unsigned char>(block[46 + j]);
        }
        std::free(block);
    }
    std::printf("seconds %.6f\nsum %u\n", secondsSince(start), sum);
    return 0;
}

int childInstall(int argc, char** argv, const char* medium) {
    QApplication app(argc, argv);
    frmSetup::prepareApplication(app);
    const std::optional<QString> folder = windowsFolder(medium);
    if (!folder) {
        return 2;
    }
    BenchSeam seam;
    SetupProgram::Options options;
    options.installerFolder = *folder;
    options.onWindowLoaded = [&](frmSetup& window) { window.setModalSeam(&seam); };
    SetupProgram program(options);
    if (program.start()) {
        return 1;
    }
    frmSetup& window = program.window();
    const QString copyTitle = QString::fromLocal8Bit(qgetenv("QV_BENCH_COPY_TITLE"));
    const QString musicTitle = QString::fromLocal8Bit(qgetenv("QV_BENCH_MUSIC_TITLE"));

    app.processEvents();
    const long idle = statusKiB("VmRSS");
    click(window, Control::cmdNext);  // welcome -> folder screen

    // Runs at every progress update: the install step lets the event loop
    // run once after each.
    std::optional<Clock::time_point> copyStart;
    std::optional<Clock::time_point> musicStart;
    std::optional<Clock::time_point> copyEnd;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString title = window.text(Control::lblTitle);
        if (!copyStart && title == copyTitle) {
            copyStart = Clock::now();
        }
        if (!musicStart && title == musicTitle) {
            musicStart = Clock::now();
        }
    });
    watch.start();
    PaintCounter paints;
    paints.swallow = qEnvironmentVariableIsSet("QV_BENCH_NO_PAINT");
    window.widget(Control::lblProgress)->installEventFilter(&paints);
    if (paints.swallow) {
        for (QWidget* child : window.findChildren<QWidget*>()) {
            child->installEventFilter(&paints);
        }
        window.installEventFilter(&paints);
    }
    const Clock::time_point stepStart = Clock::now();
    click(window, Control::cmdNext);  // the install step
    const Clock::time_point stepEnd = Clock::now();
    watch.stop();
    if (!window.isVisible(Control::picFinish) || seam.failed) {
        std::fprintf(stderr, "install-bench: the install did not reach the finish screen\n");
        return 1;
    }
    copyEnd = musicStart.value_or(stepEnd);
    std::printf("step %.6f\n", std::chrono::duration<double>(stepEnd - stepStart).count());
    std::printf("copy %.6f\n", std::chrono::duration<double>(*copyEnd - stepStart).count());
    if (musicStart) {
        std::printf("music %.6f\n", std::chrono::duration<double>(stepEnd - *musicStart).count());
    }
    std::printf("idle %ld\npeak %ld\n", idle, statusKiB("VmHWM"));
    std::printf("paints %d\n", paints.paints);
    std::fflush(stdout);
    click(window, Control::cmdNext);  // finish: ends the program
    return 1;
}

int childStartUp(int argc, char** argv, const char* medium) {
    QApplication app(argc, argv);
    frmSetup::prepareApplication(app);
    const std::optional<QString> folder = windowsFolder(medium);
    if (!folder) {
        return 2;
    }
    SetupProgram::Options options;
    options.installerFolder = *folder;
    SetupProgram program(options);
    if (program.start()) {
        return 1;
    }
    QWindow* handle = program.window().windowHandle();
    while (handle == nullptr || !handle->isExposed()) {
        app.processEvents(QEventLoop::WaitForMoreEvents);
        handle = program.window().windowHandle();
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf(
        "shown %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    _exit(0);
}
