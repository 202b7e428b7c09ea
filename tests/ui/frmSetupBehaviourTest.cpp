// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "WindowFixture.h"
#include "WindowTestMain.h"

namespace {

using BehaviourTest = WindowFixture;

}  // namespace

// Derives each expected call from the control's name, so cmdNext must give "cmdNext_Click".
// Comparing the entire list also catches a click reported twice or to a second handler.
TEST_F(BehaviourTest, ClicksReachTheirHandlers) {
    const Control buttons[] = {Control::cmdNext, Control::cmdCancel, Control::cmdFolder,
                               Control::cmdGame, Control::cmdHelp,   Control::cmdPatch};
    for (const Control button : buttons) {
        SCOPED_TRACE(controlName(button));
        events.calls.clear();
        as<QPushButton>(button)->click();
        EXPECT_EQ(events.calls, QStringList{QString::fromLatin1(controlName(button)) + "_Click"});
    }
    window->setEnabled(Control::cmdNext, false);
    events.calls.clear();
    // Goes through Qt's mouse events instead of click(), as a user's press would; the disabled
    // button must let nothing reach the handler.
    QTest::mouseClick(window->widget(Control::cmdNext), Qt::LeftButton);
    EXPECT_TRUE(events.calls.isEmpty());
}

TEST_F(BehaviourTest, AccessKeysFromCaptionsPressTheirControls) {
    struct Row {
        Control control;
        const char* caption;
        Qt::Key key;
        const char* call;  // expected handler; empty for a check box
    };
    const Row rows[] = {
        {Control::cmdPatch, "パッチ(&P)", Qt::Key_P, "cmdPatch_Click"},
        {Control::cmdNext, "次へ(&N) >", Qt::Key_N, "cmdNext_Click"},
        {Control::chkDesktop, "デスクトップ(&D)", Qt::Key_D, ""},
    };
    // Frees picFinish, which holds cmdPatch and chkDesktop: it spans 2400 to 3735 twips from the
    // top, and the other two panels start inside that span, at 2760 and 3360.
    window->move(Control::picFinish, 1680, 2400);
    window->setVisible(Control::picFolder, false);
    window->setVisible(Control::picProgress, false);
    // Qt matches access keys only in the active window, so the keys below would be lost without
    // this wait.
    showAndActivate();
    for (const Row& row : rows) {
        SCOPED_TRACE(controlName(row.control));
        // Sets the caption just before the key is sent, so the access key has to follow the new
        // text and not the one the window was built with.
        window->setText(row.control, QString::fromUtf8(row.caption));
        events.calls.clear();
        QTest::keyClick(window.get(), row.key, Qt::AltModifier);
        if (*row.call != '\0') {
            // Qt animates a button pressed by its access key, so the click arrives a little after
            // the key and has to be waited for.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !events.calls.isEmpty(); }));
            EXPECT_EQ(events.calls, QStringList{QString::fromLatin1(row.call)});
        } else {
            // No handler is recorded for a check box; its state is the evidence. chkDesktop starts
            // unticked, so one press must leave it ticked.
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->isTicked(row.control); }));
        }
    }
    window->close();
}

TEST_F(BehaviourTest, EnterPressesTheDefaultButtonUnlessAButtonHasFocus) {
    struct Row {
        const char* name;
        Control focus;
        bool nextEnabled;
        QStringList calls;
    };
    const Row rows[] = {
        {"in the folder box", Control::txtFolder, true, {"cmdNext_Click"}},
        {"on a check box", Control::chkDesktop, true, {"cmdNext_Click"}},
        {"in the message area", Control::txtMessage, true, {"cmdNext_Click"}},
        {"on Next", Control::cmdNext, true, {"cmdNext_Click"}},
        {"on Cancel", Control::cmdCancel, true, {"cmdCancel_Click"}},
        {"Next disabled", Control::txtFolder, false, {}},
    };
    // Keeps both focus targets clear of each other: picFolder then ends at 1680 + 495 = 2175
    // twips, above picFinish at 2400.
    window->move(Control::picFinish, 1680, 2400);
    window->move(Control::picFolder, 1680, 1680);
    window->setVisible(Control::picProgress, false);
    EXPECT_TRUE(as<QPushButton>(Control::cmdNext)->isDefault());
    showAndActivate();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set on every row, so that a row which disables Next cannot influence another.
        window->setEnabled(Control::cmdNext, row.nextEnabled);
        window->setFocus(row.focus);
        // Focus has to have arrived before the key is sent, or Return would go to the control of
        // the previous row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->widget(row.focus)->hasFocus(); }));
        events.calls.clear();
        // Sends Return to the widget that has the focus, as typing does. From a text or check box
        // it must travel up to the window to reach the default button, while a focused button
        // takes it for itself. With Next disabled no other button may step in, hence the empty
        // list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(events.calls, row.calls);
    }
    window->close();
}

