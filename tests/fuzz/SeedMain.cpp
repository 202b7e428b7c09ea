// SPDX-License-Identifier: MIT
// fuzz-seeds FOLDER [INI...]: writes the seed inputs of every fuzz target into
// FOLDER/<target>/, made here rather than kept as files: small Ogg Vorbis
// streams of several shapes (each with a few control bytes in front), profile
// files with sections, keys and values to write, Windows path texts, and game
// trees with links and odd names. Each
// INI file named after FOLDER joins the profile seeds as it is.

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FuzzInput.h"
#include "OggSynth.h"
#include "ScratchFolder.h"

namespace {

using qvfuzz::lengthPrefixed;

int g_count = 0;

void seed(const std::string& folder, const std::string& bytes) {
    qvfuzz::writeWholeFile(folder + "/seed-" + std::to_string(++g_count), bytes.data(),
                           bytes.size());
}

std::string cp932(const char* utf8) { return Cp932::encode(QString::fromUtf8(utf8)).toStdString(); }

bool waveSeeds(const std::string& folder) {
    struct Shape {
        int32_t rate;
        int32_t channels;
        int64_t frames;
        int64_t claimedFrames;
    };
    // Short streams keep each run fast; the claimed lengths need more than
    // one page of audio to show.
    const Shape kShapes[] = {
        {44100, 2, 13, -1},       {44100, 2, 4410, -1},     {11025, 1, 2205, -1},
        {22050, 3, 1000, -1},     {8000, 6, 500, -1},       {44100, 2, 0, -1},
        {22050, 2, 33075, 16000}, {22050, 2, 33075, 66150}, {48000, 1, 47, -1},
    };
    // HalveRate, MixToMono, To8Bit, write, fit, twice, checksum repair.
    const uint8_t kControls[] = {0x8f, 0x99, 0xa6, 0x00};
    const std::string scratch = qvfuzz::scratchFolder() + "/seed.ogg";
    int tune = 1;
    for (const Shape& shape : kShapes) {
        qvogg::OggSynthOptions options;
        options.rate = shape.rate;
        options.channels = shape.channels;
        options.frames = shape.frames;
        options.claimedFrames = shape.claimedFrames;
        options.quality = 0.0f;
        std::string error;
        if (!qvogg::writeOggVorbis(scratch, options, qvogg::musicLike(tune++, shape.rate),
                                   &error)) {
            std::fprintf(stderr, "fuzz-seeds: %s\n", error.c_str());
            return false;
        }
        std::string ogg;
        if (!qvfuzz::readWholeFile(scratch, ogg)) {
            return false;
        }
        for (const uint8_t control : kControls) {
            seed(folder, std::string(1, static_cast<char>(control)) + ogg);
        }
    }
    // Not Ogg at all: a WAV header, and nothing.
    seed(folder,
         std::string("\x0f") + std::string("RIFF\x26\0\0\0WAVEfmt ", 16) + std::string(26, '\0'));
    seed(folder, std::string("\x8f"));
    return true;
}

void profileSeeds(const std::string& folder, const std::vector<std::string>& iniFiles) {
    const std::string record = "[setup]\r\npath=C:\\Program Files\\Ruritama\\\r\nversion=1.00\r\n";
    const std::string setup = cp932(
        "; コメント\r\n[information]\r\ntitle=瑠璃玉の迷宮\r\nversion=1.00\r\n"
        "folder=Ruritama\r\nmode=new\r\n\r\n[else]\r\ncancel=中止しますか？\\n"
        "残ります。\r\ncpcopy = \"コピー中\" \r\n[text]\r\nstart='ようこそ'\r\n");
    // Second bytes that are '\', '[', ']' and letters: 表, ゼ, ア.
    const std::string tricky = cp932("[表ゼ]\nア=表\\n\n[ゼ]\rkey\r\n=empty\n;x=y\n[ tail ]");
    std::vector<std::string> files = {"", record, setup, tricky, "key=before any section\n[s]"};
    for (const std::string& path : iniFiles) {
        std::string bytes;
        if (qvfuzz::readWholeFile(path, bytes)) {
            files.push_back(bytes);
        }
    }
    struct Write {
        uint8_t flags;
        std::string section, key, value, otherSection, otherKey;
    };
    const Write kWrites[] = {
        {0x00, "setup", "path", "C:\\Program Files\\Ruritama\\", "setup", "version"},
        {0x01, "SETUP", "Version", "1.10", "information", "title"},
        {0x41, "information", "title", "新しい\r\n題名", "else", "cancel"},
        {0x02, "表ゼ", "ア", cp932("値"), "ゼ", "key"},
        {0x11, "new section", "new key", " \"quoted\" ", "text", "start"},
        {0xfd, "else", "cpcopy", "\xef\xbc\x9f\xe2\x82\xac\xc2\xa5", "else", "folder"},
    };
    for (const std::string& file : files) {
        for (const Write& w : kWrites) {
            const bool utf8 = (w.flags & 1) != 0;
            const auto name = [&](const std::string& s) { return utf8 ? s : cp932(s.c_str()); };
            seed(folder, std::string(1, static_cast<char>(w.flags)) +
                             lengthPrefixed(name(w.section)) + lengthPrefixed(name(w.key)) +
                             lengthPrefixed(w.value) + lengthPrefixed(name(w.otherSection)) +
                             lengthPrefixed(name(w.otherKey)) + file);
        }
    }
}

void pathSeeds(const std::string& folder) {
    const char* kPaths[] = {
        "C:\\Program Files\\Game\\",
        "c:/program files/GAME/data/../Data/./x.txt",
        "C:\\..\\..\\..\\etc\\passwd",
        "D:\\",
        "C:",
        "C:name",
        "\\\\server\\share\\folder\\",
        "\\rooted\\path",
        "relative\\path\\",
        "Z:\\etc",
        "C:\\users\\user\\Documents\\Ruritama\\rpgsetup.ini",
        "C:\\Program Files\\瑠璃玉の迷宮\\表示\\",
        "C:\\\\\\double\\\\separators\\\\",
    };
    const char* kNames[] = {"", "Ruritama\\", "\\abs", "D:\\x", "..\\..", "music\\Wav-a.ogg"};
    int n = 0;
    for (const char* path : kPaths) {
        const char* name = kNames[n++ % (sizeof kNames / sizeof kNames[0])];
        const QString text = QString::fromUtf8(path);
        const QString nameText = QString::fromUtf8(name);
        // UTF-16, UTF-8, code page 932, Latin-1.
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const QByteArray name16(reinterpret_cast<const char*>(nameText.utf16()),
                                nameText.size() * 2);
        seed(folder,
             std::string(1, '\0') + lengthPrefixed(name16.toStdString()) + utf16.toStdString());
        seed(folder, std::string("\x01") + lengthPrefixed(name) + std::string(path));
        seed(folder, std::string("\x02") + lengthPrefixed(cp932(name)) + cp932(path));
        seed(folder, std::string("\x03") + lengthPrefixed(nameText.toLatin1().toStdString()) +
                         text.toLatin1().toStdString());
    }
}

// Game trees: an operation byte (0 file, 1 enter a folder, 2 leave it, 3
// link, 7 link below the top), a name, and for a link its target.
void treeSeeds(const std::string& folder) {
    const auto file = [](const std::string& name) {
        return std::string("\x00") + lengthPrefixed(name);
    };
    const auto enter = [](const std::string& name) {
        return std::string("\x01") + lengthPrefixed(name);
    };
    const std::string leave = std::string("\x02") + lengthPrefixed("");
    const auto link = [](const std::string& name, const std::string& target, bool fromTop = false) {
        return std::string(fromTop ? "\x07" : "\x03") + lengthPrefixed(name) +
               lengthPrefixed(target);
    };
    const std::string plain = file("game.exe") + enter("data") + file("a.dat") + enter("deep") +
                              file("b.dat") + leave + leave + enter("empty") + leave;
    const std::string seeds[] = {
        plain,
        plain + link("alias", "data") + link("one", "game.exe"),
        plain + link("a", ".") + link("b", "."),
        plain + enter("sub") + link("up", "..") + leave,
        plain + link("x", "y") + link("y", "x"),
        plain + link("out", "/etc") + link("gone", "missing"),
        plain + link("top", "data/deep", true),
        // 表.txt in code page 932, a name in neither, names alike in case.
        plain + file(cp932("表.txt")) + file("\x81\x20x") + file("A.TXT") + file("a.txt"),
        // Two links to the next folder, five deep: 32 copies of the last.
        enter("d1") + link("l1", "../d2") + link("l2", "../d2") + leave + enter("d2") +
            link("l1", "../d3") + link("l2", "../d3") + leave + enter("d3") + file("f") + leave,
    };
    for (const std::string& bytes : seeds) {
        seed(folder, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz-seeds FOLDER [INI...]\n");
        return 2;
    }
    const std::string top = argv[1];
    ::mkdir(top.c_str(), 0755);
    for (const char* target : {"wave-load", "profile", "windows-path", "tree-walk"}) {
        ::mkdir((top + "/" + target).c_str(), 0755);
    }
    if (!waveSeeds(top + "/wave-load")) {
        return 1;
    }
    profileSeeds(top + "/profile", std::vector<std::string>(argv + 2, argv + argc));
    pathSeeds(top + "/windows-path");
    treeSeeds(top + "/tree-walk");
    std::printf("fuzz-seeds: %d seeds in %s\n", g_count, top.c_str());
    return 0;
}
