// SPDX-License-Identifier: MIT
#include "clsSetup.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "GSub.h"
#include "ProfileKeys.h"
#include "ScreenTexts.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"

namespace {

using namespace ProfileKeys;

const QString kEscape = QStringLiteral("\\n");
const QString kCrLf = QStringLiteral("\r\n");

// The share of items finished before the current one, as a percentage rounded
// down and as a bar width in twips rounded down. The quotient is formed first,
// in double precision, so 29 of 100 gives 28 (0.29 lies just below 29/100).
// A total of 0 cannot occur after a count of the same items; it is taken as
// nothing done rather than divided by.
double fractionDone(int32_t finished, int32_t total) {
    return total > 0 ? static_cast<double>(finished) / total : 0.0;
}

int percentDone(int32_t finished, int32_t total) {
    return static_cast<int>(std::floor(fractionDone(finished, total) * 100));
}

int barWidth(int borderWidth, int32_t finished, int32_t total) {
    return static_cast<int>(std::floor(borderWidth * fractionDone(finished, total)));
}

}  // namespace

clsSetup::clsSetup(const clsIni& setupIni, const clsPath& path, const clsFso& fso)
    : m_setupIni(setupIni), m_path(path), m_fso(fso) {}

SetupWindow& clsSetup::window() const {
    if (m_window == nullptr) {
        throw std::logic_error("clsSetup: the setup window is not loaded yet");
    }
    return *m_window;
}

void clsSetup::ProgressFile() {
    FileCount += 1;
    const int32_t finished = FileCount - 1;
    SetupWindow& w = window();
    // Made for every file of a copy: the count is written after the label's
    // head into a string that nothing else holds any longer (one that is
    // still held, as by a window that keeps every text, is copied first).
    QString& text = m_fileLabels[FileCount % 2];
    if (!text.startsWith(CopyText)) {
        text = QString();
        text.reserve(CopyText.size() + kCountTextSize);
        text += CopyText;
    }
    text.truncate(CopyText.size());
    appendCount(text, FileCount, FileMax);
    w.setText(Control::lblProgress, text);
    w.setWidth(Control::shpProgress, barWidth(w.width(Control::shpBorder), finished, FileMax));
    // The event loop runs for the first and the last file whatever the
    // window does between them.
    if (FileCount == 1 || FileCount >= FileMax) {
        w.processEvents();
    } else {
        w.processEventsWhenDue();
    }
    paintLast(FileCount, FileMax);
}

void clsSetup::ProgressMusic() {
    const int32_t finished = MusicCount;
    MusicCount = finished + 1;
    DcBaseText = musicCountText(MusicCount, MusicMax);
    SetupWindow& w = window();
    w.setText(Control::lblProgress, DcBaseText + DcLoadText);
    w.setWidth(Control::shpProgress, barWidth(w.width(Control::shpBorder), finished, MusicMax));
    w.processEvents();
    paintLast(MusicCount, MusicMax);
}

QString clsSetup::countText(int32_t count, int32_t total) {
    QString text;
    text.reserve(kCountTextSize);
    appendCount(text, count, total);
    return text;
}

void clsSetup::appendCount(QString& text, int32_t count, int32_t total) {
    // Written as bytes, the numbers without strings of their own, and
    // appended at once: made for every file of a copy.
    std::array<char, kCountTextSize> written{};
    char* at = written.data();
    char* const end = written.data() + written.size();
    const auto put = [&](std::string_view part) {
        at = std::copy_n(part.data(), std::min<size_t>(part.size(), end - at), at);
    };
    const auto number = [&](int32_t value) { at = std::to_chars(at, end, value).ptr; };
    put(" ");
    number(count);
    put("/");
    number(total);
    put(" (");
    number(percentDone(count - 1, total));
    put("%)");
    text += QLatin1StringView(written.data(), at - written.data());
}

QString clsSetup::musicCountText(int32_t count, int32_t total) {
    return countText(count, total) + QStringLiteral(" ");
}

QString clsSetup::versionLine(const QString& oldVer, const QString& newVer) {
    return oldVer + QStringLiteral("→") + newVer + kCrLf + kCrLf;
}

void clsSetup::paintLast(int32_t count, int32_t total) const {
    // The window may hold a repaint back; the last item's count and bar are
    // what stays on the screen, so they are painted whatever comes next.
    if (count >= total) {
        window().paintHeldBack(SetupWindow::Paint::now);
    }
}

QString clsSetup::GSub(const QString& strText, const QString& strFind,
                       const QString& strReplace) const {
    return gsub(strText, strFind, strReplace);
}

QString clsSetup::FreeSpaceLabel(const QString& strPath) const {
    return FreeSpaceText + m_fso.GetFreeSpaceEx(strPath);
}

void clsSetup::Alert(const QString& strText) const {
    window().messageBox(GSub(strText, kEscape, kCrLf));
}

void clsSetup::Alert2(const QString& strText) {
    const QString text = GSub(strText, kEscape, kCrLf);
    SetupWindow& w = window();

    ScreenTexts::show(w, m_setupIni, ScreenTexts::kFinish);
    w.setEnabled(Control::cmdNext, true);
    ScreenTexts::show(w, m_setupIni, ScreenTexts::kCancel);
    w.setEnabled(Control::cmdCancel, false);

    w.setVisible(Control::picFolder, false);
    w.setVisible(Control::picProgress, false);
    w.move(Control::picProgress, w.left(Control::picFolder), w.top(Control::picFolder));
    w.move(Control::picFinish, w.left(Control::picFolder), w.top(Control::picFinish));
    w.setVisible(Control::picFinish, true);

    w.setText(Control::txtMessage, text);
    ScreenTexts::show(w, m_setupIni, ScreenTexts::kFinishTitle);

    for (const ScreenTexts::Shown& shown : {ScreenTexts::kHelp, ScreenTexts::kPatch,
                                            ScreenTexts::kDesktopBox, ScreenTexts::kProgramBox}) {
        ScreenTexts::show(w, m_setupIni, shown);
    }
    w.setTicked(Control::chkDesktop,
                m_fso.FileExists(clsPath::AddPath(ShortcutFile, m_path.Desktop())));
    w.setTicked(Control::chkProgram,
                m_fso.FileExists(clsPath::AddPath(ShortcutFile, m_path.StartMenuPrograms())));

    Step = kStepFinish;
}
