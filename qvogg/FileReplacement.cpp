// SPDX-License-Identifier: MIT
#include "FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace qvogg {

namespace {

// The image goes to the file in pieces of this size. Linux copies one
// write() into the page cache the slower the larger it is (measured: 600 MB
// of images in 40 MB writes 4.6 s, in 1 MB writes 0.9 s, in 128 KiB writes
// 0.22 s), and every count stays far inside ssize_t.
constexpr size_t kMaxWriteChunk = size_t{128} << 10;
constexpr int kTempNameAttempts = 64;
// As many links as the kernel follows in one path before it gives up.
constexpr int kMostLinks = 40;
// Temporary names: kTempStart, kUniqueCharacters letters and digits,
// kTempEnd; 17 bytes whatever the target's name, so that every name the file
// system takes can be written.
constexpr char kTempStart[] = ".qvogg-";
constexpr char kTempEnd[] = ".tmp";
constexpr size_t kUniqueCharacters = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

bool isTempName(const std::string& name) {
    const size_t start = sizeof kTempStart - 1;
    const size_t end = sizeof kTempEnd - 1;
    return name.size() == start + kUniqueCharacters + end &&
           name.compare(0, start, kTempStart) == 0 &&
           name.compare(start + kUniqueCharacters, end, kTempEnd) == 0 &&
           name.find_first_not_of(kAlphabet, start) == start + kUniqueCharacters;
}

// The file a write of path replaces: path with its symbolic links followed
// as far as they lead (the last may name a file still to be made), so that a
// link is written through and stays a link. False when the links loop or
// cannot be read.
bool finalTarget(std::string& path) {
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) >= target.size()) {
            continue;  // the link changed while it was read: read it again
        }
        target.resize(static_cast<size_t>(length));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return false;
}

// Removes the temporary files that writes into the folder left when their
// process was killed before the rename: the names createTempFile gives,
// owned by this user and locked by no one (a live write holds its lock until
// its file has the target's name). Each would otherwise stay beside the
// target for good, as large as the image it was to hold.
void removeLeftovers(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const uid_t user = geteuid();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTempName(name)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == user &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            unlink(path.c_str());
        }
        close(fd);
    }
    closedir(dir);
}

// Creates a new file in folder, under a short hidden name that no
// other process or earlier run holds (O_EXCL), and locks it for as long as
// it is open. Its mode is 0666 less the umask, as for any new file. Returns
// the descriptor, or -1.
int createTempFile(const std::string& folder, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    removeLeftovers(folder);
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Distinct for every call of this process, and between processes
        // through the pid and the clock; O_EXCL settles the rest.
        unsigned long long tag = static_cast<unsigned long long>(now.tv_nsec) ^
                                 (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                                 (static_cast<unsigned long long>(getpid()) << 40) ^
                                 (static_cast<unsigned long long>(counter.fetch_add(1)) * 7919u);
        std::string unique;
        for (size_t i = 0; i < kUniqueCharacters; ++i) {
            unique += kAlphabet[tag % (sizeof kAlphabet - 1)];
            tag /= sizeof kAlphabet - 1;
            tag ^= static_cast<unsigned long long>(now.tv_nsec) * (i + 1);
        }
        tempPath = folder + "/" + kTempStart + unique + kTempEnd;
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX) != 0) {
                close(fd);
                unlink(tempPath.c_str());
                return -1;
            }
            // Between the open and the lock, another writer's clean-up in
            // this folder may have taken the unlocked file for a leftover
            // and removed it: the name must still be this file, or the write
            // starts again under a new name.
            struct stat held {};
            struct stat named {};
            if (fstat(fd, &held) == 0 && lstat(tempPath.c_str(), &named) == 0 &&
                named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                return fd;
            }
            close(fd);
            continue;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Writes size bytes at offset, in pieces; false when a write fails or the
