#pragma once

#include <QString>
#include <cstdint>

#include "SourceTree.h"

class clsFso;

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
        virtual void FolderCreated(const QString& /*strPath*/) {}
        // For each music source that needs work: source, full copy target,
        // reduced copy target ("" when that copy is not to be made).
        virtual void ConvertMusicFile(const QString& strSource, const QString& strFull,
                                      const QString& strReduced) = 0;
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
    // folders, each folder's files first, then each subfolder in turn.
    // Nothing happens when there is no tree, or the destination is the
    // listed folder (written alike, or the same folder of the host). True.
    bool CopyFileEx(const SourceTree& tree, const QString& strPathDest, bool blnOverWrite) const;

    // The same, each listing the tree afresh.
    int32_t CountFileEx(const QString& strFolder) const;
    bool CopyFileEx(const QString& strPathSrc, const QString& strPathDest, bool blnOverWrite) const;
    // The music sources directly in the folder that lack their full copy, or
    // both their reduced copy and its MIDI stand-in.
    int32_t CountOggFileEx(const QString& strFolder) const;
    // Hands each of those sources to ConvertMusicFile, with the copies it
    // still lacks. True.
    bool ConvertOggFileEx(const QString& strFolder) const;

private:
    const clsFso& m_fso;
    Events& m_events;
};
