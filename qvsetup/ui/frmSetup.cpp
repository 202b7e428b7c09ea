// SPDX-License-Identifier: MIT
#include "frmSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <exception>

#include "InstallerLanguage.h"
#include "JapaneseFont.h"
#include "LineWidget.h"
#include "ShapeWidget.h"
#include "Twips.h"
#include "WindowIcon.h"
#include "WindowLayout.h"
#include "WindowTexts.h"

namespace {

const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// The progress bar's fill: navy blue, red 0, green 0, blue 128.
constexpr QColor kBarColour(0, 0, 128);

// The separator lines: number, the height in twips at which the line runs
// from the left edge to 6600 twips, and its colour. Each separator is a
// button-shadow line over a 3-D highlight line, which reads as an etched
// groove.
struct Separator {
    int index;
    int topTwips;
    QPalette::ColorRole role;
};

constexpr int kSeparatorRightTwips = 6600;
constexpr Separator kSeparators[] = {
    {3, 615, QPalette::Light},
    {2, 600, QPalette::Dark},
    {1, 3855, QPalette::Light},
    {0, 3840, QPalette::Dark},
};

constexpr int indexOf(Control control) { return static_cast<int>(control); }

QFont gothicFont() {
    QFont font(kGothic);
    font.setPointSize(9);
    return font;
}

QFont titleFont() {
    QFont font(kPGothic);
    font.setPointSize(18);
    return font;
}

QLabel* makeLabel(QWidget* container, const QString& caption) {
    auto* label = new QLabel(caption, container);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(gothicFont());
    return label;
}

QPushButton* makeButton(QWidget* container, const QString& caption) {
    auto* button = new QPushButton(caption, container);
    // A focused button takes Enter itself; elsewhere Enter presses cmdNext.
    button->setAutoDefault(true);
    button->setFont(gothicFont());
    return button;
}

QCheckBox* makeCheckBox(QWidget* container, const QString& caption) {
    auto* box = new QCheckBox(caption, container);
    box->setFont(gothicFont());
    return box;
}

QWidget* makePanel(QWidget* window) {
    auto* panel = new QWidget(window);
    panel->setBackgroundRole(QPalette::Button);
    panel->setAutoFillBackground(true);
    return panel;
}

}  // namespace

frmSetup::frmSetup(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmSetup"));
    // Fixed single border: a caption with minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(WindowLayout::kClientWidth),
                 twips::toPixels(WindowLayout::kClientHeight));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setWindowIcon(WindowIcon::icon());
    buildControls();
}

frmSetup::~frmSetup() = default;

void frmSetup::buildControls() {
    // Created from the bottom of the stacking order up: the title band, the
    // separators and the title; the logo area and the message area; the
    // buttons; then the three panels above the message area, whose last rows
    // the finish panel's first check box covers.
    buildTitleArea();
    buildMessageArea();
    buildWizardButtons();
    buildProgressPanel();
    buildFolderPanel();
    buildFinishPanel();

    for (const WindowLayout::Placement& placement : WindowLayout::kPlacements) {
        Q_ASSERT(m_widgets[indexOf(placement.control)] != nullptr);
        place(placement.control,
              {placement.left, placement.top, placement.width, placement.height});
    }
    for (const Control label : {Control::lblTitle, Control::lblFolder, Control::lblProgress}) {
        m_rawTexts[indexOf(label)] = static_cast<QLabel*>(rawWidget(label))->text();
    }

    chainTabOrder();
    connectButtons();
}

void frmSetup::keep(Control control, QWidget* widget) {
    widget->setObjectName(QString::fromLatin1(controlName(control)));
    m_widgets[indexOf(control)] = widget;
}

void frmSetup::buildTitleArea() {
    auto* shpTitle = new ShapeWidget(this);
    shpTitle->setFill(QPalette::Base);
    keep(Control::shpTitle, shpTitle);

    for (const Separator& separator : kSeparators) {
        auto* line = new LineWidget(separator.role, this);
        line->setObjectName(QStringLiteral("linDumy"));
        line->setProperty("index", separator.index);
        line->setGeometry(0, twips::toPixels(separator.topTwips),
                          twips::toPixels(kSeparatorRightTwips), 1);
    }

    auto* lblTitle = makeLabel(this, WindowTexts::caption(Control::lblTitle));
    lblTitle->setFont(titleFont());
    keep(Control::lblTitle, lblTitle);
}

void frmSetup::buildMessageArea() {
    auto* imgLogo = new QLabel(this);
    imgLogo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    imgLogo->setLineWidth(1);
    keep(Control::imgLogo, imgLogo);

    m_txtMessage = new QPlainTextEdit(this);
    m_txtMessage->setFrameShape(QFrame::NoFrame);
    m_txtMessage->setReadOnly(true);
    m_txtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtMessage->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_txtMessage->document()->setDocumentMargin(2);
    m_txtMessage->setFont(gothicFont());
    keep(Control::txtMessage, m_txtMessage);
    applyMessageColours();
}

