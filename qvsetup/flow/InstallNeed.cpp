// SPDX-License-Identifier: MIT
#include "InstallNeed.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "AsciiText.h"
#include "DiskSpace.h"
#include "InstallManifest.h"
#include "KeptUninstaller.h"
#include "ManifestRecorder.h"
#include "MusicNames.h"
#include "ProfileKeys.h"
#include "TreeWalks.h"
#include "WaveSizes.h"
#include "clsFso.h"

namespace WaveSizes = qvogg::WaveSizes;

namespace {

constexpr HostOperation kOperation = HostOperation::GetFreeSpace;

// A modification time as wide as any the manifest will hold (nanoseconds,
// 19 digits until the year 2286).
constexpr int64_t kWidestStamp = 1'000'000'000'000'000'000;

// The install record as the run leaves it: its section, the folder and the
// version, in CR LF lines; code page 932 takes at most two bytes a character.
constexpr qsizetype kRecordLines = 64;

QString key(const QString& windowsPath) { return windowsPath.toLower(); }

// Whether a file of the music folder plays a part in the music pass, from its
// key: a source, or a file whose name the copies of one could have (each of
// them holds ".wav" or ".mid"). The others are left out of the count, so that
// a music folder of thousands of other files costs nothing per file.
bool inMusicPass(const QString& fileKey) {
    const QStringView name = QStringView(fileKey).mid(MusicNames::nameStart(fileKey));
    return name.contains(MusicNames::kOgg) || name.contains(MusicNames::kWav) ||
           name.contains(MusicNames::kMid);
}

// False for a file of the music folder that inMusicPass would leave out,
// told from its name where that is quick: a name of ASCII characters that
// holds none of the three in any case. Each of them is a dot and three
// letters, so the name is looked at once, and the letters compared only
// after a dot (a search without regard to case through Qt looks each
// character up). The key is then not made.
bool mayBeInMusicPass(QStringView name) {
    const auto holdsAt = [&](qsizetype at, const QString& part) {  // part: lower case
        return name.size() - at >= part.size() &&
               std::equal(part.begin(), part.end(), name.begin() + at, [](QChar p, QChar c) {
                   return p.unicode() == AsciiText::folded(c.unicode());
               });
    };
    bool dot = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            return true;
        }
        dot = dot || c == u'.';
    }
    for (qsizetype at = 0; dot && at < name.size(); ++at) {
        if (name[at] == u'.' && (holdsAt(at, MusicNames::kOgg) || holdsAt(at, MusicNames::kWav) ||
                                 holdsAt(at, MusicNames::kMid))) {
            return true;
        }
    }
    return false;
}

// Where an entry's own name starts in its path: after the last backslash
// (Qt's lastIndexOf looks for one character as for a string).
qsizetype nameStartIn(QStringView path) {
    qsizetype at = path.size();
    while (at > 0 && path[at - 1] != u'\\') {
        --at;
    }
    return at;
}

// What replacing or adding one file does to a disk.
struct Replacement {
    uint64_t grows = 0;    // what it holds more afterwards
    uint64_t passing = 0;  // what it holds more while the new version is written
};

Replacement replacing(uint64_t newBytes, uint64_t oldBytes, bool exists) {
    if (!exists) {
        return {newBytes, 0};
    }
    // The old version goes only once the new one is complete beside it.
    return {newBytes > oldBytes ? newBytes - oldBytes : 0, std::min(newBytes, oldBytes)};
}

}  // namespace

std::optional<InstallNeed::MusicCopies> InstallNeed::musicCopies(
    const std::vector<OggPageReader::Stream>& streams) {
    if (streams.empty()) {
        return std::nullopt;
    }
    // The decode takes the first stream's format for the image and sizes its
    // buffer from the duration of all of them at that format; a chain whose
    // streams differ in rate or channels is refused as damaged.
    const OggPageReader::Stream& first = streams.front();
    int64_t pcm = 0;
    double seconds = 0;
    for (const OggPageReader::Stream& stream : streams) {
        if (stream.rate != first.rate || stream.channels != first.channels) {
            return std::nullopt;
        }
        pcm += WaveSizes::decodedPcmBytes(stream.frames, stream.channels);
        seconds += static_cast<double>(stream.frames) / stream.rate;
    }
    const int64_t capacity = WaveSizes::capacityForDuration(first.rate, first.channels, 2, seconds);
    if (capacity < 0 || pcm > capacity) {
        return std::nullopt;
    }
    return MusicCopies{WaveSizes::fullImageBytes(pcm),
                       WaveSizes::reducedImageBytes(pcm, first.channels)};
}