// file takes no more.
bool writeAllAt(int fd, const uint8_t* data, size_t size, int64_t offset) {
    while (size > 0) {
        const size_t chunk = size < kMaxWriteChunk ? size : kMaxWriteChunk;
        const ssize_t written = pwrite(fd, data, chunk, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

bool FileReplacement::open(const char* path, size_t size) {
    abandon();
    m_failed = false;
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    // The names are the only allocations here; no exception leaves the library.
    try {
        return openNamed(path, size);
    } catch (...) {
        abandon();
        return false;
    }
}

bool FileReplacement::openBeside(const char* path, size_t size) {
    abandon();
    m_failed = false;
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    try {
        // The file outlives the call that made it: its folder is held as an
        // absolute path, so that a change of the working folder before the
        // file is named or removed moves nothing else.
        const std::unique_ptr<char, decltype(&std::free)> absolute(
            realpath(folderOf(path).c_str(), nullptr), &std::free);
        if (absolute == nullptr) {
            return false;
        }
        const std::string folder = absolute.get();
        struct stat held {};
        if (stat(folder.c_str(), &held) != 0) {
            return false;
        }
        m_folderDevice = held.st_dev;
        m_folderInode = held.st_ino;
        m_target.clear();
        return create(folder, size);
    } catch (...) {
        abandon();
        return false;
    }
}

bool FileReplacement::openNamed(std::string target, size_t size) {
    if (!takeTarget(std::move(target))) {
        return false;
    }
    return create(folderOf(m_target), size);
}

bool FileReplacement::takeTarget(std::string target) {
    if (!finalTarget(target)) {
        return false;
    }
    struct stat existing {};
    const bool exists = lstat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0)) {
        return false;
    }
    m_exists = exists;
    m_mode = existing.st_mode & 07777;
    m_owner = existing.st_uid;
    m_group = existing.st_gid;
    m_target = std::move(target);
    return true;
}

bool FileReplacement::create(const std::string& folder, size_t size) {
    const int fd = createTempFile(folder, m_tempPath);
    if (fd < 0) {
        return false;
    }
    // Reserving the whole length first lets the file system allocate it in
    // one step (noticeably cheaper than block by block) and reports a full
    // disk before anything is written. Where it is not supported, the write
    // itself still finds out.
    if (size > 0 && fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno == ENOSPC) {
        close(fd);
        unlink(m_tempPath.c_str());
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileReplacement::write(const uint8_t* data, size_t size, int64_t offset) {
    if (m_fd < 0 || m_failed) {
        return false;
    }
    // Set only, never cleared: another thread's failed write stays failed.
    if (!writeAllAt(m_fd, data, size, offset)) {
        m_failed = true;
    }
    return !m_failed;
}

bool FileReplacement::truncate(size_t size) {
    if (m_fd < 0 || m_failed) {
        return false;
    }
    if (ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        m_failed = true;
    }
    return !m_failed;
}

bool FileReplacement::commitAs(const char* path) {
    if (m_fd < 0 || !m_target.empty()) {
        return false;
    }
    bool named = false;
    try {
        // Only a name in the folder the file was made in: a rename into
        // another folder would give the file what that folder does not (its
        // group, its default permissions) or fail between file systems.
        struct stat folder {};
        named = path != nullptr && path[0] != '\0' && takeTarget(path) &&
                stat(folderOf(m_target).c_str(), &folder) == 0 && folder.st_dev == m_folderDevice &&
                folder.st_ino == m_folderInode;
    } catch (...) {
        named = false;
    }
    if (!named) {
        abandon();
        m_target.clear();
        return false;
    }
    return commit();
}

bool FileReplacement::commit() {
    if (m_fd < 0) {
        return false;
    }
    if (m_target.empty()) {
        abandon();
        return false;
    }
    bool ok = !m_failed;
    if (ok && m_exists) {
        if (geteuid() == 0) {
            // Best effort: root replacing a user's file leaves it the user's.
            (void)!fchown(m_fd, m_owner, m_group);
        }
        // Replacing the file must not change who may read or write it.
        ok = fchmod(m_fd, m_mode) == 0;
    }
    // The rename comes while the file is still open and locked, so that no
    // clean-up takes it for a leftover; a failing close can still report a
    // write that never reached the file.
    ok = ok && rename(m_tempPath.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        unlink(m_tempPath.c_str());
    }
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok;
}

void FileReplacement::abandon() {
    if (m_fd >= 0) {
        unlink(m_tempPath.c_str());
        close(m_fd);
        m_fd = -1;
    }
}

}  // namespace qvogg
