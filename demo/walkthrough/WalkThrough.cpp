#include "WalkThrough.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include "WalkSeam.h"
#include "frmSetup.h"

namespace {

// "<text> 3/12 (16%)" or " 3/12 (16%) <text>": the item now starting and the
// number of items.
bool progressCount(const QString& label, int& current, int& total) {
    static const QRegularExpression pattern(QStringLiteral("(\\d+)/(\\d+) \\((\\d+)%\\)"));
    const QRegularExpressionMatch match = pattern.match(label);
    if (!match.hasMatch()) {
        return false;
    }
    current = match.captured(1).toInt();
    total = match.captured(2).toInt();
    return total > 0;
}

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

}  // namespace

WalkThrough::WalkThrough(frmSetup& window, WalkSeam& seam, QString picturesFolder, Texts texts)
    : m_window(window),
      m_seam(seam),
      m_folder(std::move(picturesFolder)),
      m_texts(std::move(texts)) {}

bool WalkThrough::onScreen(Control control) const {
    return !m_window.hasEnded() && m_window.isVisible(control);
}

bool WalkThrough::waitForWindow() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QWindow* handle = m_window.windowHandle();
        if (m_window.QWidget::isVisible() && handle != nullptr && handle->isExposed()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

bool WalkThrough::snap(const QString& name) {
    const QString path = m_folder + QLatin1Char('/') + name + QLatin1String(".png");
    QString error;
    if (!m_window.saveScreenshot(path, &error)) {
        out() << "walk: " << error << '\n';
        return false;
    }
    m_pictures << path;
    out() << "walk: " << name << " -> " << path << '\n';
    out().flush();
    return true;
}

void WalkThrough::click(Control control) {
    out() << "walk: pressing " << controlName(control) << " (" << m_window.text(control) << ")\n";
    out().flush();
    static_cast<QAbstractButton*>(m_window.widget(control))->click();
}

// Runs at every moment the install step lets the event loop run: after each
// progress update. Keeps one picture of the copy at half way and one of the
// music pass at half way, preferably while a reduced copy is being made.
void WalkThrough::watchProgress() {
    if (m_window.hasEnded() || !m_window.isVisible(Control::picProgress)) {
        return;
    }
    int current = 0;
    int total = 0;
    const QString label = m_window.text(Control::lblProgress);
    if (!progressCount(label, current, total)) {
        return;
    }
    const QString title = m_window.text(Control::lblTitle);
    const bool halfWay = 2 * current >= total;
    if (title == m_texts.copyTitle && !m_copySaved && halfWay) {
        m_copySaved = snap(QStringLiteral("3-install-copy"));
    } else if (title == m_texts.decodeTitle && !m_musicSaved && halfWay) {
        if (m_lastMusic.isNull()) {
            m_lastMusic = m_window.screenshot();
        }
        if (!m_texts.reducingStage.isEmpty() && label.endsWith(m_texts.reducingStage)) {
            m_musicSaved = snap(QStringLiteral("4-install-music"));
        }
    }
}

bool WalkThrough::run() {
    if (!waitForWindow()) {
        out() << "walk: the installer's window did not appear\n";
        return false;
    }
    if (!snap(QStringLiteral("1-welcome"))) {
        return false;
    }

    click(Control::cmdNext);
    if (!onScreen(Control::picFolder)) {
        out() << "walk: Next on the welcome screen did not show the folder screen\n";
        return false;
    }
    out() << "walk: install folder " << m_window.text(Control::txtFolder) << " ("
          << m_window.text(Control::lblFolder) << ")\n";
    snap(QStringLiteral("2-folder"));

    m_watch = new QTimer(this);
    m_watch->setInterval(0);
    connect(m_watch, &QTimer::timeout, this, [this] { watchProgress(); });
    m_watch->start();
    click(Control::cmdNext);
    m_watch->stop();
    if (!m_copySaved) {
        out() << "walk: the copy showed no progress to picture\n";
    }
    if (!m_musicSaved && m_lastMusic.isNull()) {
        out() << "walk: no music needed converting (every copy was there already)\n";
    }
    if (!m_musicSaved && !m_lastMusic.isNull()) {
        // No reduced copy was made at half way: keep the music pass as it was.
        const QString path = m_folder + QLatin1String("/4-install-music.png");
        if (m_lastMusic.save(path, "PNG")) {
            m_pictures << path;
            out() << "walk: 4-install-music -> " << path << '\n';
        }
    }
    if (!onScreen(Control::picFinish)) {
        out() << "walk: the install step did not reach the finish screen\n";
        return false;
    }

    for (Control box : {Control::chkDesktop, Control::chkProgram}) {
        if (!m_window.isTicked(box)) {
            click(box);
        }
    }
    snap(QStringLiteral("5-finish"));

    click(Control::cmdGame);
    const int status = m_seam.endStatus().value_or(-1);
    out() << "walk: the installer ended with status " << status << '\n';
    out().flush();
    return status == 0;
}
