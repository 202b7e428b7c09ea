// SPDX-License-Identifier: MIT
#include "BenchChild.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "BenchCpus.h"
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
    // The colon is part of the match, so a field whose name merely begins the same way is not
    // taken. From "VmRSS:   1234 kB" the rest is trimmed and cut at the space, which leaves 1234;
    // an absent field gives -1.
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
    // Returning true keeps the event from the widget, so with swallow set a paint is counted but
    // not carried out. Other events pass through untouched.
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
    // Answers false to any question and remembers the failure, so that an unattended run goes on
    // without waiting for a user, and endProgram can still turn its exit status into 1.
    bool ask(QWidget*, Kind, const QString&, const QString& text) override {
        std::fprintf(stderr, "install-bench: message box: %s\n", qPrintable(text));
        failed = true;
        return false;
    }
    [[noreturn]] void endProgram(int status) override {
        // _exit does not write out buffered output, so figures already printed would be lost
        // without this.
        std::fflush(stdout);
        _exit(failed ? 1 : status);
    }
    bool failed = false;
};

// Empty when the folder has no Windows form; both callers then end with status 2 before a window
// is made.
std::optional<QString> windowsFolder(const char* medium) {
    return HostPath::toWindows(QFileInfo(QString::fromLocal8Bit(medium)).absoluteFilePath());
}

// The cast is unchecked, so control must name a button. click() returns after the connected
// handlers have run, which is why childInstall can time a step around it.
void click(frmSetup& window, Control control) {
    static_cast<QAbstractButton*>(window.widget(control))->click();
}

// The decode of one file: libvorbisfile's ov_read loop into one block sized
// from its duration, as the library takes it. Adds bytes of the result to
// sum, so that nothing of the loop can be left out. False when the file
// cannot be decoded.
bool decodeOne(const char* path, unsigned& sum) {
    FILE* file = std::fopen(path, "rb");
    OggVorbis_File decoder;
    if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
        std::fprintf(stderr, "install-bench: cannot decode %s\n", path);
        return false;
    }
    const vorbis_info* info = ov_info(&decoder, -1);
    const double seconds = ov_time_total(&decoder, -1);
    const size_t capacity = static_cast<size_t>(
        std::ceil(static_cast<double>(info->rate * info->channels) * 2 * seconds));
    // The decoded bytes start 46 bytes into the block, and capacity counts from there, so the
    // block has to hold both.
    char* block = static_cast<char*>(std::malloc(capacity + 46));
    if (block == nullptr) {
        ov_clear(&decoder);
        return false;
    }
    size_t filled = 0;
    int stream = 0;
    long got = 0;
    while ((got = ov_read(&decoder, block + 46 + filled, static_cast<int>(capacity - filled), 0, 2,
                          1, &stream)) > 0) {
        filled += static_cast<size_t>(got);
    }
    ov_clear(&decoder);
    for (size_t j = 0; j < filled; j += 4096) {
        sum += static_cast<unsigned char>(block[46 + j]);
    }
    std::free(block);
    return true;
}

}  // namespace

int childDecode(int count, char** files) {
    // The clock starts inside the process, so the time covers decoding all the files in turn but
    // not the program's start. The first file that fails ends the run without a seconds line.
    const Clock::time_point start = Clock::now();
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        if (!decodeOne(files[i], sum)) {
            return 3;
        }
    }
    std::printf("seconds %.6f\nsum %u\n", secondsSince(start), sum);
    return 0;
}