InstallNeed::Plan InstallNeed::planFor(const clsFso& fso, const SourceTree& tree,
                                       const QString& installFolder, bool overWrite,
                                       const QString& program, const QString& installerFolder,
                                       const QString& helpFile, const QString& musicFolderName,
                                       const QString& recordFolder, const InstallManifest* manifest,
                                       const QString& keptFolder) {
    Plan plan;
    plan.tree = &tree;
    plan.installFolder = clsFso::AddPath(QString(), installFolder);
    plan.overWrite = overWrite;
    if (!helpFile.isEmpty()) {
        plan.helpSource = clsFso::AddPath(helpFile, installerFolder);
        plan.helpTarget = clsFso::AddPath(helpFile, plan.installFolder);
    }
    plan.musicFolder = clsFso::AddPath(musicFolderName, plan.installFolder);
    plan.recordFolder = clsFso::AddPath(QString(), recordFolder);
    plan.recordFile =
        clsFso::AddPath(QString::fromLatin1(ProfileKeys::kInstallRecordFile), plan.recordFolder);
    const QString kept =
        keptFolder.isEmpty() ? plan.recordFolder : clsFso::AddPath(QString(), keptFolder);
    plan.manifestFile = ManifestRecorder::fileIn(kept);
    plan.kept = KeptUninstaller::copies(fso, program, installerFolder, kept);
    plan.manifest = manifest;
    return plan;
}

