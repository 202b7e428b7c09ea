// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVector>

// What the game finds in its music folder: the files that lie directly in it,
// sorted by name, with the format of each WAV file read from its header.
class MusicFolder {
public:
    enum class Kind { Wav, Midi, Ogg, Other };

    struct Entry {
        QString name;
        Kind kind = Kind::Other;
        qint64 size = 0;
        // WAV: true when the header holds a PCM "fmt " chunk and a "data"
        // chunk. MIDI: true when the file begins with an "MThd" chunk.
        bool readable = false;
        int sampleRate = 0;
        int channels = 0;
        int bitsPerSample = 0;
        double seconds = 0.0;  // data bytes / byte rate; what the header promises
    };

    explicit MusicFolder(QString path);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }
    const QVector<Entry>& entries() const { return m_entries; }

    // One line per entry, in Japanese, for the window and for standard output.
    static QString describe(const Entry& entry);

    // Reads the format of a WAV file; readable stays false when the file is
    // not a RIFF WAVE file with a "fmt " chunk before a "data" chunk.
    static Entry readWav(const QString& filePath);

private:
    QString m_path;
    bool m_exists = false;
    QVector<Entry> m_entries;
};
