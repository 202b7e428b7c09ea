// SPDX-License-Identifier: MIT
#include "FaultMedium.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

#include "Cp932.h"
#include "OggSynth.h"

namespace {

// Builds the fault tests' installation medium on disk: the setup description in code page 932, a
// help file and a game tree with patterned data and synthesized tunes. The make method runs the
// steps in order and carries one ok flag through them, so the first failure stops all later
// writing and becomes the result. Contents come from fixed seeds and one tune table, which also
// supplies the names that tunes() returns.
bool writeFile(const QString& path, const QByteArray& bytes) {
    // The result is not checked here: if the folder could not be made, the open below fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too, not only an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "FaultMedium: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Bytes that differ from file to file and do not compress to nothing.
QByteArray filler(qsizetype size, uint32_t seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, so the same seed gives the same bytes on each run.
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Length is frames divided by rate: Wav-Battle lasts 1 second, Wav-Field about 6.8 and Wav-Town
// about 1.5.
struct Tune {
    const char* name;
    int32_t rate;
    int32_t channels;
    int64_t frames;
};

// Wav-Field is long enough for two segments of the library's decode.
const Tune kTunes[] = {
    {"Wav-Battle.ogg", 22050, 2, 22050},
    {"Wav-Field.ogg", 22050, 2, 150000},
    {"Wav-Town.ogg", 11025, 1, 16538},
};

}  // namespace

// The folder, exe, help, check and lmt values name files that make() writes, so a change here
// needs the same change there. Doubled backslashes in the source become single ones in the text.
QString FaultMedium::setupText() {
    return QStringLiteral(
        "; 試練の塔 セットアップ\r\n"
        "[information]\r\n"
        "title=試練の塔\r\n"
        "version=1.00\r\n"
        "limitver=1.00\r\n"
        "mode=new\r\n"
        "folder=Quest\r\n"
        "exe=quest\r\n"
        "help=manual.html\r\n"
        "check=system\\install.chk\r\n"
        "lmt=save\\limit.dat\r\n"
        "shortcut=Quest.desktop\r\n"
        "url=https://example.com/quest/patch/\r\n"
        "music=music\r\n"
        "\r\n"
        "[else]\r\n"
        "folder=空き容量：\r\n"
        "cancel=セットアップを中止しますか？\r\n"
        "ckdesktop=デスクトップにアイコンを作る\r\n"
        "ckprogram=スタートメニューに登録する\r\n"
        "cpcount=ファイルを数えています\r\n"
        "cpcopy=コピー中\r\n"
        "dcload=読み込み中\r\n"
        "dcsave1=WAVを保存中\r\n"
        "dcsampl=縮小版を作成中\r\n"
        "dcsave2=縮小版を保存中\r\n"
        "\r\n"
        "[title]\r\n"
        "start=ようこそ\r\n"
        "folder=インストール先\r\n"
        "copy=コピー\r\n"
        "decode=音楽の変換\r\n"
        "finish=完了\r\n"
        "\r\n"
        "[command]\r\n"
        "next=次へ(&N) >\r\n"
        "finish=完了(&F)\r\n"
        "cancel=キャンセル\r\n"
        "help=説明書(&H)\r\n"
        "patch=パッチ(&P)\r\n"
        "\r\n"
        "[text]\r\n"
        "start=試練の塔をインストールします。\r\n"
        "patch=パッチを当てます。\r\n"
        "folder=インストール先を選んでください。\r\n"
        "copy=ファイルをコピーしています。\r\n"
        "decode=音楽を変換しています。\r\n"
        "finish=インストールが終わりました。\r\n"
        "\r\n"
        "[error]\r\n"
        "verold=新しい版が入っています。\r\n"
        "versame=同じ版が入っています。\r\n"
        "verlimit=古すぎる版です。\r\n"
        "folder=このフォルダにはインストールできません。\r\n"
        "patch=ゲームが見つかりません。\r\n");
}

QStringList FaultMedium::tunes() {
    QStringList names;
    for (const Tune& tune : kTunes) {
        names << QString::fromLatin1(tune.name);
    }
    return names;
}

bool FaultMedium::make(const QString& folder) {
    const QString game = folder + QLatin1Char('/') + QLatin1String(kGameFolder);
    // The chain stops at the first failed write. The archive is 2621957 bytes, 517 more than 2.5
    // MiB, so it does not end on a round block boundary.
    bool ok =
        writeFile(folder + QStringLiteral("/qvsetup.ini"), Cp932::encode(setupText())) &&
        writeFile(folder + QStringLiteral("/manual.html"), "<html><body>Quest</body></html>\n") &&
        writeFile(game + QStringLiteral("/quest"), "#!/bin/sh\necho quest\n") &&
        writeFile(game + QStringLiteral("/system/install.chk"), "installed\n") &&
        writeFile(game + QStringLiteral("/save/limit.dat"), "0\n") &&
        writeFile(game + QStringLiteral("/docs/はじめに.txt"),
                  QStringLiteral("試練の塔へようこそ。\n").toUtf8()) &&
        writeFile(game + QStringLiteral("/data/archive.pak"), filler(2621440 + 517, 1));
    // Seed 1 belongs to the archive; the 24 small files take 2 to 25, so each gets its own.
    uint32_t seed = 2;
    for (const char* sub : {"data/maps", "data/maps/deep/deeper", "data/tiles", "system"}) {
        for (int i = 0; i < 6 && ok; ++i) {
            // Sizes run from 97 to at most 8096 bytes. Seed 2 gives 2474 + 97 = 2571, and seed 7
            // wraps: 8659 % 8000 + 97 = 756.
            const qsizetype size = 97 + static_cast<qsizetype>(seed * 1237 % 8000);
            // The seed moves on only here, after the size was computed from the same value.
            ok = writeFile(game + QStringLiteral("/%1/part%2.dat").arg(QLatin1String(sub)).arg(i),
                           filler(size, seed++));
        }
    }
    // The explicit length 14 is needed because the data holds zero bytes; without it the array
    // would end after four characters. Writing this file also creates the music folder that the
    // tunes go into.
    ok = ok && QDir().mkpath(game + QStringLiteral("/empty")) &&
         writeFile(game + QStringLiteral("/music/Midi-Battle.mid"),
                   QByteArray("MThd\0\0\0\6\0\0\0\1\1\340", 14));
    int tuneNumber = 1;
    for (const Tune& tune : kTunes) {
        if (!ok) {
            break;
        }
        qvogg::OggSynthOptions options;
        options.rate = tune.rate;
        options.channels = tune.channels;
        options.frames = tune.frames;
        std::string error;
        const QString path = game + QStringLiteral("/music/") + QLatin1String(tune.name);
        // The number passed to musicLike goes up with each tune: 1, 2, 3.
        ok = qvogg::writeOggVorbis(path.toStdString(), options,
                                   qvogg::musicLike(tuneNumber++, tune.rate), &error);
        if (!ok) {
            std::fprintf(stderr, "FaultMedium: %s\n", error.c_str());
        }
    }
    // Permissions come last: once limit.dat is read-only, an ordinary user could not open it for
    // writing. An explicit chmod also gives these exact modes whatever the umask is.
    ok =
        ok && ::chmod(QFile::encodeName(game + QStringLiteral("/quest")).constData(), 0755) == 0 &&
        ::chmod(QFile::encodeName(game + QStringLiteral("/save/limit.dat")).constData(), 0444) == 0;
    return ok;
}
