#pragma once

#include <QString>
#include <cstdint>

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

    // The files of the tree below the folder; 0 when there is no such folder.
    int32_t CountFileEx(const QString& strFolder) const;
    // Copies the tree into the destination, creating its missing folders,
    // files first, then each subfolder in turn. Nothing happens when the
    // source is the destination or no folder. True.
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