void frmSetup::buildWizardButtons() {
    m_cmdNext = makeButton(this, WindowTexts::caption(Control::cmdNext));
    m_cmdNext->setDefault(true);
    keep(Control::cmdNext, m_cmdNext);
    keep(Control::cmdCancel, makeButton(this, WindowTexts::caption(Control::cmdCancel)));
}

void frmSetup::buildProgressPanel() {
    auto* picProgress = makePanel(this);
    keep(Control::picProgress, picProgress);
    keep(Control::lblProgress, makeLabel(picProgress, WindowTexts::caption(Control::lblProgress)));
    auto* shpProgress = new ShapeWidget(picProgress);
    shpProgress->setFill(kBarColour);
    keep(Control::shpProgress, shpProgress);
    // The frame is drawn over the bar, so the bar never hides it.
    auto* shpBorder = new ShapeWidget(picProgress);
    shpBorder->setOutline(QPalette::WindowText);
    keep(Control::shpBorder, shpBorder);
    picProgress->installEventFilter(this);
}

void frmSetup::buildFolderPanel() {
    auto* picFolder = makePanel(this);
    keep(Control::picFolder, picFolder);
    keep(Control::lblFolder, makeLabel(picFolder, QStringLiteral("else.folder")));
    auto* txtFolder = new QLineEdit(QStringLiteral("Program Files\\Velquarin"), picFolder);
    txtFolder->setFont(gothicFont());
    keep(Control::txtFolder, txtFolder);
    // The only control in the toolkit's default font.
    auto* cmdFolder = new QPushButton(QStringLiteral("..."), picFolder);
    cmdFolder->setAutoDefault(true);
    keep(Control::cmdFolder, cmdFolder);
}

void frmSetup::buildFinishPanel() {
    auto* picFinish = makePanel(this);
    keep(Control::picFinish, picFinish);
    auto* frmFinish = new QGroupBox(picFinish);
    keep(Control::frmFinish, frmFinish);
    keep(Control::chkDesktop, makeCheckBox(frmFinish, QStringLiteral("scdesktop")));
    keep(Control::chkProgram, makeCheckBox(frmFinish, QStringLiteral("scprogram")));
    for (const Control control : {Control::cmdHelp, Control::cmdPatch, Control::cmdGame}) {
        auto* button = makeButton(frmFinish, WindowTexts::caption(control));
        button->setToolTip(WindowTexts::toolTip(control));
        keep(control, button);
    }
}

void frmSetup::chainTabOrder() {
    // The two wizard buttons, the message, then the panels' own controls.
    const Control chain[] = {Control::cmdNext,    Control::cmdCancel, Control::txtMessage,
                             Control::txtFolder,  Control::cmdFolder, Control::chkDesktop,
                             Control::chkProgram, Control::cmdHelp,   Control::cmdPatch,
                             Control::cmdGame};
    for (size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(rawWidget(chain[i - 1]), rawWidget(chain[i]));
    }
}

void frmSetup::connectButtons() {
    // Each button calls its handler through a plain function rather than a
    // pointer to a member function, whose call GCC's optimiser, with the
    // sanitizers on, wrongly reports as possibly uninitialised.
    using Handler = void (*)(SetupEvents&);
    auto connectClick = [this](Control control, Handler handler) {
        auto* button = static_cast<QPushButton*>(rawWidget(control));
        connect(button, &QPushButton::clicked, this, [this, handler] {
            dispatch([this, handler] {
                if (m_events != nullptr) {
                    handler(*m_events);
                }
            });
        });
    };
    connectClick(Control::cmdNext, [](SetupEvents& events) { events.cmdNext_Click(); });
    connectClick(Control::cmdCancel, [](SetupEvents& events) { events.cmdCancel_Click(); });
    connectClick(Control::cmdFolder, [](SetupEvents& events) { events.cmdFolder_Click(); });
    connectClick(Control::cmdGame, [](SetupEvents& events) { events.cmdGame_Click(); });
    connectClick(Control::cmdHelp, [](SetupEvents& events) { events.cmdHelp_Click(); });
    connectClick(Control::cmdPatch, [](SetupEvents& events) { events.cmdPatch_Click(); });
}

void frmSetup::place(Control control, const TwipsRect& rect) {
    m_rects[indexOf(control)] = rect;
    // A negative width draws nothing; the value set is still what width()
    // returns.
    rawWidget(control)->setGeometry(twips::toPixels(rect.left), twips::toPixels(rect.top),
                                    qMax(0, twips::toPixels(rect.width)),
                                    qMax(0, twips::toPixels(rect.height)));
}

