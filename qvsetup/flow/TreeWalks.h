// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "SourceTree.h"

class clsFso;
struct FileStamp;
class CopyRun;

// The tree walks of the install step over the file services: the count and
// copy of the game tree, and the count and pass of the music folder. What
// they meet is reported, file by file, to the Events given; every failure of
// the host raises HostError, and nothing here catches it.
class TreeWalks {
public:
    // Receives the walks' files as they come.
    class Events {
    public:
        virtual ~Events() = default;
        // Before each file that CopyFileEx copies.
        virtual void ProgressFile() = 0;
        // After each folder that ListFileEx reads, so that a long count
        // lets the window run (and be cancelled) as the copy does.
        virtual void ProgressCount() = 0;
        // After CopyFileEx has written a file, or made a folder, of the
        // destination: what the install wrote, for its manifest.
        virtual void FileWritten(const QString& /*strPath*/) {}
        // The same for a copied file, with the stamp it was left with.
        virtual void FileCopied(const QString& strPath, const FileStamp& /*stamp*/) {
            FileWritten(strPath);
        }
        virtual void FolderCreated(const QString& /*strPath*/) {}
        // For each music source that needs work: source, full copy target,
        // reduced copy target ("" when that copy is not to be made).
        virtual void ConvertMusicFile(const QString& strSource, const QString& strFull,
                                      const QString& strReduced) = 0;
        // Once per kWaitTick while the copy waits for the next file to be
        // done: the moment to paint what the window held back.
        virtual void WaitingForFile() {}
        // A music source that gets no copies: their names are those of an
        // earlier source's copies (MusicNames::clashes).
        virtual void MusicNotConverted(const QString& /*strSource*/) {}
    };

    static constexpr std::chrono::nanoseconds kWaitTick{1'000'000'000 / 60};

    // The copy workers' number: QVSETUP_COPY_WORKERS when that is set to a
    // whole number from 1 up (tests and benchmarks force it so), else the
    // processors the process may run on, at most kMostCopyWorkers.
    static int copyWorkers();
    static constexpr int kMostCopyWorkers = 8;

    // While it lives, no further file of a copy that the walks (if any) are
    // running starts, the files being copied have been finished and every
    // file done so far has been told of (FileCopied): the moment to ask
    // whether to cancel. Left by an exception (the end of the program), it
    // lets nothing start again. Nothing when no copy runs.
    class CopyHold {
    public:
        explicit CopyHold(const TreeWalks* walks);
        ~CopyHold();
        CopyHold(const CopyHold&) = delete;
        CopyHold& operator=(const CopyHold&) = delete;

    private:
        CopyRun* m_run;
        int m_exceptions;
    };

    // Both outlive the walks.
    TreeWalks(const clsFso& fso, Events& events);

    // The tree below the folder, listed and checked whole (clsFso::ListTree):
    // empty when there is no such folder. Raises HostTree::Refusal for a
    // tree that cannot be installed, before anything is copied.
    SourceTree ListFileEx(const QString& strFolder) const;
    // The files of the listed tree.
    static int32_t CountFileEx(const SourceTree& tree) { return tree.files; }
    // Copies the listed tree into the destination, creating its missing
    // folders, each folder's files first, then each subfolder in turn: a
    // CopyPlan of the tree, walked by a CopyRun.
    // Nothing happens when there is no tree, or the destination is the
    // listed folder (written alike, or the same folder of the host). True.
    //
    // The files are copied by copyWorkers() threads (one worker is the
    // calling thread itself), while ProgressFile is reported in the walk's
    // order, before each file, once every file before it is done, and
    // FileCopied as each is done. Whether a file is copied, and whether a
    // read-only destination is made writable, is decided here before it is
    // handed on. When a copy fails, no further file starts, the ones being
    // copied are finished, and the HostError of that file is raised at its
    // turn.
    bool CopyFileEx(const SourceTree& tree, const QString& strPathDest, bool blnOverWrite);

    // The same, each listing the tree afresh.
    int32_t CountFileEx(const QString& strFolder) const;
    bool CopyFileEx(const QString& strPathSrc, const QString& strPathDest, bool blnOverWrite);
    // The music sources directly in the folder that lack their full copy, or
    // both their reduced copy and its MIDI stand-in.
    int32_t CountOggFileEx(const QString& strFolder) const;
    // Hands each of those sources to ConvertMusicFile, with the copies it
    // still lacks. True.
    // A source whose copies would carry the names of an earlier source's
    // (MusicNames::clashes) goes to MusicNotConverted instead, so that no
    // tune takes another's copy for its own.
    bool ConvertOggFileEx(const QString& strFolder) const;

private:
    const clsFso& m_fso;
    Events& m_events;
    // The copy that CopyFileEx is running, while it runs.
    std::atomic<CopyRun*> m_copying{nullptr};
};
