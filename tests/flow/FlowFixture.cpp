// SPDX-License-Identifier: MIT
#include "FlowFixture.h"

#include <QDir>
#include <QFile>

#include "DescriptionPaths.h"
#include "WinePrefix.h"

// Drives the installer flow for tests: it lays out an empty medium, fills the description keys,
// runs Main against a fake window and turns button presses into return values. The converter
// replaces real decoding; it logs its calls and keeps a string of the stages run, which stage 1
// writes out as the output file. SetUp or freshRow comes first, then a test may change keys or
// files, then startInstaller builds the module that press and closeWindow need. The program ends
// by throwing ProgramEnded, so these drivers catch it and report its status, with -1 for going on.
int32_t RecordingConverter::OggToWavQv(const QByteArray& hostPath, int32_t stage) {
    const QString path = QString::fromUtf8(hostPath);
    calls << QString::number(stage) + QLatin1Char(' ') + path;
    switch (stage) {
        case 0: {
            QFile source(path);
            // A source that cannot be opened fails like a "bad" one. Clearing the stages makes a
            // following stage 1 return 46 instead of writing the stages of an earlier file.
            if (!source.open(QIODevice::ReadOnly) || source.read(3) == "bad") {
                m_stages.clear();
                return -3;
            }
            m_stages = QStringLiteral("0");
            return 100;
        }
        case 1: {
            if (m_stages.isEmpty()) {
                return 46;
            }
            QFile copy(path);
            if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                copy.write(m_stages.toUtf8());
            }
            return 100;
        }
        case 5:
            m_stages.clear();
            return 100;
        default:
            // A stage is noted only after a successful stage 0. Calls 0, 2, 3 and 1 write "023",
            // as stage 1 does not add itself; without stage 0 the string stays empty and stage 1
            // still refuses.
            if (!m_stages.isEmpty()) {
                m_stages += QString::number(stage);
            }
            return 100;
    }
}

void FlowFixture::SetUp() {
    MediumFixture::SetUp();
    freshRow();
}

void FlowFixture::freshRow() {
    // The two raw pointers refer to objects handed over to the module, so they are cleared
    // together with it.
    module.reset();
    window = nullptr;
    converter = nullptr;
    mainEnded = -1;
    makeGameFolder = true;
    const QString user = driveC(QStringLiteral("users/") + WinePrefix::userName());
    for (const QString& folder :
         {mediumHost(), driveC(QStringLiteral("Games")), programFilesHost(QStringLiteral("Game")),
          user + QStringLiteral("/Documents/Game"), desktopHost(), programsHost(),
          WinePrefix::current().keptFolder(QStringLiteral("Game"))}) {
        QDir(folder).removeRecursively();
    }
    QDir().mkpath(mediumHost());
    // Every key, with a value that names it, so that a test can tell which
    // text went where. Escaped keys hold a backslash-n.
    setupKeys = {
        {"information.folder", "Game"},
        {"information.exe", "game.exe"},
        {"information.help", "manual.html"},
        {"information.check", "check.dat"},
        {"information.lmt", "save\\lmt.dat"},
        {"information.mode", "new"},
        {"information.version", "1.5"},
        {"information.limitver", "1.0"},
        {"information.shortcut", "ゲーム.desktop"},
        {"information.url", "https://example.com/patch/"},
        {"information.title", "テストゲーム"},
        {"information.music", "Music"},
        {"else.folder", "空き容量："},
        {"else.cancel", "中止しますか？\\n後でもう一度"},
        {"else.ckdesktop", "デスクトップ"},
        {"else.ckprogram", "スタートメニュー"},
        {"else.cpcount", "数えています"},
        {"else.cpcopy", "コピー中"},
        {"else.dcload", "読み込み"},
        {"else.dcsave1", "保存1"},
        {"else.dcsampl", "変換"},
        {"else.dcsave2", "保存2"},
        {"title.start", "ようこそ"},
        {"title.folder", "フォルダ"},
        {"title.copy", "コピー"},
        {"title.decode", "音楽"},
        {"title.finish", "完了"},
        {"command.next", "次へ(&N) >"},
        {"command.finish", "完了(&F)"},
        {"command.cancel", "キャンセル"},
        {"command.help", "説明書"},
        {"command.patch", "パッチ確認"},
        {"text.start", "新規\\n開始"},
        {"text.patch", "パッチ\\n開始"},
        {"text.folder", "フォルダ\\n選択"},
        {"text.copy", "コピー\\n中"},
        {"text.decode", "変換\\n中"},
        {"text.finish", "完了\\nです"},
        {"error.verold", "古い\\nです"},
        {"error.versame", "同じ\\nです"},
        {"error.verlimit", "限界\\nです"},
        {"error.folder", "容量\\nなし"},
        {"error.patch", "ゲーム\\nなし"},
    };
}

