// SPDX-License-Identifier: MIT
#include "HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "AtomicFile.h"
#include "DiskSpace.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsName.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

std::optional<struct stat> statOf(const QString& hostPath) {
    struct stat st;
    if (::stat(encoded(hostPath).constData(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

QString driveMissing(const QString& windowsPath) {
    const QString drive = WindowsPath::driveName(windowsPath);
    if (drive.isEmpty()) {
        return QStringLiteral("パスにドライブ名がありません");
    }
    return QStringLiteral("ドライブ %1 がありません").arg(drive);
}

// Closes a descriptor when it leaves scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool lessByName(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

QString HostFiles::hostPathOf(HostOperation operation, const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        throwHostError(operation, windowsPath, QString(), driveMissing(windowsPath));
    }
    return *host;
}

bool HostFiles::isFile(const QString& windowsPath) {
    // A name followed by a separator names a folder: a file of that name is
    // not what it asks for.
    const QString path = windowsPath.left(windowsPath.indexOf(QChar(u'\0')));
    if (!path.isEmpty() && WindowsPath::isSeparator(path.back())) {
        return false;
    }
    const std::optional<QString> host = HostPath::toHost(path);
    if (!host) {
        return false;
    }
    const auto st = statOf(*host);
    return st && S_ISREG(st->st_mode);
}

bool HostFiles::isFolder(const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        return false;
    }
    const auto st = statOf(*host);
    return st && S_ISDIR(st->st_mode);
}

bool HostFiles::isFileAt(const QString& hostPath) {
    const auto st = statOf(hostPath);
    return st && S_ISREG(st->st_mode);
}

bool HostFiles::isFolderAt(const QString& hostPath) {
    const auto st = statOf(hostPath);
    return st && S_ISDIR(st->st_mode);
}

bool HostFiles::driveExists(const QString& driveName) {
    const QChar letter = WindowsPath::driveLetter(driveName);
    return !letter.isNull() && !WinePrefix::current().driveRoot(letter).isEmpty();
}

void HostFiles::createFolder(const QString& windowsPath) {
    createFolderAt(windowsPath, hostPathOf(HostOperation::CreateFolder, windowsPath));
}

void HostFiles::createFolderAt(const QString& windowsPath, const QString& host) {
    if (const QString refusal = WindowsName::refusalOfLastName(windowsPath); !refusal.isEmpty()) {
        throwHostError(HostOperation::CreateFolder, windowsPath, host, refusal);
    }
    if (::mkdir(encoded(host).constData(), 0777) != 0) {
        throwSystemError(HostOperation::CreateFolder, windowsPath, host, errno);
    }
}

void HostFiles::copyFile(const QString& sourcePath, const QString& destinationPath) {
    copyFile(encoded(hostPathOf(HostOperation::CopyFile, sourcePath)), sourcePath, destinationPath);
}

bool HostFiles::isHostFile(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void HostFiles::copyFile(const QByteArray& hostSource, const QString& sourcePath,
                         const QString& destinationPath) {
    const HostOperation operation = HostOperation::CopyFile;
    Copy copy;
    copy.sourceWindows = sourcePath;
    copy.sourceHost = hostSource;
    copy.destinationWindows = destinationPath;
    copy.destinationHost = hostPathOf(operation, destinationPath);
    if (!copyMapped(copy)) {
        throwSystemError(operation, sourcePath, QFile::decodeName(hostSource), ENOENT);
    }
}

bool HostFiles::copyMapped(const Copy& copy, FileStamp* stamp) {
    const HostOperation operation = HostOperation::CopyFile;
    const QString source = QFile::decodeName(copy.sourceHost);
    const QString& destination = copy.destinationHost;
    const QString& sourcePath = copy.sourceWindows;
    const QString& destinationPath = copy.destinationWindows;

    FileDescriptor in(::open(copy.sourceHost.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throwSystemError(operation, sourcePath, source, errno);
    }
    struct stat sourceStat;
    if (::fstat(in.get(), &sourceStat) != 0) {
        throwSystemError(operation, sourcePath, source, errno);
    }
    if (!S_ISREG(sourceStat.st_mode)) {
        throwSystemError(operation, sourcePath, source,
                         S_ISDIR(sourceStat.st_mode) ? EISDIR : EINVAL);
    }
    if (const auto existing = copy.destinationMayExist ? statOf(destination) : std::nullopt) {
        if (existing->st_dev == sourceStat.st_dev && existing->st_ino == sourceStat.st_ino) {
            // The destination is the source itself (the same path, a hard
            // link, a link to it): it already holds what the copy would
            // write, and rewriting it would lose its owner, set-id bits and
            // links.
            if (stamp != nullptr) {
                constexpr int64_t kNanoseconds = 1'000'000'000;
                *stamp = {static_cast<int64_t>(existing->st_size),
                          static_cast<int64_t>(existing->st_mtim.tv_sec) * kNanoseconds +
                              static_cast<int64_t>(existing->st_mtim.tv_nsec)};
            }
            return true;
        }
        if (S_ISDIR(existing->st_mode)) {
            throwSystemError(operation, destinationPath, destination, EISDIR);
        }
        if (isReadOnly(*existing)) {
            throwSystemError(operation, destinationPath, destination, EACCES);
        }
    }

    AtomicFile out(
        destination, operation, destinationPath,
        copy.destinationMayExist ? AtomicFile::Final::unknown : AtomicFile::Final::knownAbsent);
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    const off_t size = sourceStat.st_size;
    // A file system that shares blocks between files (btrfs, XFS) takes a
    // copy in constant time. Small files are not worth the extra call where
    // it cannot: the kernel copy below is as quick for them.
    static constexpr off_t kCloneFrom = off_t{64} << 10;
    constexpr int64_t kNanoseconds = 1'000'000'000;
    const int64_t modified = static_cast<int64_t>(sourceStat.st_mtim.tv_sec) * kNanoseconds +
                             static_cast<int64_t>(sourceStat.st_mtim.tv_nsec);
    if (size >= kCloneFrom && ::ioctl(out.fd(), FICLONE, in.get()) == 0) {
        out.commit(sourceStat.st_mode & 0777, times, false);
        if (stamp != nullptr) {
            *stamp = {static_cast<int64_t>(size), modified};
        }
        return true;
    }
    // The kernel copies from file to file where the file systems let it, with
    // no pass through this process's memory; where they do not, reads and
    // writes go on from the same offsets. A full disk is the destination's.
    // The copy stops at the size the source had when it was opened, which
    // spares the call that would only find its end.
    static constexpr size_t kKernelChunk = size_t{1} << 30;
    off_t done = 0;
    bool kernel = true;
    while (done < size) {
        const ssize_t copied = ::copy_file_range(in.get(), nullptr, out.fd(), nullptr,
                                                 std::min<size_t>(kKernelChunk, size - done), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            out.fail(errno);
        }
        kernel = false;
        break;
    }
    if (!kernel || size == 0) {
        // Pieces that the page cache takes fastest (larger writes are slower).
        // A file that tells no size (as some of /proc) is read to its end.
        static constexpr size_t kChunk = size_t{128} << 10;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        while (true) {
            const ssize_t got = ::read(in.get(), buffer.data(), kChunk);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throwSystemError(operation, sourcePath, source, errno);
            }
            if (got == 0) {
                break;
            }
            out.write(QByteArray::fromRawData(buffer.constData(), got));
            done += got;
        }
    }
    out.commit(sourceStat.st_mode & 0777, times, false);
    if (stamp != nullptr) {
        *stamp = {static_cast<int64_t>(done), modified};
    }
    return true;
}

void HostFiles::deleteFile(const QString& windowsPath, bool force) {
    const HostOperation operation = HostOperation::DeleteFile;
    const QString host = hostPathOf(operation, windowsPath);
    struct stat st;
    if (::lstat(encoded(host).constData(), &st) != 0) {
        throwSystemError(operation, windowsPath, host, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        throwSystemError(operation, windowsPath, host, EISDIR);
    }
    const auto target = statOf(host);
    if (!force && target && isReadOnly(*target)) {
        throwSystemError(operation, windowsPath, host, EACCES);
    }
    if (::unlink(encoded(host).constData()) != 0) {
        throwSystemError(operation, windowsPath, host, errno);
    }
}

int16_t HostFiles::attributes(const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    return host ? attributesAt(*host) : int16_t{-1};
}

int16_t HostFiles::attributesAt(const QString& host) {
    const auto st = statOf(host);
    if (!st) {
        return -1;
    }
    int16_t bits = S_ISDIR(st->st_mode) ? kDirectory : kArchive;
    if (isReadOnly(*st)) {
        bits |= kReadOnly;
    }
    return bits;
}

void HostFiles::setAttributes(const QString& windowsPath, int16_t attributes) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (host) {
        setAttributesAt(windowsPath, *host, attributes);
    }
}

void HostFiles::setAttributesAt(const QString& windowsPath, const QString& host,
                                int16_t attributes) {
    const auto st = statOf(host);
    if (!st || !S_ISREG(st->st_mode)) {
        return;
    }
    mode_t mode = st->st_mode & 07777;
    if (attributes & kReadOnly) {
        mode &= ~static_cast<mode_t>(0222);
    } else if (isReadOnly(*st)) {
        mode |= S_IWUSR;
    }
    if (mode != (st->st_mode & 07777) && ::chmod(encoded(host).constData(), mode) != 0) {
        throwSystemError(HostOperation::SetFileAttributes, windowsPath, host, errno);
    }
}

uint64_t HostFiles::freeBytes(const QString& windowsPath) {
    return DiskSpace::volumeOf(windowsPath).freeBytes;
}

namespace {

// The host folder with every link resolved, ending in '/': the real path of
// its longest part that exists, then the names after it as they stand.
QByteArray resolvedFolder(const QString& hostPath) {
    QByteArray path = encoded(hostPath);
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    QByteArray rest;  // the names that do not exist yet, each with its '/'
    while (true) {
        const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(path.constData(), nullptr), &std::free);
        if (real) {
            QByteArray resolved(real.get());
            if (!resolved.endsWith('/')) {
                resolved += '/';
            }
            return resolved + rest;
        }
        const qsizetype cut = path.lastIndexOf('/');
        if (cut < 0 || path == "/") {
            return path + '/' + rest;
        }
        rest.prepend(path.mid(cut + 1) + '/');
        path.truncate(cut == 0 ? 1 : cut);
    }
}

}  // namespace

HostFiles::Nesting HostFiles::nesting(const QString& firstFolder, const QString& secondFolder) {
    const std::optional<QString> firstHost = HostPath::toHost(firstFolder);
    const std::optional<QString> secondHost = HostPath::toHost(secondFolder);
    if (!firstHost || !secondHost) {
        return Nesting::kApart;
    }
    // Both end in '/', so that a leading match is a whole folder.
    const QByteArray first = resolvedFolder(*firstHost);
    const QByteArray second = resolvedFolder(*secondHost);
    if (first == second) {
        return Nesting::kSame;
    }
    if (first.startsWith(second)) {
        return Nesting::kFirstInside;
    }
    if (second.startsWith(first)) {
        return Nesting::kSecondInside;
    }
    return Nesting::kApart;
}

HostFiles::Listing HostFiles::listFolder(const QString& windowsPath) {
    const HostOperation operation = HostOperation::GetFolder;
    const QString host = hostPathOf(operation, windowsPath);
    DIR* dir = ::opendir(encoded(host).constData());
    if (dir == nullptr) {
        throwSystemError(operation, windowsPath, host, errno);
    }
    Listing listing;
    const QByteArray prefix =
        encoded(host.endsWith(QLatin1Char('/')) ? host : host + QLatin1Char('/'));
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") {
            continue;
        }
        const QString name = QFile::decodeName(raw);
        // The entry's own type settles plain files and folders; a symbolic
        // link, or a file system that does not say, takes a stat.
        unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_DIR) {
            struct stat st;
            type = DT_UNKNOWN;
            if (::stat((prefix + raw).constData(), &st) == 0) {
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
        }
        if (type == DT_REG) {
            listing.files.append(name);
        } else if (type == DT_DIR) {
            listing.folders.append(name);
        }
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        throwSystemError(operation, windowsPath, host, readError);
    }
    std::sort(listing.files.begin(), listing.files.end(), lessByName);
    std::sort(listing.folders.begin(), listing.folders.end(), lessByName);
    return listing;
}