void frmSetup::applyMessageColours() {
    // The message area is read-only text on the button face, like the window.
    QPalette palette = m_txtMessage->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_txtMessage->setPalette(palette);
}

QWidget* frmSetup::rawWidget(Control control) const {
    const int index = indexOf(control);
    return index >= 0 && index < kControlCount ? m_widgets[index] : nullptr;
}

QWidget* frmSetup::widget(Control control) const {
    settle();
    return rawWidget(control);
}

bool frmSetup::settle() const {
    if (!m_labelHeld && !m_barHeld) {
        return false;
    }
    auto* self = const_cast<frmSetup*>(this);
    if (m_labelHeld) {
        m_labelHeld = false;
        const int index = indexOf(Control::lblProgress);
        static_cast<QLabel*>(m_widgets[index])->setText(displayLines(m_rawTexts[index]));
    }
    if (m_barHeld) {
        m_barHeld = false;
        self->place(Control::shpProgress, m_rects[indexOf(Control::shpProgress)]);
    }
    m_sinceRepaint.start();
    return true;
}

bool frmSetup::repaintDue() const {
    // A 30th of a second, in whole milliseconds rounded up: as smooth to the
    // eye as a progress count can be read, and laying out the label's new
    // text is most of what the window costs a copy of many small files.
    static constexpr qint64 kRepaintMs = 34;
    return !m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kRepaintMs;
}

void frmSetup::setModalSeam(ModalSeam* seam) { m_seam = seam != nullptr ? seam : &m_realSeam; }

// ---- application --------------------------------------------------------

bool frmSetup::prepareApplication(QApplication& app, const QStringList& carriedFonts) {
    // The window asks for its fonts by their Windows names; these are the
    // installed fonts of the same design, fixed pitch and proportional. The
    // carried fonts are the first two, added where the system has none.
    JapaneseFont::useCarriedWhenMissing(carriedFonts);
    QFont::insertSubstitutions(
        kGothic, {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                  QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")});
    QFont::insertSubstitutions(kPGothic,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                                QStringLiteral("VL PGothic"), QStringLiteral("VL Gothic")});
    app.setWindowIcon(WindowIcon::icon());
    return InstallerLanguage::install(app);
}

// ---- controls -----------------------------------------------------------

QString frmSetup::caption() const { return windowTitle(); }

void frmSetup::setCaption(const QString& text) { setWindowTitle(text); }

QString frmSetup::text(Control control) const {
    QWidget* target = rawWidget(control);
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        return button->text();
    }
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        return line->text();
    }
    if (qobject_cast<QLabel*>(target) != nullptr || target == m_txtMessage) {
        return control == Control::imgLogo ? QString() : m_rawTexts[indexOf(control)];
    }
    return {};
}

void frmSetup::setText(Control control, const QString& text) {
    if (control == Control::lblProgress) {
        m_rawTexts[indexOf(control)] = text;
        m_labelHeld = true;
        return;
    }
    settle();
    QWidget* target = rawWidget(control);
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        // "&" marks the access key, "&&" shows one "&".
        button->setText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
        line->setText(text);
    } else if (target == m_txtMessage) {
        m_rawTexts[indexOf(control)] = text;
        m_txtMessage->setPlainText(displayLines(text));
    } else if (auto* label = qobject_cast<QLabel*>(target); label && control != Control::imgLogo) {
        m_rawTexts[indexOf(control)] = text;
        label->setText(displayLines(text));
    }
}

bool frmSetup::isVisible(Control control) const { return !rawWidget(control)->isHidden(); }

void frmSetup::setVisible(Control control, bool visible) {
    settle();
    rawWidget(control)->setVisible(visible);
}

bool frmSetup::isEnabled(Control control) const {
    return !rawWidget(control)->testAttribute(Qt::WA_ForceDisabled);
}

void frmSetup::setEnabled(Control control, bool enabled) {
    settle();
    rawWidget(control)->setEnabled(enabled);
}

void frmSetup::setFocus(Control control) { rawWidget(control)->setFocus(Qt::OtherFocusReason); }

bool frmSetup::isTicked(Control control) const {
    auto* box = qobject_cast<QCheckBox*>(rawWidget(control));
    return box != nullptr && box->isChecked();
}

void frmSetup::setTicked(Control control, bool ticked) {
    settle();
    if (auto* box = qobject_cast<QCheckBox*>(rawWidget(control))) {
        box->setChecked(ticked);
    }
}

int frmSetup::left(Control control) const { return m_rects[indexOf(control)].left; }

int frmSetup::top(Control control) const { return m_rects[indexOf(control)].top; }

void frmSetup::move(Control control, int leftTwips, int topTwips) {
    settle();
    TwipsRect rect = m_rects[indexOf(control)];
    rect.left = leftTwips;
    rect.top = topTwips;
    place(control, rect);
}

int frmSetup::width(Control control) const { return m_rects[indexOf(control)].width; }

