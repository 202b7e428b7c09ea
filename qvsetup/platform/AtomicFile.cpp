// SPDX-License-Identifier: MIT
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "SystemError.h"
#include "WindowsName.h"

namespace {

// Temporary names: kTempStart, kUniqueCharacters letters and digits,
// kTempEnd. 19 bytes, whatever the final name, so that a final name of any
// length the file system takes can be written.
constexpr char kTempStart[] = ".qvsetup-";
constexpr char kTempEnd[] = ".tmp";
constexpr qsizetype kUniqueCharacters = 6;
constexpr int kNameAttempts = 100;
// As many links as the kernel follows in one path before it gives up.
constexpr int kMostLinks = 40;

QString notRegular() {
    return QCoreApplication::translate(
        "AtomicFile", "通常のファイルではありません (デバイス、名前付きパイプまたはソケットです)");
}

bool isUniqueCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isTempName(const QByteArray& name) {
    const qsizetype start = sizeof kTempStart - 1;
    const qsizetype end = sizeof kTempEnd - 1;
    if (name.size() != start + kUniqueCharacters + end || !name.startsWith(kTempStart) ||
        !name.endsWith(kTempEnd)) {
        return false;
    }
    for (qsizetype i = start; i < start + kUniqueCharacters; ++i) {
        if (!isUniqueCharacter(name[i])) {
            return false;
        }
    }
    return true;
}

QByteArray randomTempName() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(kTempStart);
    for (qsizetype i = 0; i < kUniqueCharacters; ++i) {
        name.append(kAlphabet[QRandomGenerator::global()->bounded(int{sizeof kAlphabet - 1})]);
    }
    return name + kTempEnd;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray("./") : path.left(slash + 1);
}

// Removes the temporary files of this layer that a process left in the
// folder when it was killed before the rename: the names it gives, owned by
// this user, and locked by no one (a live writer holds its lock until the
// file has its final name). Each would otherwise stay beside the files for
// good, as large as the file it was to become. Only the folder of the last
// calls are remembered: writes go folder by folder (a few at a time when
// several threads copy), and the memory stays the same however many folders
// a run writes into. The threads look one at a time.
void removeLeftovers(const QByteArray& folder) {
    static constexpr size_t kRemembered = 16;
    static std::mutex guard;
    static std::array<QByteArray, kRemembered> lastFolders;
    static size_t next = 0;
    const std::lock_guard<std::mutex> lock(guard);
    // The folder of the last call first: a copy writes a folder's files one
    // after another.
    if (lastFolders[(next + kRemembered - 1) % kRemembered] == folder ||
        std::find(lastFolders.begin(), lastFolders.end(), folder) != lastFolders.end()) {
        return;
    }
    lastFolders[next] = folder;
    next = (next + 1) % kRemembered;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isTempName(name)) {
            continue;
        }
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held;
        struct stat named;
        // The lock is taken on what was opened; the name is removed only
        // while it still names that file.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == user &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Gives the open file fd (one made with O_TMPFILE) the name name in the
// folder folderFd (AT_FDCWD: name is a path). The file is named by its
// descriptor itself where the kernel lets this process do so (root, or since
// Linux 6.10 the process that opened it), which spares the walk through
// /proc that naming it by /proc/self/fd/N takes; where it does not, by that
// path, and from then on by that path only. errno tells of the last attempt.
bool linkOpenFile(int fd, int folderFd, const QByteArray& name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name.constData(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno != ENOENT && errno != EPERM) {
            return false;
        }
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    byDescriptor.store(false, std::memory_order_relaxed);
    return true;
}

bool tmpFileUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

QString AtomicFile::finalTarget(const QString& hostPath, HostOperation operation,
                                const QString& windowsPath) {
    QByteArray path = QFile::encodeName(hostPath);
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return QFile::decodeName(path);
        }
        QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        if (length < 0) {
            throwSystemError(operation, windowsPath, QFile::decodeName(path), errno);
        }
        if (length >= target.size()) {
            continue;  // the link changed while it was read: read it again
        }
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + target;
    }
    throwSystemError(operation, windowsPath, hostPath, ELOOP);
}

AtomicFile::AtomicFile(QString hostPath, HostOperation operation, QString windowsPath, Final final,
                       mode_t mode)
    : m_operation(operation), m_windowsPath(std::move(windowsPath)) {
    if (const QString refusal = WindowsName::refusalOfLastName(m_windowsPath); !refusal.isEmpty()) {
        throwHostError(m_operation, m_windowsPath, hostPath, refusal);
    }
    if (final == Final::knownAbsent) {
        m_hostPath = std::move(hostPath);
        m_finalAbsent = true;
        m_finalUnseen = true;
    } else {
        lookAtFinal(hostPath);
    }
    m_final = QFile::encodeName(m_hostPath);
    m_folder = folderOf(m_final);
    make(AT_FDCWD, mode);
}

AtomicFile::AtomicFile(const OpenFolder& folder, const QByteArray& name, QString hostPath,
                       HostOperation operation, QString windowsPath, mode_t mode)
    : m_hostPath(std::move(hostPath)),
      m_operation(operation),
      m_windowsPath(std::move(windowsPath)),
      m_folder(folder.path),
      m_folderFd(folder.fd),
      m_keptMode(folder.keptMode),
      m_name(name),
      m_finalAbsent(true),
      m_finalUnseen(true) {
    if (const QString refusal = WindowsName::refusalOfLastName(m_windowsPath); !refusal.isEmpty()) {
        throwHostError(m_operation, m_windowsPath, m_hostPath, refusal);
    }
    // The whole path is made only when the file is to be named by it.
    make(m_folderFd, mode);
}

