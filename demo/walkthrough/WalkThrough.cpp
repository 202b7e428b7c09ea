// SPDX-License-Identifier: MIT
#include "WalkThrough.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "ModalSeam.h"
#include "WalkSeam.h"
#include "WindowPicture.h"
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
    if (!WindowPicture::save(m_window, path, &error)) {
        out() << "walk: " << error << Qt::endl;
        return false;
    }
    m_pictures << path;
    out() << "walk: " << name << " -> " << path << Qt::endl;
    return true;
}

void WalkThrough::click(Control control) {
    out() << "walk: pressing " << controlName(control) << " (" << m_window.text(control) << ")"
          << Qt::endl;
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
            m_lastMusic = m_window.grab().toImage();
        }
        if (!m_texts.reducingStage.isEmpty() && label.endsWith(m_texts.reducingStage)) {
            m_musicSaved = snap(QStringLiteral("4-install-music"));
        }
    }
}

WalkThrough::Outcome WalkThrough::endStatus(const char* what) {
    const std::optional<int> status = m_seam.endStatus();
    if (!status) {
        out() << "walk: the installer did not end after " << what << Qt::endl;
        return Outcome::failed;
    }
    out() << "walk: the installer ended with status " << *status << Qt::endl;
    return *status == 0 ? Outcome::installed : Outcome::failed;
}

// The refusal screen (a patch whose versions do not fit the installation):
// its text is what the distributor needs to see; its finish button ends the
// run as a user would.
WalkThrough::Outcome WalkThrough::leaveRefusal() {
    out() << "walk: the installer refused to install; its message:" << Qt::endl;
    for (const QString& line : displayLines(m_window.text(Control::txtMessage)).split('\n')) {
        out() << "        " << line << Qt::endl;
    }
    snap(QStringLiteral("1-refusal"));
    click(Control::cmdNext);
    const Outcome ended = endStatus("its finish button");
    return ended == Outcome::installed ? Outcome::refused : ended;
}

WalkThrough::Outcome WalkThrough::run() {
    if (!waitForWindow()) {
        out() << "walk: the installer's window did not appear" << Qt::endl;
        return Outcome::failed;
    }
    if (onScreen(Control::picFinish)) {
        return leaveRefusal();
    }
    if (!snap(QStringLiteral("1-welcome"))) {
        return Outcome::failed;
    }

    // The install step runs inside a press of Next: the folder screen's, or
    // the welcome screen's when a patch finds the installation and skips the
    // folder screen. The watch pictures its progress either way.
    m_watch = new QTimer(this);
    m_watch->setInterval(0);
    connect(m_watch, &QTimer::timeout, this, [this] { watchProgress(); });
    m_watch->start();
    click(Control::cmdNext);
    if (onScreen(Control::picFolder)) {
        out() << "walk: install folder " << m_window.text(Control::txtFolder) << " ("
              << m_window.text(Control::lblFolder) << ")" << Qt::endl;
        snap(QStringLiteral("2-folder"));
        click(Control::cmdNext);
        if (onScreen(Control::picFolder)) {
            m_watch->stop();
            out() << "walk: Next on the folder screen stayed there (see the message above)"
                  << Qt::endl;
            return Outcome::failed;
        }
    } else if (!m_window.hasEnded()) {
        out() << "walk: no folder screen: a patch over the installation in "
              << m_window.text(Control::txtFolder) << Qt::endl;
    }
    m_watch->stop();
    if (m_window.hasEnded()) {
        return endStatus("Next");
    }
    if (!m_copySaved) {
        out() << "walk: the copy showed no progress to picture" << Qt::endl;
    }
    if (!m_musicSaved && m_lastMusic.isNull()) {
        out() << "walk: no music needed converting (every copy was there already)" << Qt::endl;
    }
    if (!m_musicSaved && !m_lastMusic.isNull()) {
        // No reduced copy was made at half way: keep the music pass as it was.
        const QString path = m_folder + QLatin1String("/4-install-music.png");
        if (m_lastMusic.save(path, "PNG")) {
            m_pictures << path;
            out() << "walk: 4-install-music -> " << path << Qt::endl;
        }
    }
    if (!onScreen(Control::picFinish)) {
        out() << "walk: the install step did not reach the finish screen" << Qt::endl;
        return Outcome::failed;
    }

    for (Control box : {Control::chkDesktop, Control::chkProgram}) {
        if (!m_window.isTicked(box)) {
            click(box);
        }
    }
    snap(QStringLiteral("5-finish"));

    click(Control::cmdGame);
    if (!m_window.hasEnded()) {
        // The game could not be started (its message is above); the
        // installer stays on the finish screen. Finish as a user would, so
        // that the report shows a complete install, but the walk has failed.
        out() << "walk: the game did not start; pressing " << controlName(Control::cmdNext) << " ("
              << m_window.text(Control::cmdNext) << ") to finish" << Qt::endl;
        click(Control::cmdNext);
        endStatus("its finish button");
        return Outcome::failed;
    }
    return endStatus("the Game button");
}
