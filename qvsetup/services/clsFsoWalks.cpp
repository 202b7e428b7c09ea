// The tree walks of clsFso: the copy of the game tree and the music pass.

#include "GSub.h"
#include "clsFso.h"

namespace {

const QString kOgg = QStringLiteral(".ogg");
const QString kWav = QStringLiteral(".wav");
const QString kMid = QStringLiteral(".mid");
const QString kWavPrefix = QStringLiteral("Wav-");
const QString kMidiPrefix = QStringLiteral("Midi-");

// The paths that belong to one music source. The naming rules act on the
// file's own name only: a folder on the way that happens to hold ".ogg" or
// "Wav-" is neither a source nor renamed.
struct MusicPaths {
    QString full;     // the full-quality copy
    QString reduced;  // the reduced copy
    QString midi;     // a MIDI version that stands in for the reduced copy
};

qsizetype nameStart(const QString& path) { return path.lastIndexOf(QLatin1Char('\\')) + 1; }

bool isMusicSource(const QString& path) {
    return path.mid(nameStart(path)).contains(kOgg, Qt::CaseInsensitive);
}

// Wav-Field.ogg: Wav-Field.wav, Midi-Field.wav, Midi-Field.mid. An extension
// written in capitals (Wav-Field.OGG) is named the same way, and a name
// without "Wav-" (Field.ogg) gets "Midi-" in front for its reduced copy
// (Midi-Field.wav), so that the two images never share one file.
MusicPaths musicPaths(const QString& source) {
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

}  // namespace

int32_t clsFso::CountFileEx(const QString& strFolder) const {
    if (!FolderExists(strFolder)) {
        return 0;
    }
    int32_t count = static_cast<int32_t>(GetFolderFiles(strFolder).size());
    for (const QString& subFolder : GetFolderSubFolders(strFolder)) {
        count += CountFileEx(subFolder);
    }
    return count;
}

bool clsFso::CopyFileEx(const QString& strPathSrc, const QString& strPathDest,
                        bool blnOverWrite) const {
    const QString source = AddPath(QString(), strPathSrc);
    const QString destination = AddPath(QString(), strPathDest);
    if (source == destination || !FolderExists(source)) {
        return true;
    }
    // Listed paths begin with the folder as passed, so the part below it is
    // cut off by length.
    const qsizetype cut = source.size();
    for (const QString& file : GetFolderFiles(source)) {
        const QString target = destination + file.mid(cut);
        if (onProgressFile) {
            onProgressFile();
        }
        CopyFile(file, target, blnOverWrite);
    }
    for (const QString& subFolder : GetFolderSubFolders(source)) {
        const QString target = destination + subFolder.mid(cut);
        if (!FolderExists(target)) {
            CreateFolder(target);
        }
        CopyFileEx(subFolder, target, blnOverWrite);
    }
    return true;
}

int32_t clsFso::CountOggFileEx(const QString& strFolder) const {
    if (!FolderExists(strFolder)) {
        return 0;
    }
    int32_t count = 0;
    for (const QString& file : GetFolderFiles(strFolder)) {
        if (!isMusicSource(file)) {
            continue;
        }
        const MusicPaths paths = musicPaths(file);
        if (!FileExists(paths.full)) {
            ++count;
        } else if (!FileExists(paths.reduced) && !FileExists(paths.midi)) {
            ++count;
        }
    }
    return count;
}

bool clsFso::ConvertOggFileEx(const QString& strFolder) const {
    if (!FolderExists(strFolder)) {
        return true;
    }
    for (const QString& file : GetFolderFiles(strFolder)) {
        if (!isMusicSource(file)) {
            continue;
        }
        // Tested afresh for every source: an earlier source may have written
        // a copy that this one would make.
        const MusicPaths paths = musicPaths(file);
        const QString reduced =
            FileExists(paths.reduced) || FileExists(paths.midi) ? QString() : paths.reduced;
        const QString full = FileExists(paths.full) ? QString() : paths.full;
        if ((!full.isEmpty() || !reduced.isEmpty()) && onConvertMusicFile) {
            onConvertMusicFile(file, full, reduced);
        }
    }
    return true;
}
