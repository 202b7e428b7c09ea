// SPDX-License-Identifier: MIT
// libqvfault.so: preloaded (LD_PRELOAD) into a run of the installer to make
// the host fail, or the process die, at chosen moments, without any change to
// the installer. Only operations on paths below QV_FAULT_ROOT (an absolute,
// canonical host folder) count; everything else passes through untouched.
//
// A moment is one call of write, pwrite, copy_file_range, ioctl FICLONE, fsync,
// fdatasync, rename, linkat, mkdir, unlink, chmod, fchmod or futimens, or an
// open that may create a file, below the root. Settings, from the
// environment at load time:
//   QV_FAULT_ROOT        the folder whose operations count (required)
//   QV_FAULT_LOG         appends "<moment> <operation> <path>" per moment
//   QV_FAULT_KILL_AT     SIGKILL at this moment (counted from 1); a write is
//                        killed after half of its bytes reached the file
//   QV_FAULT_SIGNAL_AT   sends QV_FAULT_SIGNAL (a number; SIGTERM when not
//                        set) to the process at this moment, before the
//                        operation, which then goes on as usual
//   QV_FAULT_SPACE       the disk holds this many more bytes: a write beyond
//                        them is cut short, and the next one fails with ENOSPC
//   QV_FAULT_FREE        statvfs of a path below the root tells this many
//                        bytes free (a small disk), whatever the real one has
//   QV_FAULT_UNREADABLE  opening this host path fails with EACCES
//   QV_FAULT_READONLY    a folder on a read-only file system: opening below
//                        it for writing, and making, renaming, removing or
//                        changing anything below it, fails with EROFS
//
// Paths that this machine's own file systems never take, for any path and
// without QV_FAULT_ROOT, each when its variable is set to 1:
//   QV_FAULT_UNTYPED     every directory entry that readdir gives carries
//                        DT_UNKNOWN, as on file systems that keep no type
//   QV_FAULT_REFLINK     a reflink (ioctl FICLONE) succeeds, its bytes copied
//                        as a file system with shared extents would show them
//   QV_FAULT_NO_THREADS  no thread can be started: pthread_create fails with
//                        EAGAIN
//
// The shim is built without sanitizers and calls the next definition of each
// function (the sanitizer's or the C library's) for the real work.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Settings {
    char root[PATH_MAX] = {};
    size_t rootLength = 0;
    int logFd = -1;
    long long killAt = -1;
    long long signalAt = -1;
    int signal = SIGTERM;
    long long space = -1;
    long long free = -1;
    char unreadable[PATH_MAX] = {};
    char readOnly[PATH_MAX] = {};
    size_t readOnlyLength = 0;
    bool untyped = false;
    bool reflink = false;
    bool noThreads = false;
};

