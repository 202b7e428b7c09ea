// SPDX-License-Identifier: MIT
#include "MusicFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Lists a folder's files once, at construction, and turns each into an entry that can later be
// shown as a line of text. The file name alone decides the kind; WAV and MIDI files are then
// opened to see whether their content fits. WAV headers are walked chunk by chunk, with numbers
// assembled from little-endian bytes, so the result doesn't depend on the host's byte order or
// alignment.
uint32_t le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}

constexpr uint16_t kFormatPcm = 1;
constexpr qint64 kRiffHeader = 12;  // "RIFF", size, "WAVE"
constexpr qint64 kChunkHeader = 8;  // id, size
constexpr qint64 kPcmFormatSize = 16;

// Compares in lower case, so "A.WAV" counts as a WAV file.
MusicFolder::Kind kindOf(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(".wav")) {
        return MusicFolder::Kind::Wav;
    }
    if (lower.endsWith(".mid")) {
        return MusicFolder::Kind::Midi;
    }
    if (lower.endsWith(".ogg")) {
        return MusicFolder::Kind::Ogg;
    }
    return MusicFolder::Kind::Other;
}

// A file shorter than four bytes yields a shorter array, which fails the comparison.
bool isMidi(const QString& filePath) {
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "MThd";
}

}  // namespace

// Subfolders are not entered, and hidden files are included. A missing folder leaves the entry
// list empty.
MusicFolder::MusicFolder(QString path) : m_path(std::move(path)) {
    QDir dir(m_path);
    m_exists = dir.exists();
    if (!m_exists) {
        return;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        Entry entry;
        const Kind kind = kindOf(info.fileName());
        if (kind == Kind::Wav) {
            // This replaces the whole entry, so the name has to be filled in after the branches.
            entry = readWav(info.filePath());
        } else if (kind == Kind::Midi) {
            entry.readable = isMidi(info.filePath());
        } else {
            // Here readable means only that the file's permissions allow reading; its content is
            // not checked.
            entry.readable = info.isReadable();
        }
        entry.name = info.fileName();
        entry.kind = kind;
        entry.size = info.size();
        m_entries.push_back(entry);
    }
}

// Each early return leaves readable false, though size and format fields may already be set, so
// callers must test readable first.
MusicFolder::Entry MusicFolder::readWav(const QString& filePath) {
    Entry entry;
    entry.kind = Kind::Wav;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return entry;
    }
    entry.size = file.size();
    const QByteArray riff = file.read(kRiffHeader);
    if (riff.size() != kRiffHeader || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return entry;
    }
    bool haveFormat = false;
    uint32_t byteRate = 0;
    qint64 pos = kRiffHeader;
    while (pos + kChunkHeader <= entry.size) {
        file.seek(pos);
        const QByteArray head = file.read(kChunkHeader);
        if (head.size() != kChunkHeader) {
            return entry;
        }
        const QByteArray id = head.left(4);
        // Held in 64 bits so that adding a chunk size near 4 GiB to the position can't overflow.
        const qint64 size = le32(head.constData() + 4);
        const qint64 body = pos + kChunkHeader;
        if (id == "fmt ") {
            // Longer format chunks are accepted, but only their first 16 bytes are read.
            if (size < kPcmFormatSize || body + kPcmFormatSize > entry.size) {
                return entry;
            }
            const QByteArray fmt = file.read(kPcmFormatSize);
            if (fmt.size() != kPcmFormatSize || le16(fmt.constData()) != kFormatPcm) {
                return entry;
            }
            entry.channels = le16(fmt.constData() + 2);
            entry.sampleRate = static_cast<int>(le32(fmt.constData() + 4));
            byteRate = le32(fmt.constData() + 8);
            entry.bitsPerSample = le16(fmt.constData() + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || byteRate == 0) {
                return entry;
            }
            // A data chunk that claims more than the file holds is cut short:
            // count only what is there.
            const qint64 present = std::min(size, entry.size - body);
            // With 352800 bytes present at 176400 bytes per second, this gives 2.0 seconds. The
            // zero check above keeps the division valid.
            entry.seconds = double(present) / double(byteRate);
            entry.readable = true;
            return entry;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1);
    }
    return entry;
}

QString MusicFolder::describe(const Entry& entry) {
    switch (entry.kind) {
        case Kind::Wav:
            if (!entry.readable) {
                return QString("%1  WAV（読めません）").arg(entry.name);
            }
            return QString("%1  WAV %2 Hz %3 %4 ビット %5 秒")
                .arg(entry.name)
                .arg(entry.sampleRate)
                .arg(entry.channels == 1   ? QString("モノラル")
                     : entry.channels == 2 ? QString("ステレオ")
                                           : QString("%1 チャンネル").arg(entry.channels))
                .arg(entry.bitsPerSample)
                .arg(entry.seconds, 0, 'f', 1);
        case Kind::Midi:
            return QString("%1  MIDI%2").arg(entry.name, entry.readable ? "" : "（読めません）");
        case Kind::Ogg:
            return QString("%1  Ogg Vorbis（元の音楽）").arg(entry.name);
        case Kind::Other:
            break;
    }
    // Reached only by the Other kind, which breaks out of the switch; the other kinds return
    // inside it.
    return QString("%1  %2 バイト").arg(entry.name).arg(entry.size);
}