void AtomicFile::make(int folderFd, mode_t mode) {
    removeLeftovers(m_folder);

    // Invisible until commit() gives it a name; nothing is left of it when
    // the process dies before that.
    m_fd = folderFd != AT_FDCWD
               ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777)
               : ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777);
    if (m_fd >= 0) {
        m_madeMode = mode & 07777;
        // Unseen by leftover clean-up while it has no name: it is locked
        // only if commit() gives it a temporary one.
        return;
    }
    if (!tmpFileUnsupported(errno)) {
        fail(errno);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray path = m_folder + randomTempName();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) {
                fail(errno);
            }
            continue;
        }
        m_fd = fd;
        if (::flock(m_fd, LOCK_EX) != 0) {
            m_tempPath = path;  // removed by the destructor
            fail(errno);
        }
        // Between the open and the lock, another writer's clean-up may have
        // taken the unlocked file for a leftover and removed it: the name
        // must still be this file, or the write starts again under a new one.
        struct stat held;
        struct stat named;
        if (::fstat(m_fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            m_tempPath = path;
            return;
        }
        ::close(m_fd);
        m_fd = -1;
    }
    fail(EEXIST);
}

bool AtomicFile::linkFinal(const QByteArray& final) const {
    return m_folderFd >= 0 ? linkOpenFile(m_fd, m_folderFd, m_name)
                           : linkOpenFile(m_fd, AT_FDCWD, final);
}

void AtomicFile::lookAtFinal(const QString& hostPath) {
    m_hostPath = finalTarget(hostPath, m_operation, m_windowsPath);
    const QByteArray target = QFile::encodeName(m_hostPath);
    struct stat st;
    m_finalAbsent = false;
    if (::lstat(target.constData(), &st) != 0) {
        m_finalAbsent = errno == ENOENT;
    } else if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            fail(EISDIR);
        }
        throwHostError(m_operation, m_windowsPath, m_hostPath, notRegular());
    }
}

AtomicFile::~AtomicFile() {
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void AtomicFile::fail(int error) const {
    throwSystemError(m_operation, m_windowsPath, m_hostPath, error);
}

void AtomicFile::write(const QByteArray& data) {
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        next += written;
        left -= written;
    }
}

void AtomicFile::commit(mode_t mode, const struct timespec* times, bool sync) {
    // A file made with its own bits has them unless the umask or the
    // folder's default ACL took some away: a look at it is cheaper than
    // setting them again, which writes the inode, and in a folder where a
    // file kept the same bits before, no look is needed.
    const bool keptBefore = m_keptMode != nullptr && mode == m_madeMode && *m_keptMode == mode;
    if (!keptBefore) {
        struct stat made;
        const bool kept =
            mode == m_madeMode && ::fstat(m_fd, &made) == 0 && (made.st_mode & 07777) == mode;
        if (!kept && ::fchmod(m_fd, mode) != 0) {
            fail(errno);
        }
        if (kept && m_keptMode != nullptr) {
            *m_keptMode = mode;
        }
    }
    if (times != nullptr && ::futimens(m_fd, times) != 0) {
        fail(errno);
    }
    if (sync && ::fsync(m_fd) != 0) {
        fail(errno);
    }
    QByteArray final = m_final;
    bool linked = m_tempPath.isEmpty() && m_finalAbsent && linkFinal(final);
    if (!linked && m_finalUnseen && errno == EEXIST) {
        // The name taken as absent is there after all (made by someone else
        // since its folder was read): it is looked at now, as it would have
        // been at the start, its links followed, and named by its path.
        m_finalUnseen = false;
        m_folderFd = -1;
        lookAtFinal(m_hostPath);
        final = QFile::encodeName(m_hostPath);
        m_folder = folderOf(final);
        linked = m_finalAbsent && linkFinal(final);
    }
    if (linked) {
        // A new file: the invisible one, whole, is given the final name
        // itself, which no one else can have taken in between (a link
        // never replaces a file).
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            fail(errno);
        }
        return;
    }
    if (m_tempPath.isEmpty()) {
        // An invisible file gets a short name of its own first: a link
        // cannot replace an existing file, a rename can. It is locked before
        // it is seen: leftover clean-up passes over a file that a live
        // process holds.
        if (::flock(m_fd, LOCK_EX) != 0) {
            fail(errno);
        }
        for (int attempt = 0; attempt < kNameAttempts && m_tempPath.isEmpty(); ++attempt) {
            const QByteArray path = m_folder + randomTempName();
            if (linkOpenFile(m_fd, AT_FDCWD, path)) {
                m_tempPath = path;
            } else if (errno != EEXIST) {
                fail(errno);
            }
        }
        if (m_tempPath.isEmpty()) {
            fail(EEXIST);
        }
    }
    if (final.isEmpty()) {
        final = m_folder + m_name;  // a file made in an open folder
    }
    if (::rename(m_tempPath.constData(), final.constData()) != 0) {
        fail(errno);
    }
    m_tempPath.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
    }
}

mode_t AtomicFile::newFileMode() {
    // umask can only be read by setting it; the installer has one thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}