void frmSetup::setWidth(Control control, int widthTwips) {
    if (control == Control::shpProgress) {
        m_rects[indexOf(control)].width = widthTwips;
        m_barHeld = true;
        return;
    }
    settle();
    TwipsRect rect = m_rects[indexOf(control)];
    rect.width = widthTwips;
    place(control, rect);
}

// ---- window -------------------------------------------------------------

void frmSetup::showWindow() {
    settle();
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Centred by the window itself: without a window manager (Xvfb, the
        // offscreen platform) nobody else places it.
        // The native window is made first, so that the frame's size is known
        // where the platform can tell it before the window is mapped.
        winId();
        const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (target != nullptr) {
            const QRect area = target->availableGeometry();
            const QSize frame = frameGeometry().size();
            QWidget::move(area.left() + (area.width() - frame.width()) / 2,
                          area.top() + (area.height() - frame.height()) / 2);
        }
        if (focusWidget() == nullptr && m_cmdNext->isEnabled()) {
            m_cmdNext->setFocus(Qt::OtherFocusReason);
        }
    }
    show();
    activateWindow();
}

void frmSetup::processEvents() {
    throwIfEnded();
    if (repaintDue()) {
        settle();
    }
    QCoreApplication::processEvents();
    m_sinceRound.start();
    throwIfEnded();
}

void frmSetup::processEventsWhenDue() {
    // A round every hundredth of a second answers the user as quickly as a
    // round after every file (a click is answered well within a frame), and
    // comes three times within each repaint's 30th of a second; a round after
    // each of thousands of small files costs several per cent of their copy.
    static constexpr qint64 kRoundNs = 10'000'000;
    if (!m_sinceRound.isValid() || m_sinceRound.nsecsElapsed() >= kRoundNs) {
        processEvents();
    } else {
        throwIfEnded();
    }
}

void frmSetup::paintHeldBack(Paint when) {
    if ((when == Paint::now || repaintDue()) && settle()) {
        rawWidget(Control::picProgress)->repaint();
    }
}

bool frmSetup::eventFilter(QObject* watched, QEvent* event) {
    // The panel paints before its controls: they show what was set last.
    if (event->type() == QEvent::Paint && watched == rawWidget(Control::picProgress)) {
        settle();
    }
    return QWidget::eventFilter(watched, event);
}

void frmSetup::messageBox(const QString& text) {
    throwIfEnded();
    settle();
    m_seam->ask(this, ModalSeam::Kind::ok, caption(), text);
    throwIfEnded();
}

bool frmSetup::askYesNo(const QString& text) {
    throwIfEnded();
    settle();
    const bool yes = m_seam->ask(this, ModalSeam::Kind::yesNo, caption(), text);
    throwIfEnded();
    return yes;
}

void frmSetup::endProgram(int status) {
    m_ended = true;
    m_endStatus = status;
    m_seam->endProgram(status);
    // A seam must not return from ending the program.
    std::abort();
}

void* frmSetup::nativeHandle() const { return static_cast<QWidget*>(const_cast<frmSetup*>(this)); }

void frmSetup::throwIfEnded() const {
    if (m_ended) {
        throw ProgramEnded(m_endStatus);
    }
}

void frmSetup::closeAfterEnd(const ProgramEnded& ended) {
    if (!m_ended) {
        m_ended = true;
        m_endStatus = ended.status();
    }
    close();
}

template <typename Handler>
void frmSetup::dispatch(Handler&& handler) {
    if (m_ended) {
        return;
    }
    try {
        handler();
    } catch (const ProgramEnded& ended) {
        closeAfterEnd(ended);
    } catch (const std::exception& error) {
        // Nothing may pass through the event loop: a failure that no handler
        // caught is reported with the window caption and ends the program.
        try {
            messageBox(QString::fromUtf8(error.what()));
            endProgram(1);
        } catch (const ProgramEnded& ended) {
            closeAfterEnd(ended);
        }
    }
}

void frmSetup::closeEvent(QCloseEvent* event) {
    if (m_ended || m_events == nullptr) {
        event->accept();
        return;
    }
    // 0: closed by the user from the window's menu or close button;
    // 1: closed by the program.
    const int unloadMode = event->spontaneous() ? 0 : 1;
    int cancel = 0;
    dispatch([&] { m_events->Form_QueryUnload(cancel, unloadMode); });
    if (m_ended || cancel == 0) {
        event->accept();
    } else {
        event->ignore();
    }
}

void frmSetup::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // cmdNext is the default button: Enter anywhere in the window presses
        // it unless a focused button has taken the key itself.
        if (m_cmdNext->isVisibleTo(this) && m_cmdNext->isEnabled()) {
            m_cmdNext->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmSetup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_txtMessage != nullptr) {
        applyMessageColours();
    }
}
