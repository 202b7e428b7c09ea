// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "FolderPicker.h"
#include "MediumFixture.h"
#include "ScriptedModalSeam.h"
#include "ScriptedPicker.h"
#include "SetupProgram.h"
#include "frmSetup.h"
#include "mdlSetup.h"

// The format fields of a WAV file's 46-byte header, and its length.
struct WavFacts {
    bool valid = false;
    qint64 fileSize = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataSize = 0;
};

// A whole install in a temporary prefix from a distribution medium
// (MediumFixture) that the test writes: setup description in code page 932, a game tree with
// nested, empty and read-only parts, the marker files, a help file and Ogg Vorbis music made for
// the test. The real installer runs on the real window, offscreen, with the real conversion
// library.
class InstallFixture : public MediumFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo-like medium: the tree below, written once per test.
    void writeMedium();
    // The relative paths of the game tree's files, '/' separated.
    static QStringList gameFiles();

    // The install folder in Program Files, with relative below it.
    QString installedHost(const QString& relative = QString()) const;

    // Starts the installer; afterwards the window is on its first screen.
    void startInstaller();
    // Clicks a button of the real window; the handler runs before it returns.
    void click(Control control);
    QWidget* widget(Control control) const { return program->window().widget(control); }
    frmSetup& window() const { return program->window(); }
    // The program's exit status once it has ended.
    std::optional<int> ended() const { return seam.endStatus(); }
    // The message boxes shown so far, as "<title>|<text>".
    QStringList messages() const;

    static WavFacts wavFacts(const QString& hostPath);

    ScriptedModalSeam seam;
    ScriptedPicker picker;
    std::unique_ptr<SetupProgram> program;
};
