#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "FakeSetupWindow.h"
#include "MusicConverter.h"
#include "TestPrefix.h"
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

// A test in its own prefix with its own distribution medium: the setup
// description, written in code page 932 through the installer's profile
// code, beside a game tree in a folder of the temporary folder.
class FlowFixture : public TestPrefix {
protected:
    void SetUp() override;
    // Back to a fresh medium, no install record, no installed game and no
    // shortcuts, for the next row of a table.
    void freshRow();

    // The medium's host folder, and the same as a Windows path.
    QString mediumHost() const { return temp() + QStringLiteral("/medium"); }
    QString mediumWindows() const;
    // The Windows path of a host path.
    static QString windowsOf(const QString& hostPath);
    // The host path of a Windows path.
    static QString hostOf(const QString& windowsPath);

    // Every key of the setup description, as section.key, before it is
    // written; tests change entries, then call writeSetup.
    QMap<QString, QString> setupKeys;
    void writeSetup();

    // A file of the medium's game tree (relative, with '/').
    void writeGameFile(const QString& relative, const QByteArray& bytes = "data");

    // The install record of the setup description's game folder.
    QString recordHost() const;
    QString readRecord(const char* key) const;
    void writeRecord(const char* key, const QString& value) const;

    // Default special folders of the prefix, as host paths.
    QString programFilesHost(const QString& relative = QString()) const;
    QString desktopHost(const QString& relative = QString()) const;
    QString programsHost(const QString& relative = QString()) const;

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
};