TEST_F(BehaviourTest, CloseRequestCanBeRefusedOrAccepted) {
    struct Row {
        const char* name;
        int cancel;
        bool staysOpen;
    };
    // The accepted row stands last; the refused ones leave the window open, and showWindow is
    // called again for each.
    const Row rows[] = {
        {"refused", 1, true}, {"refused by any non-zero", -1, true}, {"accepted", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->showWindow();
        events.calls.clear();
        events.cancelAnswer = row.cancel;
        EXPECT_EQ(window->close(), !row.staysOpen);
        // Qualified because the window has its own isVisible, which takes a Control and hides the
        // one of QWidget.
        EXPECT_EQ(window->QWidget::isVisible(), row.staysOpen);
        EXPECT_EQ(events.calls, QStringList{"Form_QueryUnload(1)"});
    }
}

TEST_F(BehaviourTest, MessageBoxesGoThroughTheSeamTitledWithTheCaption) {
    window->setCaption(QStringLiteral("ゲーム ver.1.10"));
    // Two answers serve three questions. The plain message uses up none, the first question gets
    // true, the second false, and the third finds the queue empty and must come back false.
    seam.queueAnswer(true);
    seam.queueAnswer(false);
    window->messageBox(QStringLiteral("フォルダが不正です。\r\n確認してください。"));
    EXPECT_TRUE(window->askYesNo(QStringLiteral("中止しますか?")));
    EXPECT_FALSE(window->askYesNo(QStringLiteral("二度目")));
    EXPECT_FALSE(window->askYesNo(QStringLiteral("答えのない問い")));

    struct Expected {
        ModalSeam::Kind kind;
        const char* text;
    };
    const Expected expected[] = {
        {ModalSeam::Kind::ok, "フォルダが不正です。\r\n確認してください。"},
        {ModalSeam::Kind::yesNo, "中止しますか?"},
        {ModalSeam::Kind::yesNo, "二度目"},
        {ModalSeam::Kind::yesNo, "答えのない問い"},
    };
    // Stops the test here on a wrong count, since the loop below indexes shown() by the expected
    // rows.
    ASSERT_EQ(seam.shown().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(seam.shown()[i].kind, expected[i].kind);
        EXPECT_EQ(seam.shown()[i].title, QStringLiteral("ゲーム ver.1.10"));
        // The seam receives the text with its CR LF untouched; only a real message box shows it
        // with plain line feeds.
        EXPECT_EQ(seam.shown()[i].text, QString::fromUtf8(expected[i].text));
    }
    EXPECT_EQ(seam.pendingAnswers(), 0);
}

TEST_F(BehaviourTest, EndingTheProgramInAHandlerStopsEverythingAndClosesTheWindow) {
    // Cancel answered Yes while Next is still working between event-loop
    // turns: the program ends in Cancel's handler, and Next's handler does not
    // go on past its next turn of the event loop.
    bool nextWentOn = false;
    events.action = [&](const QString& call) {
        if (call == "cmdNext_Click") {
            // A zero timer does not fire until the event loop runs, so Cancel is clicked from
            // inside Next's processEvents, nested in the handler that is still at work.
            QTimer::singleShot(0, window->widget(Control::cmdCancel),
                               [this] { as<QPushButton>(Control::cmdCancel)->click(); });
            // Nothing in the loop breaks out of it, so nextWentOn can stay false only if
            // processEvents leaves by an exception once the program has ended.
            for (int turn = 0; turn < 100; ++turn) {
                window->processEvents();
            }
            nextWentOn = true;
        } else if (call == "cmdCancel_Click") {
            if (window->askYesNo(QStringLiteral("中止しますか?"))) {
                window->endProgram(0);
            }
        }
    };
    seam.queueAnswer(true);
    window->showWindow();
    // Has to return normally: the exception that unwinds Next's handler must be caught before it
    // gets back to the test.
    as<QPushButton>(Control::cmdNext)->click();

    EXPECT_EQ(seam.endStatus(), 0);
    EXPECT_FALSE(nextWentOn);
    EXPECT_TRUE(window->hasEnded());
    EXPECT_FALSE(window->QWidget::isVisible());
    EXPECT_EQ(events.calls, (QStringList{"cmdNext_Click", "cmdCancel_Click"}));
    // Nothing runs any more: no handler, no close request, no box.
    as<QPushButton>(Control::cmdHelp)->click();
    EXPECT_EQ(events.calls.size(), 2);
    EXPECT_THROW(window->messageBox(QStringLiteral("遅すぎる")), ProgramEnded);
    // Still the one question from Cancel's handler: the box refused above was not passed to the
    // seam.
    EXPECT_EQ(seam.shown().size(), 1);
}

TEST_F(BehaviourTest, FailuresInHandlersAreReportedAndEndTheProgram) {
    struct Row {
        const char* name;
        std::function<void()> fail;
        bool viaClose;
    };
    const Row rows[] = {
        {"click", [] { throw std::runtime_error("コピーに失敗しました: C:\\Game\\a.dat"); }, false},
        {"close request", [] { throw std::runtime_error("コピーに失敗しました: C:\\Game\\a.dat"); },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own window, because one whose program has ended runs no further
        // handlers.
        ScriptedModalSeam rowSeam;
        frmSetup rowWindow;
        RecordingEvents rowEvents;
        rowWindow.setModalSeam(&rowSeam);
        rowWindow.setEvents(&rowEvents);
        rowWindow.setCaption(QStringLiteral("ゲーム ver.1.0"));
        rowEvents.action = [&](const QString&) { row.fail(); };
        rowWindow.showWindow();
        if (row.viaClose) {
            // An exception while the close request is being asked must not hold the window open,
            // so close() still reports success.
            EXPECT_TRUE(rowWindow.close());
        } else {
            // Casts by hand because as() looks only in the fixture's window.
            static_cast<QPushButton*>(rowWindow.widget(Control::cmdGame))->click();
        }
        ASSERT_EQ(rowSeam.shown().size(), 1);
        EXPECT_EQ(rowSeam.shown()[0].title, QStringLiteral("ゲーム ver.1.0"));
        EXPECT_EQ(rowSeam.shown()[0].text, QStringLiteral("コピーに失敗しました: C:\\Game\\a.dat"));
        // A failure ends with status 1, where the ordinary end in the test above passes 0.
        EXPECT_EQ(rowSeam.endStatus(), 1);
        EXPECT_FALSE(rowWindow.QWidget::isVisible());
    }
}

TEST_F(BehaviourTest, RealMessageBoxesOfTheRealWindow) {
    // Without a seam the window opens real QMessageBoxes, which block until somebody answers them.
    window->setModalSeam(nullptr);
    window->setCaption(QStringLiteral("ゲーム ver.1.10"));
    showAndActivate();

    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        QWidget* parent = nullptr;
    };
    // Answers the next modal box with the button of the given role, once it
    // is up, and records what it showed.
    auto answer = [](QMessageBox::StandardButton which, Seen& seen) {
        // Has to be started before the call that opens the box, since that call does not return
        // until the box closes; the timer then fires in the box's own event loop.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, which, &seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up at the first ticks, so the timer keeps trying every 10 ms.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Stopped before the click, so that one answer cannot press twice. The timer is
            // running its own slot here, so deletion is left to the event loop.
            poll->stop();
            poll->deleteLater();
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.parent = box->parentWidget();
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons.append(button->text());
            }
            if (box->defaultButton() != nullptr) {
                seen.defaultButton = box->defaultButton()->text();
            }
            // Comes last because the click closes the box; everything to be checked has been
            // copied into seen by then.
            box->button(which)->click();
        });
        poll->start(10);
    };

    Seen ok;
    answer(QMessageBox::Ok, ok);
    window->messageBox(QStringLiteral("フォルダが不正です。\r\n確認してください。"));
    EXPECT_EQ(ok.title, QStringLiteral("ゲーム ver.1.10"));
    EXPECT_EQ(ok.text, QStringLiteral("フォルダが不正です。\n確認してください。"));
    EXPECT_EQ(ok.icon, QMessageBox::NoIcon);
    EXPECT_EQ(ok.buttons.size(), 1);
    EXPECT_EQ(ok.parent, window.get());

    Seen yesNo;
    answer(QMessageBox::No, yesNo);
    EXPECT_FALSE(window->askYesNo(QStringLiteral("セットアップを中止しますか?")));
    EXPECT_EQ(yesNo.title, QStringLiteral("ゲーム ver.1.10"));
    EXPECT_EQ(yesNo.icon, QMessageBox::Information);
    // The button names below come from Qt's own translation, so without it the comparison would
    // fail for the wrong reason.
    ASSERT_TRUE(qvtest::qtTranslationLoaded());
    ASSERT_EQ(yesNo.buttons.size(), 2);
    // Looks for the word inside the text, which leaves room for an access key in the button's
    // caption.
    EXPECT_TRUE(yesNo.buttons.join(' ').contains(QStringLiteral("はい")))
        << yesNo.buttons.join(' ').toStdString();
    EXPECT_TRUE(yesNo.defaultButton.contains(QStringLiteral("いいえ")))
        << yesNo.defaultButton.toStdString();
    window->close();
}