Settings g_settings;
std::atomic<long long> g_moments{0};
std::atomic<long long> g_written{0};
bool g_ready = false;

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool switchedOn(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

__attribute__((constructor)) void loadSettings() {
    g_settings.untyped = switchedOn("QV_FAULT_UNTYPED");
    g_settings.reflink = switchedOn("QV_FAULT_REFLINK");
    g_settings.noThreads = switchedOn("QV_FAULT_NO_THREADS");
    const char* root = std::getenv("QV_FAULT_ROOT");
    if (root == nullptr || root[0] != '/') {
        return;
    }
    std::snprintf(g_settings.root, sizeof g_settings.root, "%s", root);
    g_settings.rootLength = std::strlen(g_settings.root);
    while (g_settings.rootLength > 1 && g_settings.root[g_settings.rootLength - 1] == '/') {
        g_settings.root[--g_settings.rootLength] = '\0';
    }
    if (const char* log = std::getenv("QV_FAULT_LOG")) {
        g_settings.logFd = static_cast<int>(
            syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    }
    if (const char* killAt = std::getenv("QV_FAULT_KILL_AT")) {
        g_settings.killAt = std::atoll(killAt);
    }
    if (const char* signalAt = std::getenv("QV_FAULT_SIGNAL_AT")) {
        g_settings.signalAt = std::atoll(signalAt);
    }
    if (const char* signal = std::getenv("QV_FAULT_SIGNAL")) {
        g_settings.signal = std::atoi(signal);
    }
    if (const char* space = std::getenv("QV_FAULT_SPACE")) {
        g_settings.space = std::atoll(space);
    }
    if (const char* free = std::getenv("QV_FAULT_FREE")) {
        g_settings.free = std::atoll(free);
    }
    if (const char* unreadable = std::getenv("QV_FAULT_UNREADABLE")) {
        std::snprintf(g_settings.unreadable, sizeof g_settings.unreadable, "%s", unreadable);
    }
    if (const char* readOnly = std::getenv("QV_FAULT_READONLY")) {
        std::snprintf(g_settings.readOnly, sizeof g_settings.readOnly, "%s", readOnly);
        g_settings.readOnlyLength = std::strlen(g_settings.readOnly);
    }
    g_ready = true;
}

// True, with errno EROFS, for a path on the read-only file system.
bool refusedAsReadOnly(const char* path) {
    const size_t length = g_settings.readOnlyLength;
    if (!g_ready || length == 0 || path == nullptr ||
        std::strncmp(path, g_settings.readOnly, length) != 0 ||
        (path[length] != '/' && path[length] != '\0')) {
        return false;
    }
    errno = EROFS;
    return true;
}

bool below(const char* path) {
    return g_ready && path != nullptr &&
           std::strncmp(path, g_settings.root, g_settings.rootLength) == 0 &&
           (path[g_settings.rootLength] == '/' || path[g_settings.rootLength] == '\0');
}

// The path of a descriptor, "" when it has none.
void pathOf(int fd, char* out, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    out[length > 0 ? length : 0] = '\0';
}

// The whole path of a name relative to a folder's descriptor (path itself
// when it is absolute or relative to the working folder), in whole.
const char* wholePath(int dirfd, const char* path, char* whole, size_t size) {
    if (path == nullptr || path[0] == '/' || dirfd == AT_FDCWD) {
        return path;
    }
    char folder[PATH_MAX];
    pathOf(dirfd, folder, sizeof folder);
    std::snprintf(whole, size, "%s/%s", folder, path);
    return whole;
}

// Counts one moment; true when the process is to die at it.
bool moment(const char* operation, const char* path) {
    const long long n = ++g_moments;
    if (g_settings.logFd >= 0) {
        char line[PATH_MAX + 64];
        const int length = std::snprintf(line, sizeof line, "%lld %s %s\n", n, operation, path);
        if (length > 0) {
            syscall(SYS_write, g_settings.logFd, line,
                    static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
        }
    }
    if (n == g_settings.signalAt) {
        kill(getpid(), g_settings.signal);
    }
    return n == g_settings.killAt;
}

[[noreturn]] void die() {
    kill(getpid(), SIGKILL);
    for (;;) {
        pause();
    }
}

void counted(const char* operation, const char* path) {
    if (below(path) && moment(operation, path)) {
        die();
    }
}

void countedFd(const char* operation, int fd) {
    if (!g_ready) {
        return;
    }
    char path[PATH_MAX];
    pathOf(fd, path, sizeof path);
    counted(operation, path);
}

int openCommon(int dirfd, const char* path, int flags, mode_t mode) {
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto real = next<OpenAt>("openat");
    // A name relative to a folder's descriptor counts as its whole path.
    char whole[2 * PATH_MAX + 2];
    const char* full = g_ready ? wholePath(dirfd, path, whole, sizeof whole) : path;
    if (g_ready && full != nullptr && g_settings.unreadable[0] != '\0' &&
        std::strcmp(full, g_settings.unreadable) == 0) {
        errno = EACCES;
        return -1;
    }
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 && refusedAsReadOnly(full)) {
        return -1;
    }
    if ((flags & (O_CREAT | O_TRUNC)) != 0) {
        counted("open", full);
    }
    return real(dirfd, path, flags, mode);
}

// A write of size bytes to fd below the root, made by the given call: a
// moment (killed after half of the bytes), and cut short by the disk's room.
template <typename Call>
ssize_t countedWrite(int fd, size_t size, const Call& call) {
    if (!g_ready || fd == g_settings.logFd) {
        return call(size);
    }
    char path[PATH_MAX];
    pathOf(fd, path, sizeof path);
    if (!below(path)) {
        return call(size);
    }
    if (moment("write", path)) {
        if (size > 1) {
            call(size / 2);
        }
        die();
    }
    if (g_settings.space >= 0) {
        const long long left = g_settings.space - g_written.load();
        if (left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        if (static_cast<long long>(size) > left) {
            size = static_cast<size_t>(left);
        }
    }
    const ssize_t written = call(size);
    if (written > 0) {
        g_written += written;
    }
    return written;
}

// A directory entry as a file system that keeps no types gives it.
template <typename Entry>
Entry* withoutType(Entry* entry) {
    if (entry != nullptr && g_settings.untyped) {
        entry->d_type = DT_UNKNOWN;
    }
    return entry;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCommon(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCommon(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCommon(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = next<Write>("write");
    return countedWrite(fd, size, [&](size_t n) { return real(fd, data, n); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = next<PWrite>("pwrite");
    return countedWrite(fd, size, [&](size_t n) { return real(fd, data, n, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    using PWrite = ssize_t (*)(int, const void*, size_t, off64_t);
    static const auto real = next<PWrite>("pwrite64");
    return countedWrite(fd, size, [&](size_t n) { return real(fd, data, n, offset); });
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size,
                        unsigned flags) {
    using Copy = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    static const auto real = next<Copy>("copy_file_range");
    // As a write of the same bytes: killed half-way, or cut short by the disk.
    return countedWrite(out, size,
                        [&](size_t n) { return real(in, inOffset, out, outOffset, n, flags); });
}

// What a reflink of source into destination leaves: the destination holds
// the source's bytes, its size and its holes, and nothing else (times and
// permissions stay the destination's own); the offsets of both descriptors
// are as they were.
int cloneByCopy(int destination, int source) {
    struct stat st;
    const off_t kept = lseek(source, 0, SEEK_CUR);
    if (fstat(source, &st) != 0 || kept < 0 || ftruncate(destination, 0) != 0) {
        return -1;
    }
    char buffer[1 << 16];
    int result = 0;
    // Data stretch by data stretch: the holes between them stay holes.
    for (off_t data = lseek(source, 0, SEEK_DATA); data >= 0 && data < st.st_size && result == 0;
         data = lseek(source, data, SEEK_DATA)) {
        const off_t hole = lseek(source, data, SEEK_HOLE);
        while (data < hole && result == 0) {
            const size_t want = static_cast<size_t>(
                hole - data < static_cast<off_t>(sizeof buffer) ? hole - data : sizeof buffer);
            const ssize_t got = pread(source, buffer, want, data);
            if (got <= 0) {
                result = -1;
                break;
            }
            for (ssize_t put = 0; put < got;) {
                const ssize_t n = static_cast<ssize_t>(
                    syscall(SYS_pwrite64, destination, buffer + put, got - put, data + put));
                if (n < 0) {
                    result = -1;
                    break;
                }
                put += n;
            }
            data += got;
        }
    }
    if (result == 0 && ftruncate(destination, st.st_size) != 0) {
        result = -1;
    }
    lseek(source, kept, SEEK_SET);
    return result;
}

// A reflink (FICLONE) of a file below the root: a moment like a write. With
// the disk's room limited it is refused as a file system without reflinks
// would refuse it, so that the copy goes on through the counted writes.
// With QV_FAULT_REFLINK it succeeds, anywhere.
int ioctl(int fd, unsigned long request, ...) {
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto real = next<Ioctl>("ioctl");
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (request != FICLONE) {
        return real(fd, request, argument);
    }
    if (g_ready) {
        char path[PATH_MAX];
        pathOf(fd, path, sizeof path);
        if (below(path)) {
            if (moment("write", path)) {
                die();
            }
            if (g_settings.space >= 0) {
                errno = EOPNOTSUPP;
                return -1;
            }
        }
    }
    if (g_settings.reflink) {
        return cloneByCopy(fd, static_cast<int>(reinterpret_cast<intptr_t>(argument)));
    }
    return real(fd, request, argument);
}

// Both names of the directory reader, as programs built with and without
// large file offsets call it.
struct dirent* readdir(DIR* dir) {
    static const auto real = next<struct dirent* (*)(DIR*)>("readdir");
    return withoutType(real(dir));
}

struct dirent64* readdir64(DIR* dir) {
    static const auto real = next<struct dirent64* (*)(DIR*)>("readdir64");
    return withoutType(real(dir));
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = next<Create>("pthread_create");
    if (g_settings.noThreads) {
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    countedFd("fsync", fd);
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    countedFd("fdatasync", fd);
    return real(fd);
}

int fchmod(int fd, mode_t mode) {
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    countedFd("fchmod", fd);
    return real(fd, mode);
}

int futimens(int fd, const struct timespec times[2]) {
    static const auto real = next<int (*)(int, const struct timespec*)>("futimens");
    countedFd("futimens", fd);
    return real(fd, times);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (refusedAsReadOnly(from) || refusedAsReadOnly(to)) {
        return -1;
    }
    counted("rename", to);
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    char whole[2 * PATH_MAX + 2];
    const char* full = g_ready ? wholePath(toDir, to, whole, sizeof whole) : to;
    if (refusedAsReadOnly(full)) {
        return -1;
    }
    counted("link", full);
    return real(fromDir, from, toDir, to, flags);
}

int mkdir(const char* path, mode_t mode) {
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    if (refusedAsReadOnly(path)) {
        return -1;
    }
    counted("mkdir", path);
    return real(path, mode);
}

int unlink(const char* path) {
    static const auto real = next<int (*)(const char*)>("unlink");
    if (refusedAsReadOnly(path)) {
        return -1;
    }
    counted("unlink", path);
    return real(path);
}

int chmod(const char* path, mode_t mode) {
    static const auto real = next<int (*)(const char*, mode_t)>("chmod");
    if (refusedAsReadOnly(path)) {
        return -1;
    }
    counted("chmod", path);
    return real(path, mode);
}

// A small disk below the root: the blocks free are what QV_FAULT_FREE says.
int statvfs(const char* path, struct statvfs* fs) {
    static const auto real = next<int (*)(const char*, struct statvfs*)>("statvfs");
    const int result = real(path, fs);
    if (result == 0 && g_settings.free >= 0 && below(path) && fs->f_frsize != 0) {
        fs->f_bavail = static_cast<fsblkcnt_t>(g_settings.free) / fs->f_frsize;
        fs->f_bfree = fs->f_bavail;
    }
    return result;
}

}  // extern "C"
