// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qvogg {

// One file made as replaceFile (FileAccess.h) makes it, written in pieces:
// open() checks the target and creates the hidden, locked temporary file
// beside it, write() fills it at any offsets, commit() renames it over the
// target. Until commit() succeeds nothing under the target's name changes;
// a replacement that is destroyed uncommitted removes its temporary file.
//
// Writes may come from several threads at once, at offsets that do not
// overlap, once open() has returned to them; open(), truncate() and commit()
// from one thread while no write runs.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts a file of size bytes for path (reserved at once, so that a full
    // disk shows here). False, with nothing created, on every refusal of
    // replaceFile: a null or empty path, links that loop, a target that is
    // no regular file or is read-only, a folder that cannot be written.
    [[nodiscard]] bool open(const char* path, size_t size);

    // open() for a file whose name is still to come: starts a file of size
    // bytes in the folder of path (path itself, a link or not, is not looked
    // at), which commitAs() names later. False, with nothing created, when
    // the folder cannot be written or a full disk refuses the reservation.
    [[nodiscard]] bool openBeside(const char* path, size_t size);

    // Writes size bytes at offset of the file. False when the file is not
    // open or the write fails or falls short; commit() then fails too.
    bool write(const uint8_t* data, size_t size, int64_t offset);

    // Makes the file size bytes long: what open() reserved beyond it is
    // released. False when the file is not open or the change fails; commit()
    // then fails too.
    bool truncate(size_t size);

    // Gives the written file the target's name (an existing target's
    // permission bits, and for root its owner, carried over). False, with
    // the temporary file removed, when it was not open, a write failed or
    // the rename fails.
    [[nodiscard]] bool commit();

    // commit() for a file from openBeside(): gives it the name path when
    // path, its links followed, names a file in the folder the file was made
    // in that open() would accept. False, with the temporary file removed,
    // on any refusal of open(), in another folder, or when commit() fails.
    [[nodiscard]] bool commitAs(const char* path);

    // Removes the temporary file, if any; the target stays as it was.
    void abandon();

    bool isOpen() const { return m_fd >= 0; }

private:
    bool openNamed(std::string target, size_t size);
    // Follows target's links and takes what open() accepts as m_target,
    // with the mode and owner an existing file passes on.
    bool takeTarget(std::string target);
    // The locked temporary file in folder, size bytes reserved.
    bool create(const std::string& folder, size_t size);

    int m_fd = -1;
    std::atomic<bool> m_failed{false};
    std::string m_target;
    std::string m_tempPath;
    bool m_exists = false;
    mode_t m_mode = 0;
    // The folder a file from openBeside() was made in.
    dev_t m_folderDevice = 0;
    ino_t m_folderInode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
};

}  // namespace qvogg
