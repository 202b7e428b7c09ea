// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MusicFolder.h"

namespace {

// WAV numbers are little-endian: 44100, which is 0xAC44, is written as 0x44 0xAC.
void putLe16(QByteArray& out, uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }

void putLe32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// Builds one RIFF chunk. A declaredSize of 0 or more replaces the true size, to imitate a file cut
// short. An odd body gets a padding byte that the size leaves out: "abc" declares 3 and takes 8 +
// 3 + 1 = 12 bytes.
QByteArray chunk(const char* id, const QByteArray& body, int declaredSize = -1) {
    QByteArray out(id, 4);
    putLe32(out, declaredSize < 0 ? uint32_t(body.size()) : uint32_t(declaredSize));
    out += body;
    if (body.size() % 2) out.append('\0');
    return out;
}

// Byte rate and frame size are derived, so the rows cannot contradict themselves: 44100 Hz, 2
// channels and 16 bits give 176400 bytes a second and 4 bytes a frame.
QByteArray fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool cbSize) {
    QByteArray b;
    putLe16(b, tag);
    putLe16(b, channels);
    putLe32(b, rate);
    putLe32(b, rate * channels * bits / 8);
    putLe16(b, uint16_t(channels * bits / 8));
    putLe16(b, bits);
    if (cbSize) putLe16(b, 0);  // the 18-byte form the converter writes
    return b;
}

// The RIFF size counts the four letters WAVE and the chunks, but not the eight bytes before them.
QByteArray riff(const QByteArray& chunks) {
    QByteArray out("RIFF");
    putLe32(out, uint32_t(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

// A failed ASSERT_TRUE leaves only this helper, and the calling test goes on with its failure
// recorded. Opening for writing empties an existing file, which lets the rows below share one
// path.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(MusicFolder, ReadsTheFormatOfWavHeaders) {
    struct Row {
        const char* name;
        QByteArray bytes;
        bool readable;
        int rate;
        int channels;
        int bits;
        double seconds;
    };
    const QByteArray second16Stereo(44100 * 4, '\0');
    // The seconds follow from the data really present: the row cut short declares 80000 bytes but
    // holds 4000, which at 8000 bytes a second last 0.5 seconds.
    const Row rows[] = {
        {"46-byte header, 18-byte format",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 16, true)) + chunk("data", second16Stereo)), true,
         44100, 2, 16, 1.0},
        {"44-byte header",
         riff(chunk("fmt ", fmtBody(1, 1, 11025, 8, false)) +
              chunk("data", QByteArray(11025 * 2, '\x80'))),
         true, 11025, 1, 8, 2.0},
        {"odd-sized chunk before the format is padded",
         riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 8000, 8, false)) +
              chunk("data", QByteArray(8000, '\x80'))),
         true, 8000, 1, 8, 1.0},
        {"data chunk cut short counts what is there",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8, false)) +
              chunk("data", QByteArray(4000, '\x80'), 80000)),
         true, 8000, 1, 8, 0.5},
        {"not PCM", riff(chunk("fmt ", fmtBody(3, 1, 8000, 32, false)) + chunk("data", "xxxx")),
         false, 0, 0, 0, 0.0},
        {"data before format",
         riff(chunk("data", "xxxx") + chunk("fmt ", fmtBody(1, 1, 8000, 8, false))), false, 0, 0, 0,
         0.0},
        {"format chunk cut short", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8, false)).left(20)),
         false, 0, 0, 0, 0.0},
        {"not RIFF", QByteArray("OggS and some more bytes"), false, 0, 0, 0, 0.0},
        {"empty", QByteArray(), false, 0, 0, 0, 0.0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath("x.wav");
        write(path, row.bytes);
        const MusicFolder::Entry entry = MusicFolder::readWav(path);
        EXPECT_EQ(entry.readable, row.readable);
        // The zeros in the unreadable rows are placeholders and are not compared.
        if (row.readable) {
            EXPECT_EQ(entry.sampleRate, row.rate);
            EXPECT_EQ(entry.channels, row.channels);
            EXPECT_EQ(entry.bitsPerSample, row.bits);
            EXPECT_DOUBLE_EQ(entry.seconds, row.seconds);
        }
    }
}

TEST(MusicFolder, ListsOnlyTheFilesDirectlyInTheFolderByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One second of sound: 22050 frames of one byte each, from which the 1.0 in the description
    // below comes.
    const QByteArray wav = riff(chunk("fmt ", fmtBody(1, 1, 22050, 8, true)) +
                                chunk("data", QByteArray(22050, '\x80')));
    write(dir.filePath("Wav-Field.wav"), wav);
    write(dir.filePath("Midi-Battle.mid"), "MThd\0\0\0\6");
    // A .mid file that starts like a WAV: it must still be listed, but as unreadable.
    write(dir.filePath("Midi-Broken.mid"), "RIFF");
    write(dir.filePath("Wav-Field.ogg"), "OggS");
    ASSERT_TRUE(QDir(dir.path()).mkdir("old"));
    // A good file one folder down, so that its absence from the list can only be due to where it
    // lies.
    write(dir.filePath("old/Wav-Old.wav"), wav);

    const MusicFolder music(dir.path());
    ASSERT_TRUE(music.exists());
    QStringList names;
    for (const auto& e : music.entries()) names << e.name;
    // The order matters as well as the names, because the checks below pick entries by index: 0 is
    // the sound MIDI file, 1 the broken one and 3 the WAV.
    EXPECT_EQ(names, QStringList(
                         {"Midi-Battle.mid", "Midi-Broken.mid", "Wav-Field.ogg", "Wav-Field.wav"}));
    EXPECT_TRUE(music.entries()[0].readable);
    EXPECT_FALSE(music.entries()[1].readable);
    EXPECT_EQ(music.entries()[3].sampleRate, 22050);
    EXPECT_EQ(MusicFolder::describe(music.entries()[3]),
              QString("Wav-Field.wav  WAV 22050 Hz モノラル 8 ビット 1.0 秒"));

    EXPECT_FALSE(MusicFolder(dir.filePath("missing")).exists());
}