InstallNeed::Need InstallNeed::measure(const Plan& plan) const {
    Need need;
    InstallManifest manifest = plan.manifest != nullptr ? *plan.manifest : InstallManifest();
    const auto host = [this](const QString& windowsPath) {
        return m_fso.hostPathOf(kOperation, windowsPath).toUtf8();
    };
    std::vector<uint64_t> passing;  // of each replaced file of the install folder

    // The install folder and the folders on the way that the step creates.
    bool installFolderExists = true;
    for (QString folder = plan.installFolder; !folder.isEmpty() && !m_fso.FolderExists(folder);
         folder = m_fso.GetParentFolderName(folder)) {
        installFolderExists = false;
        manifest.addFolder(folder);
        need.tree += plan.installBlock;
    }
    manifest.addInstallFolder(plan.installFolder);

    // The paths of the tree's files in the install folder, one after the
    // other in one buffer of the room they take together, made once: their
    // file lines below hold them as views of it (QString::fromRawData), not
    // each in a string of its own. It is never resized, and it lives until
    // the end, after every string that refers to it.
    QString treeTargets;
    QChar* treeTargetsEnd = nullptr;
    const auto treeTarget = [&](QStringView relative) {
        QChar* const start = treeTargetsEnd;
        treeTargetsEnd = std::copy(
            relative.cbegin(), relative.cend(),
            std::copy(plan.installFolder.cbegin(), plan.installFolder.cend(), treeTargetsEnd));
        return QString::fromRawData(start, treeTargetsEnd - start);
    };

    // The music folder as it will be once the tree is there: each file's
    // name, and where its bytes are to be read.
    QHash<QString, QByteArray> music;    // key -> host path to read
    QHash<QString, QString> musicNames;  // key -> Windows path
    const QString musicKey = key(clsFso::AddPath(QString(), plan.musicFolder));

    // The file lines the install adds to the manifest, in the order it adds
    // them: counted with the manifest's own at the end.
    std::vector<std::pair<QString, InstallManifest::Stamp>> newFiles;
    // A copy of bytes onto target; existing: the host path of the file there,
    // when there is one. False when that file is kept as it is.
    const auto copyFile = [&](uint64_t bytes, const QString& target,
                              const std::optional<QByteArray>& existing) {
        if (existing && !plan.overWrite) {
            return false;
        }
        const Replacement r = replacing(bytes, existing ? DiskSpace::allocatedBytes(*existing) : 0,
                                        existing.has_value());
        need.tree += r.grows;
        if (existing) {
            passing.push_back(r.passing);
        }
        newFiles.emplace_back(target,
                              InstallManifest::Stamp{static_cast<int64_t>(bytes), kWidestStamp});
        return true;
    };

    if (plan.tree != nullptr && !plan.tree->folder.isEmpty()) {
        const qsizetype cut = plan.tree->folder.size();
        qsizetype targetsRoom = 0;
        for (const HostTree::Entry& entry : plan.tree->entries) {
            targetsRoom += entry.isFolder ? 0 : plan.installFolder.size() + entry.path.size() - cut;
        }
        treeTargets = QString(targetsRoom, Qt::Uninitialized);
        treeTargetsEnd = treeTargets.data();
        // Each folder of the tree is mapped at the destination once, and its
        // names read once, rather than the path of every file mapped anew.
        // Nothing for a folder that is not there yet: it holds no file yet,
        // nor do its subfolders, and no name in it is looked up. The install
        // folder is mapped even so, for the error of a missing drive.
        QHash<QString, std::optional<HostFolder>>
            destinations;  // relative folder path -> its mapping
        std::optional<HostFolder> installed(m_fso.MapFolder(plan.installFolder));
        if (!installFolderExists) {
            installed.reset();
        }
        destinations.insert(QString(), std::move(installed));
        newFiles.reserve(plan.tree->entries.size());
        // The destination folder of the entry met last, while the entries
        // stay in it and no folder is added to destinations (which may move
        // its values); its path relative to the install folder, with its
        // trailing backslash, and whether it is the music folder (told once
        // a file of it needs it).
        std::optional<HostFolder>* in = nullptr;
        QStringView inFolder;
        bool inMusicKnown = false;
        bool inMusic = false;
        for (const HostTree::Entry& entry : plan.tree->entries) {
            const QStringView relative = QStringView(entry.path).mid(cut);
            const qsizetype nameStart = nameStartIn(relative);
            const QStringView folder = relative.left(nameStart);
            const QStringView name = relative.mid(nameStart);
            if (in == nullptr || folder != inFolder) {
                in = &destinations.find(folder.chopped(nameStart > 0 ? 1 : 0).toString()).value();
                inFolder = folder;
                inMusicKnown = false;
            }
            if (entry.isFolder) {
                const QString target = SourceTree::joined(plan.installFolder, relative);
                std::optional<HostFolder> made;
                if (*in && m_fso.FolderExists(target)) {
                    const QString ownName = name.toString();
                    made = (*in)->child(ownName, (*in)->find(ownName).hostName);
                } else {
                    manifest.addFolder(target);
                    need.tree += plan.installBlock;
                }
                destinations.insert(relative.toString(), std::move(made));
                in = nullptr;
                continue;
            }
            const QString target = treeTarget(relative);
            QString targetHost;
            const bool exists = *in && m_fso.FileExistsIn(**in, name.toString(), &targetHost);
            const std::optional<QByteArray> existing =
                exists ? std::optional<QByteArray>(targetHost.toUtf8()) : std::nullopt;
            const uint64_t bytes =
                DiskSpace::copyBytes(entry.hostPath, static_cast<uint64_t>(entry.size),
                                     entry.allocated, plan.installBlock);
            const bool written = copyFile(bytes, target, existing);
            if (!inMusicKnown) {
                inMusic = key(SourceTree::joined(plan.installFolder, folder)) == musicKey;
                inMusicKnown = true;
            }
            if (inMusic && mayBeInMusicPass(name)) {
                if (const QString targetKey = key(target); inMusicPass(targetKey)) {
                    music.insert(targetKey, written ? entry.hostPath : *existing);
                    musicNames.insert(targetKey, target);
                }
            }
        }
    }
    if (!plan.helpSource.isEmpty() && m_fso.FileExists(plan.helpSource)) {
        copyFile(DiskSpace::copyBytes(host(plan.helpSource), plan.installBlock), plan.helpTarget,
                 m_fso.FileExists(plan.helpTarget)
                     ? std::optional<QByteArray>(host(plan.helpTarget))
                     : std::nullopt);
    }

    // The music pass, as it will find the folder: its sources in the order
    // of the folder's listing, each copy counted once it is made, so that a
    // later source that would make the same copy makes none.
    if (m_fso.FolderExists(plan.musicFolder)) {
        for (const QString& file : m_fso.GetFolderFiles(plan.musicFolder)) {
            const QString fileKey = key(file);
            if (inMusicPass(fileKey) && !music.contains(fileKey)) {
                music.insert(fileKey, host(file));
                musicNames.insert(fileKey, file);
            }
        }
    }
    QStringList sources;
    for (const QString& file : std::as_const(musicNames)) {
        if (MusicNames::isMusicSource(file)) {
            sources << file;
        }
    }
    std::sort(sources.begin(), sources.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QSet<QString> present;
    for (auto it = musicNames.cbegin(); it != musicNames.cend(); ++it) {
        present.insert(it.key());
    }
    for (const QString& source : std::as_const(sources)) {
        const MusicNames::MusicPaths paths = MusicNames::musicPaths(source);
        const bool full = !present.contains(key(paths.full));
        const bool reduced =
            !present.contains(key(paths.reduced)) && !present.contains(key(paths.midi));
        if (!full && !reduced) {
            continue;
        }
        const std::optional<std::vector<OggPageReader::Stream>> streams =
            OggPageReader::read(music.value(key(source)));
        const std::optional<MusicCopies> copies = streams ? musicCopies(*streams) : std::nullopt;
        if (!copies) {
            continue;  // a tune that cannot be decoded gets no copy
        }
        if (full) {
            need.music +=
                DiskSpace::roundUp(static_cast<uint64_t>(copies->full), plan.installBlock);
            present.insert(key(paths.full));
            newFiles.emplace_back(paths.full, InstallManifest::Stamp{copies->full, kWidestStamp});
        }
        if (reduced) {
            need.music +=
                DiskSpace::roundUp(static_cast<uint64_t>(copies->reduced), plan.installBlock);
            present.insert(key(paths.reduced));
            newFiles.emplace_back(paths.reduced,
                                  InstallManifest::Stamp{copies->reduced, kWidestStamp});
        }
    }

    // The record folder: the kept installer replaces its copies there, the
    // record and the manifest are rewritten whole.
    const auto rewrite = [&](const QString& target, uint64_t bytes) {
        const bool exists = m_fso.FileExists(target);
        const Replacement r =
            replacing(bytes, exists ? DiskSpace::allocatedBytes(host(target)) : 0, exists);
        need.record += r.grows;
        // While rewritten, the old version stays until the new one is
        // complete; one file is rewritten at a time.
        need.passingRecord = std::max(need.passingRecord, exists ? r.passing : 0);
    };
    for (const KeptUninstaller::Copy& copy : plan.kept) {
        const uint64_t bytes = DiskSpace::copyBytes(host(copy.source), plan.recordBlock);
        newFiles.emplace_back(copy.kept,
                              InstallManifest::Stamp{static_cast<int64_t>(bytes), kWidestStamp});
        rewrite(copy.kept, bytes);
    }
    rewrite(plan.recordFile,
            DiskSpace::roundUp(static_cast<uint64_t>(kRecordLines + 2 * plan.installFolder.size()),
                               plan.recordBlock));
    const uint64_t manifestBytes = DiskSpace::roundUp(
        static_cast<uint64_t>(manifest.textSize(std::move(newFiles))), plan.recordBlock);
    rewrite(plan.manifestFile, manifestBytes);
    // A manifest written for the first time is rewritten as the copy goes on.
    need.passingRecord = std::max(need.passingRecord, manifestBytes);

    // The copy replaces as many files at once as it has workers.
    std::sort(passing.begin(), passing.end(), std::greater<>());
    const size_t atOnce = std::min(passing.size(), static_cast<size_t>(TreeWalks::copyWorkers()));
    for (size_t i = 0; i < atOnce; ++i) {
        need.passingInstall += passing[i];
    }
    return need;
}

InstallNeed::Verdict InstallNeed::check(Plan plan) const {
    const DiskSpace::Volume install = DiskSpace::volumeOf(plan.installFolder);
    const DiskSpace::Volume record = DiskSpace::volumeOf(plan.recordFolder);
    plan.installBlock = install.blockSize;
    plan.recordBlock = record.blockSize;
    Verdict verdict;
    verdict.need = measure(plan);
    const Need& n = verdict.need;
    const uint64_t onInstall = n.tree + n.music + n.passingInstall;
    const uint64_t onRecord = n.record + n.passingRecord;
    if (install.id == record.id) {
        verdict.needed = onInstall + onRecord;
        verdict.free = install.freeBytes;
        verdict.fits = verdict.needed <= verdict.free;
    } else if (onInstall > install.freeBytes || onRecord <= record.freeBytes) {
        verdict.needed = onInstall;
        verdict.free = install.freeBytes;
        verdict.fits = onInstall <= install.freeBytes && onRecord <= record.freeBytes;
    } else {
        verdict.needed = onRecord;
        verdict.free = record.freeBytes;
        verdict.fits = false;
    }
    return verdict;
}
