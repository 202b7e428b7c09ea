// SPDX-License-Identifier: MIT
#include "InstallFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "OggSynth.h"
#include "QvoggLibrary.h"

namespace {

// Sets up a distribution medium, runs the real installer on it and turns what it leaves into
// values a test can compare. SetUp fills setupKeys, which a test may change before writeMedium or
// writeSetup puts them on the medium. startInstaller then builds a program on that medium and ties
// its window to seam and picker, and click drives that window. TearDown drops the program and
// checks that no top-level window outlived the test.
uint32_t le32(const QByteArray& bytes, int at) {
    // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended over the others.
    // The top byte is widened to uint32_t before its shift, since shifting it as an int could
    // reach the sign bit.
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint16_t le16(const QByteArray& bytes, int at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

void InstallFixture::SetUp() {
    MediumFixture::SetUp();
    // The starting point is a new install of version 1.10; tests change single keys. A "\\n" in a
    // text is a backslash and an n on the medium, and the installer shows it as "\r\n".
    setupKeys = {
        {"information.folder", "テストゲーム"},
        {"information.exe", "game.exe"},
        {"information.help", "説明書.html"},
        {"information.check", "data\\check.dat"},
        {"information.lmt", "save\\lmt.dat"},
        {"information.mode", "new"},
        {"information.version", "1.10"},
        {"information.limitver", "1.00"},
        {"information.shortcut", "テストゲーム.lnk"},
        {"information.url", "https://example.com/patch/"},
        {"information.title", "テストゲーム"},
        {"information.music", "音楽"},
        {"else.folder", "空き容量 "},
        {"else.cancel", "セットアップを中止しますか？\\nコピーしたファイルは残ります。"},
        {"else.ckdesktop", "デスクトップにショートカットを作る"},
        {"else.ckprogram", "スタートメニューにショートカットを作る"},
        {"else.cpcount", "ファイルを数えています"},
        {"else.cpcopy", "コピー中"},
        {"else.dcload", "読み込み中"},
        {"else.dcsave1", "WAV を保存中"},
        {"else.dcsampl", "軽量版を作成中"},
        {"else.dcsave2", "軽量版を保存中"},
        {"title.start", "セットアップへようこそ"},
        {"title.folder", "インストール先"},
        {"title.copy", "コピーしています"},
        {"title.decode", "音楽を変換しています"},
        {"title.finish", "セットアップ完了"},
        {"command.next", "次へ(&N) >"},
        {"command.finish", "完了(&F)"},
        {"command.cancel", "キャンセル"},
        {"command.help", "説明書"},
        {"command.patch", "パッチ確認"},
        {"text.start", "テストゲームをインストールします。\\n次へを押してください。"},
        {"text.patch", "パッチを当てます。"},
        {"text.folder", "インストール先を選んでください。"},
        {"text.copy", "ファイルをコピーしています。"},
        {"text.decode", "音楽を変換しています。\\nしばらくお待ちください。"},
        {"text.finish", "インストールが終わりました。"},
        {"error.verold", "新しい版がすでに入っています。"},
        {"error.versame", "同じ版がすでに入っています。"},
        {"error.verlimit", "この版には当てられません。"},
        {"error.folder", "そのフォルダには入れられません。\\n別のフォルダを選んでください。"},
        {"error.patch", "ゲームが見つかりません。"},
    };
    FolderPicker::setCurrent(&picker);
}

// The order matters: the program goes first, so that its window is gone before the picker is unset
// and the leftover widgets are counted.
void InstallFixture::TearDown() {
    program.reset();
    FolderPicker::setCurrent(nullptr);
    // No event loop runs here, so objects handed to deleteLater would still be alive and be
    // counted below; this delivers their deletion at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        left << QString::fromLatin1(widget->metaObject()->className());
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

QStringList InstallFixture::gameFiles() {
    return {"game.exe",     "data/check.dat",     "data/readonly.dat",  "data/deep/more/stage.txt",
            "save/lmt.dat", "音楽/Wav-Field.ogg", "音楽/Wav-Theme.ogg", "音楽/Midi-Theme.mid"};
}

// Each plain file holds its own path as its contents, so that a copy landing under the wrong name
// shows up in a byte comparison.
void InstallFixture::writeMedium() {
    const QString game = mediumHost() + QLatin1Char('/') + setupKeys["information.folder"];
    for (const QString& file : gameFiles()) {
        if (!file.endsWith(QStringLiteral(".ogg"))) {
            writeBytes(game + QLatin1Char('/') + file, ("contents of " + file).toUtf8());
        }
    }
    // The modes are set only after the files are written. One of these files must arrive
    // read-only, the other must be made writable by the finish.
    setMode(game + QStringLiteral("/data/readonly.dat"), 0444);
    setMode(game + QStringLiteral("/save/lmt.dat"), 0444);
    QDir().mkpath(game + QStringLiteral("/empty/inner"));
    writeBytes(mediumHost() + QStringLiteral("/説明書.html"), "<html>help</html>");

    // 1.5 s of stereo at 44100 Hz, and 0.5 s of mono at 22050 Hz.
    qvogg::OggSynthOptions field;
    // 66150 frames of two 16-bit channels make 264600 data bytes, so the WAV is 264646 bytes with
    // its header. InstallTest.cpp expects that size, and a change here moves it.
    field.rate = 44100;
    field.channels = 2;
    field.frames = 66150;
    std::string error;
    ASSERT_TRUE(qvogg::writeOggVorbis(
        QFile::encodeName(game + QStringLiteral("/音楽/Wav-Field.ogg")).toStdString(), field,
        qvogg::musicLike(1, field.rate), &error))
        << error;
    qvogg::OggSynthOptions theme;
    theme.rate = 22050;
    theme.channels = 1;
    theme.frames = 11025;
    ASSERT_TRUE(qvogg::writeOggVorbis(
        QFile::encodeName(game + QStringLiteral("/音楽/Wav-Theme.ogg")).toStdString(), theme,
        qvogg::tone(440, 0.5, theme.rate), &error))
        << error;
    writeSetup();
}

// The path follows the current information.folder key and Program Files, so it does not find an
// install made into another folder.
QString InstallFixture::installedHost(const QString& relative) const {
    return programFilesHost(setupKeys["information.folder"] +
                            (relative.isEmpty() ? QString() : QLatin1Char('/') + relative));
}

// May be called again in one test for a second run: the old program goes first, while medium and
// prefix stay. The seam is not cleared here, so a test that wants only the new run's boxes and end
// status assigns a fresh one beforehand.
void InstallFixture::startInstaller() {
    program.reset();
    SetupProgram::Options options;
    options.installerFolder = mediumWindows();
    options.onWindowLoaded = [this](frmSetup& window) { window.setModalSeam(&seam); };
    program = std::make_unique<SetupProgram>(options);
    ASSERT_FALSE(program->start().has_value());
    // The program installs the Qt dialog; the test answers in its place.
    FolderPicker::setCurrent(&picker);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window()));
}

void InstallFixture::click(Control control) { QTest::mouseClick(widget(control), Qt::LeftButton); }

QStringList InstallFixture::messages() const {
    QStringList shown;
    for (const ScriptedModalSeam::Shown& box : seam.shown()) {
        shown << box.title + QLatin1Char('|') + box.text;
    }
    return shown;
}

// On a header that does not fit, only fileSize is filled and valid stays false.
WavFacts InstallFixture::wavFacts(const QString& hostPath) {
    WavFacts facts;
    const QByteArray bytes = readBytes(hostPath);
    facts.fileSize = bytes.size();
    // 46 = "RIFF" size "WAVE", "fmt " 18 and its 18 bytes, "data" size.
    if (bytes.size() < 46 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
        le32(bytes, 16) != 18 || le16(bytes, 20) != 1 || bytes.mid(38, 4) != "data") {
        return facts;
    }
    facts.channels = le16(bytes, 22);
    facts.rate = static_cast<int>(le32(bytes, 24));
    facts.bits = le16(bytes, 34);
    facts.dataSize = le32(bytes, 42);
    const int blockAlign = le16(bytes, 32);
    // The sizes must agree with each other. For 264646 bytes of 16-bit stereo at 44100 Hz: RIFF
    // size 264638, data 264600, block 2 * 16 / 8 = 4, and 176400 bytes a second.
    facts.valid = le32(bytes, 4) == static_cast<uint32_t>(bytes.size() - 8) &&
                  facts.dataSize == bytes.size() - 46 &&
                  blockAlign == facts.channels * facts.bits / 8 &&
                  le32(bytes, 28) == static_cast<uint32_t>(facts.rate * blockAlign);
    return facts;
}
