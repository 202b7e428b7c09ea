// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "FakeSetupWindow.h"
#include "MediumFixture.h"
#include "MusicConverter.h"
#include "mdlSetup.h"

// A music converter that records every call and makes small stand-in files:
// stage 1 writes "<stages since stage 0>" at the path. A source whose bytes
// begin with "bad" fails to decode.
class RecordingConverter : public MusicConverter {
public:
    int32_t OggToWavQv(const QByteArray& hostPath, int32_t stage) override;

    // "<stage> <host path>" for every call, in order.
    QStringList calls;

private:
    QString m_stages;
};

// A test of the flow on its own medium (MediumFixture) whose setup
// description holds every key, beside a game tree, with a recording window.
class FlowFixture : public MediumFixture {
protected:
    void SetUp() override;
    // Back to a fresh medium, no install record, no installed game and no
    // shortcuts, for the next row of a table.
    void freshRow();

    // A file of the medium's game tree (relative, with '/').
    void writeGameFile(const QString& relative, const QByteArray& bytes = "data");

    // Makes the module with a recording window and a converter (the
    // recording one unless given), runs Main. Main's own end of the program
    // (a failure) is kept in mainEnded.
    void startInstaller(std::unique_ptr<MusicConverter> musicConverter = nullptr);
    // Presses a button of the window the way its handler is called; the
    // status the program ended with, or -1 when it goes on.
    int press(Control control);
    int closeWindow(int* cancel = nullptr);

    std::unique_ptr<mdlSetup> module;
    FakeSetupWindow* window = nullptr;
    RecordingConverter* converter = nullptr;
    int mainEnded = -1;
    // startInstaller makes the game folder that the description names.
    bool makeGameFolder = true;
};