void FlowFixture::writeGameFile(const QString& relative, const QByteArray& bytes) {
    // The folder name is read from setupKeys at this moment, so a test that renames the game
    // folder must do so before it writes files.
    writeBytes(mediumHost() + QLatin1Char('/') + setupKeys["information.folder"] +
                   QLatin1Char('/') + relative,
               bytes);
}

void FlowFixture::startInstaller(std::unique_ptr<MusicConverter> musicConverter) {
    // The game folder the description names is on the medium (start-up
    // refuses a medium without it), empty unless a test wrote files there.
    const QString gameFolder = setupKeys.value("information.folder");
    // An empty name, or one that plainNameProblem objects to, gets no folder, so a test of bad
    // names creates nothing from them.
    if (makeGameFolder && !gameFolder.isEmpty() &&
        DescriptionPaths::plainNameProblem(gameFolder).isEmpty()) {
        QDir().mkpath(mediumHost() + QLatin1Char('/') + gameFolder);
    }
    std::unique_ptr<MusicConverter> recording = std::move(musicConverter);
    if (!recording) {
        auto own = std::make_unique<RecordingConverter>();
        // The pointer is taken before ownership moves on. It stays null when the test brings its
        // own converter.
        converter = own.get();
        recording = std::move(own);
    }
    module = std::make_unique<mdlSetup>(
        [this](SetupEvents&) {
            auto fake = std::make_unique<FakeSetupWindow>();
            window = fake.get();
            return std::unique_ptr<SetupWindow>(std::move(fake));
        },
        std::move(recording), mediumWindows());
    try {
        module->Main();
    } catch (const ProgramEnded& ended) {
        // The exception stops here and the module stays alive, so a test can still inspect the
        // window after a failed start.
        mainEnded = ended.status();
    }
}

int FlowFixture::press(Control control) {
    try {
        switch (control) {
            case Control::cmdNext:
                module->cmdNext_Click();
                break;
            case Control::cmdCancel:
                module->cmdCancel_Click();
                break;
            case Control::cmdFolder:
                module->cmdFolder_Click();
                break;
            case Control::cmdGame:
                module->cmdGame_Click();
                break;
            case Control::cmdHelp:
                module->cmdHelp_Click();
                break;
            case Control::cmdPatch:
                module->cmdPatch_Click();
                break;
            default:
                // This fails the test without stopping it, and the -1 below is returned.
                ADD_FAILURE() << "not a button: " << controlName(control);
        }
    } catch (const ProgramEnded& ended) {
        return ended.status();
    }
    return -1;
}

int FlowFixture::closeWindow(int* cancel) {
    int refused = 0;
    try {
        module->Form_QueryUnload(refused, 0);
    } catch (const ProgramEnded& ended) {
        return ended.status();
    }
    // The refusal is passed on only when the program goes on; if it ended, the caller's variable
    // keeps its value.
    if (cancel != nullptr) {
        *cancel = refused;
    }
    return -1;
}