int childDecodeAtOnce(int count, char** files) {
    const std::vector<int> cpus = allowedCpus();
    // Largest first: the last files to start are the shortest, so that the
    // loops end close together.
    std::vector<std::pair<off_t, const char*>> bySize;
    for (int i = 0; i < count; ++i) {
        struct stat st {};
        // A file whose size cannot be read counts as 0 and sorts to the end; if it cannot be
        // opened either, decodeOne reports it.
        bySize.emplace_back(stat(files[i], &st) == 0 ? st.st_size : 0, files[i]);
    }
    std::sort(bySize.begin(), bySize.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::atomic<size_t> next{0};
    std::atomic<unsigned> sum{0};
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> loops;
    for (const int cpu : cpus) {
        // cpu is copied, because the loop variable is gone when the thread reads it. The rest is
        // taken by reference, which holds because all the threads are joined before those
        // variables go out of scope.
        loops.emplace_back([&, cpu] {
            cpu_set_t own;
            CPU_ZERO(&own);
            CPU_SET(cpu, &own);
            pthread_setaffinity_np(pthread_self(), sizeof own, &own);
            unsigned mine = 0;
            // The shared counter gives each index to one thread, whichever is free next. With
            // three files and two threads, 0, 1 and 2 are handed out, then 3 and 4 end the loops.
            // A failed file sets the flag, and the thread goes on.
            for (size_t i = next++; i < bySize.size(); i = next++) {
                if (!decodeOne(bySize[i].second, mine)) {
                    failed = true;
                }
            }
            // Added once at the end, so the threads do not contend for the shared sum while they
            // are being timed.
            sum += mine;
        });
    }
    for (std::thread& loop : loops) {
        loop.join();
    }
    if (failed) {
        return 3;
    }
    std::printf("seconds %.6f\nsum %u\n", secondsSince(start), sum.load());
    return 0;
}

int childInstall(int argc, char** argv, const char* medium) {
    QApplication app(argc, argv);
    frmSetup::prepareApplication(app);
    const std::optional<QString> folder = windowsFolder(medium);
    if (!folder) {
        return 2;
    }
    // Declared before program, so it is destroyed after it and the window never holds a seam that
    // is gone.
    BenchSeam seam;
    SetupProgram::Options options;
    options.installerFolder = *folder;
    // Set as soon as the window is loaded, so that message boxes shown after that are caught as
    // well.
    options.onWindowLoaded = [&](frmSetup& window) { window.setModalSeam(&seam); };
    SetupProgram program(options);
    if (program.start()) {
        return 1;
    }
    frmSetup& window = program.window();
    const QString copyTitle = QString::fromLocal8Bit(qgetenv("QV_BENCH_COPY_TITLE"));
    const QString musicTitle = QString::fromLocal8Bit(qgetenv("QV_BENCH_MUSIC_TITLE"));

    // Lets the pending events of the new window run first, so that idle is the memory of a window
    // at rest and serves as the base for the peak.
    app.processEvents();
    const long idle = statusKiB("VmRSS");
    click(window, Control::cmdNext);  // welcome -> folder screen

    // Runs at every progress update: the install step lets the event loop
    // run once after each.
    std::optional<Clock::time_point> copyStart;
    std::optional<Clock::time_point> musicStart;
    std::optional<Clock::time_point> copyEnd;
    QTimer watch;
    // A timer of 0 ms fires whenever the event loop has nothing else waiting, so a change of title
    // is seen at the next update.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString title = window.text(Control::lblTitle);
        if (!copyStart && title == copyTitle) {
            copyStart = Clock::now();
        }
        // Only the first sight of the title counts; later ticks with the same title must not move
        // the start.
        if (!musicStart && title == musicTitle) {
            musicStart = Clock::now();
        }
    });
    watch.start();
    PaintCounter paints;
    paints.swallow = qEnvironmentVariableIsSet("QV_BENCH_NO_PAINT");
    window.widget(Control::lblProgress)->installEventFilter(&paints);
    if (paints.swallow) {
        // The filter then covers the whole window, and paints counts the events of all its widgets
        // instead of the progress label's alone. Installing it a second time on the label does not
        // count double, as Qt keeps a filter once for each object.
        for (QWidget* child : window.findChildren<QWidget*>()) {
            child->installEventFilter(&paints);
        }
        window.installEventFilter(&paints);
    }
    const Clock::time_point stepStart = Clock::now();
    click(window, Control::cmdNext);  // the install step
    const Clock::time_point stepEnd = Clock::now();
    watch.stop();
    // Checked before any figure is printed, so a run that stopped halfway gives no times.
    if (!window.isVisible(Control::picFinish) || seam.failed) {
        std::fprintf(stderr, "install-bench: the install did not reach the finish screen\n");
        return 1;
    }
    // The copy lasts until the music title appears. If the step takes 10 s and the title comes
    // after 7, copy is 7 and music 3; if it never comes, copy is the whole step and the music line
    // is missing.
    copyEnd = musicStart.value_or(stepEnd);
    std::printf("step %.6f\n", std::chrono::duration<double>(stepEnd - stepStart).count());
    std::printf("copy %.6f\n", std::chrono::duration<double>(*copyEnd - stepStart).count());
    if (musicStart) {
        std::printf("music %.6f\n", std::chrono::duration<double>(stepEnd - *musicStart).count());
    }
    // VmHWM is the highest resident memory since the process began, so it includes the start-up as
    // well as the install step.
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
    // A window counts as shown once it is exposed, which the window system reports by an event.
    // Waiting for events sleeps in between, and the handle is asked for again because it may be
    // null until the native window exists.
    while (handle == nullptr || !handle->isExposed()) {
        app.processEvents(QEventLoop::WaitForMoreEvents);
        handle = program.window().windowHandle();
    }
    // The raw reading of the steady clock, which on Linux is common to all processes, so whoever
    // started this one can subtract a reading taken before the start.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf(
        "shown %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    // Ends at once without taking the window down, which is why the output is flushed first.
    _exit(0);
}
