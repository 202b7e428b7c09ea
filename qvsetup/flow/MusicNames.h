// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "GSub.h"

// The naming rules of the music pass. They act on the file's own name only:
// a folder on the way that happens to hold ".ogg" or "Wav-" is neither a
// source nor renamed.
namespace MusicNames {

inline const QString kOgg = QStringLiteral(".ogg");
inline const QString kWav = QStringLiteral(".wav");
inline const QString kMid = QStringLiteral(".mid");
inline const QString kWavPrefix = QStringLiteral("Wav-");
inline const QString kMidiPrefix = QStringLiteral("Midi-");

// The paths that belong to one music source.
struct MusicPaths {
    QString full;     // the full-quality copy
    QString reduced;  // the reduced copy
    QString midi;     // a MIDI version that stands in for the reduced copy
};

inline qsizetype nameStart(const QString& path) { return path.lastIndexOf(QLatin1Char('\\')) + 1; }

// A music source is a file whose name holds ".ogg", in any case.
inline bool isMusicSource(const QString& path) {
    return path.mid(nameStart(path)).contains(kOgg, Qt::CaseInsensitive);
}

// Wav-Field.ogg: Wav-Field.wav, Midi-Field.wav, Midi-Field.mid. An extension
// written in capitals (Wav-Field.OGG) is named the same way, and a name
// without "Wav-" (Field.ogg) gets "Midi-" in front for its reduced copy
// (Midi-Field.wav), so that the two images never share one file.
inline MusicPaths musicPaths(const QString& source) {
    const qsizetype start = nameStart(source);
    const QString folder = source.left(start);
    QString fullName = source.mid(start);
    fullName.replace(kOgg, kWav, Qt::CaseInsensitive);
    QString reducedName = gsub(fullName, kWavPrefix, kMidiPrefix);
    if (reducedName == fullName) {
        reducedName = kMidiPrefix + fullName;
    }
    const QString midiName = gsub(reducedName, kWav, kMid);
    return {folder + fullName, folder + reducedName, folder + midiName};
}

// Two sources of one folder whose copies would have one name (Windows
// takes names without regard to case): Field.OGG and Wav-Field.ogg both
// make Midi-Field.wav, Midi-Town.ogg makes the Midi-Town.wav of
// Wav-Town.ogg. The copy of one would stand in for the other's.
struct Clash {
    QString first;   // the source met first in the list
    QString second;  // the other source
    QString copy;    // the name both would write
};
inline std::vector<Clash> clashes(const QStringList& sources) {
    std::vector<Clash> found;
    std::vector<std::pair<QString, QString>> made;  // copy (folded) -> its source
    for (const QString& source : sources) {
        if (!isMusicSource(source)) {
            continue;
        }
        const MusicPaths paths = musicPaths(source);
        for (const QString& copy : {paths.full, paths.reduced}) {
            const QString folded = copy.toCaseFolded();
            bool clashed = false;
            for (const auto& [otherCopy, otherSource] : made) {
                if (otherCopy == folded && otherSource != source) {
                    found.push_back({otherSource, source, copy.mid(nameStart(copy))});
                    clashed = true;
                    break;
                }
            }
            if (!clashed) {
                made.emplace_back(folded, source);
            }
        }
    }
    return found;
}

}  // namespace MusicNames
