// SPDX-License-Identifier: MIT
#include "HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "AsciiText.h"
#include "AtomicFile.h"
#include "DiskSpace.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsName.h"
#include "WindowsPath.h"
#include "WinePrefix.h"
#include "XdgFolders.h"

namespace {

// A host path or name as the host writes it. ASCII (nearly every name a copy
// makes) stands as it is, without the locale's encoder.
QByteArray encoded(QStringView path) {
    QByteArray bytes(path.size(), Qt::Uninitialized);
    char* const out = bytes.data();
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c >= 0x80) {
            return QFile::encodeName(path.toString());
        }
        out[i] = static_cast<char>(c);
    }
    return bytes;
}

std::optional<struct stat> statOf(const QString& hostPath) {
    struct stat st;
    if (::stat(encoded(hostPath).constData(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Whether the ASCII name holds the ASCII text without regard to the case of
// their letters, as QString::contains(text, Qt::CaseInsensitive) tells.
bool holdsAscii(QByteArrayView name, QByteArrayView text) {
    return std::search(name.begin(), name.end(), text.begin(), text.end(), [](char a, char b) {
               return AsciiText::folded(static_cast<unsigned char>(a)) ==
                      AsciiText::folded(static_cast<unsigned char>(b));
           }) != name.end();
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
    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

}  // namespace

QString HostFiles::driveMissing(const QString& windowsPath) {
    const QString drive = WindowsPath::driveName(windowsPath);
    if (drive.isEmpty()) {
        return QCoreApplication::translate("HostFiles", "パスにドライブ名がありません");
    }
    return QCoreApplication::translate("HostFiles", "ドライブ %1 がありません").arg(drive);
}

QString HostFiles::hostPathOf(HostOperation operation, const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        throwHostError(operation, windowsPath, QString(), driveMissing(windowsPath));
    }
    return *host;
}

std::optional<QString> HostFiles::fileHostPath(const QString& windowsPath) {
    // A name followed by a separator names a folder: a file of that name is
    // not what it asks for.
    const QString path = windowsPath.left(windowsPath.indexOf(QChar(u'\0')));
    if (!path.isEmpty() && WindowsPath::isSeparator(path.back())) {
        return std::nullopt;
    }
    return HostPath::toHost(path);
}

bool HostFiles::isFile(const QString& windowsPath) {
    const std::optional<QString> host = fileHostPath(windowsPath);
    return host && isFileAt(*host);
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

void HostFiles::copyFile(const QString& sourcePath, const QString& destinationPath,
                         const QString& destinationHost) {
    copyOnto(encoded(hostPathOf(HostOperation::CopyFile, sourcePath)), sourcePath, destinationPath,
             destinationHost);
}

bool HostFiles::isHostFile(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void HostFiles::copyFile(const QByteArray& hostSource, const QString& sourcePath,
                         const QString& destinationPath) {
    copyOnto(hostSource, sourcePath, destinationPath,
             hostPathOf(HostOperation::CopyFile, destinationPath));
}

void HostFiles::copyOnto(const QByteArray& hostSource, const QString& sourcePath,
                         const QString& destinationPath, const QString& destinationHost) {
    Copy copy;
    copy.sourceWindows = sourcePath;
    copy.sourceHost = hostSource;
    copy.destinationWindows = destinationPath;
    copy.destinationHost = destinationHost;
    if (!copyMapped(copy)) {
        throwSystemError(HostOperation::CopyFile, sourcePath, QFile::decodeName(hostSource),
                         ENOENT);
    }
}

namespace {

constexpr int64_t kNanoseconds = 1'000'000'000;

FileStamp stampOf(const struct stat& st) {
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * kNanoseconds +
                static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::atomic<HostFiles::CopySeam> g_copySeam{nullptr};

QString replacedSinceListed() {
    return QCoreApplication::translate(
        "HostFiles",
        "ゲームのフォルダの一覧を作った後で別のものに置き換えられました。一覧にないものはコピー"
        "しないため、インストールできません。");
}
QString changedWhileCopied() {
    return QCoreApplication::translate(
        "HostFiles",
        "コピーの間に変わりました (一覧では %1 バイト、コピーの後は %2 バイト)。途中のものを"
        "インストールしないため、インストールできません。");
}

// A source's host path, decoded only for the message of a failure: a copy
// that goes well never needs it as text.
struct SourceName {
    const QByteArray& host;
    operator QString() const { return QFile::decodeName(host); }
};

// The source of a copy, opened, with what is there in st; -1 when it is
// gone. A listed source is opened from its folder, neither the folder nor the
// file through a link, and must be the file the listing saw: a name swapped
// for a link, or for another file, after the listing is refused rather than
// followed.
int openSource(const HostFiles::Copy& copy, HostOperation operation, const SourceName& source,
               struct stat& st, HostFiles::KeptFolders* kept) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!copy.listed) {
        const int fd = ::open(copy.sourceHost.constData(), kFlags);
        if (fd < 0) {
            if (errno != ENOENT) {
                throwSystemError(operation, copy.sourceWindows, source, errno);
            }
            return fd;
        }
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            throwSystemError(operation, copy.sourceWindows, source, error);
        }
        return fd;
    }
    // The folder and the name are parts of the path, the name up to its end.
    const qsizetype slash = copy.sourceHost.lastIndexOf('/');
    const QByteArrayView folder =
        slash <= 0 ? QByteArrayView("/") : QByteArrayView(copy.sourceHost).first(slash);
    const char* const name = copy.sourceHost.constData() + slash + 1;
    const auto refused = [&](int error) {
        if (error == ELOOP || error == ENOTDIR || error == EMLINK) {
            throwHostError(operation, copy.sourceWindows, source, replacedSinceListed());
        }
        throwSystemError(operation, copy.sourceWindows, source, error);
    };
    // The folder kept open from the last copy serves when it is this one.
    int folderFd =
        kept != nullptr && kept->sourceFd >= 0 && kept->sourcePath == folder ? kept->sourceFd : -1;
    std::optional<FileDescriptor> opened;
    if (folderFd < 0) {
        const QByteArray folderPath = folder.toByteArray();
        opened.emplace(
            ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened->get() < 0) {
            if (errno == ENOENT) {
                return -1;
            }
            refused(errno);
        }
        folderFd = opened->get();
        if (kept != nullptr) {
            if (kept->sourceFd >= 0) {
                ::close(kept->sourceFd);
            }
            kept->sourceFd = opened->release();
            kept->sourcePath = folderPath;
        }
    }
    const int fd = ::openat(folderFd, name, kFlags | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            return -1;
        }
        refused(errno);
    }
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != copy.listed->device ||
        static_cast<uint64_t>(st.st_ino) != copy.listed->inode) {
        ::close(fd);
        throwHostError(operation, copy.sourceWindows, source, replacedSinceListed());
    }
    return fd;
}

// Copies the bytes [from, from + length) of in to the same place in out: by
// the kernel where the file systems let it, with no pass through this
// process's memory, else by reads and writes. Stops early at the source's
// end (a file cut short while it is copied). The bytes copied.
off_t copyExtent(int in, AtomicFile& out, off_t from, off_t length, HostOperation operation,
                 const QString& sourcePath, const SourceName& source) {
    static constexpr size_t kKernelChunk = size_t{1} << 30;
    off_t done = 0;
    bool kernel = true;
    while (kernel && done < length) {
        loff_t inAt = from + done;
        loff_t outAt = inAt;
        const ssize_t copied = ::copy_file_range(
            in, &inAt, out.fd(), &outAt,
            std::min<size_t>(kKernelChunk, static_cast<size_t>(length - done)), 0);
        if (copied > 0) {
            done += copied;
        } else if (copied == 0) {
            return done;
        } else if (errno != EINTR) {
            // A full disk is the destination's; anything else leaves it to
            // reads and writes.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                out.fail(errno);
            }
            kernel = false;
        }
    }
    // Pieces that the page cache takes fastest (larger writes are slower).
    static constexpr size_t kChunk = size_t{128} << 10;
    QByteArray buffer;
    while (done < length) {
        if (buffer.isEmpty()) {
            buffer.resize(kChunk);
        }
        const ssize_t got =
            ::pread(in, buffer.data(), std::min<size_t>(kChunk, static_cast<size_t>(length - done)),
                    from + done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(operation, sourcePath, source, errno);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::pwrite(out.fd(), buffer.constData() + put,
                                           static_cast<size_t>(got - put), from + done + put);
            if (wrote < 0) {
                if (errno == EINTR) {
                    continue;
                }
                out.fail(errno);
            }
            put += wrote;
        }
        done += got;
    }
    return done;
}

}  // namespace

void HostFiles::setCopySeam(CopySeam seam) { g_copySeam = seam; }

HostFiles::KeptFolders::~KeptFolders() {
    for (const int fd : {sourceFd, destinationFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

namespace {

// The folder of the destination host path kept open in kept, opened now
// when the copy before went to another folder, as a path opens it (its links
// followed); false when it cannot be opened: the copy then goes by the path,
// which fails with the reason.
bool keepDestinationFolder(HostFiles::KeptFolders& kept, QStringView folder) {
    if (kept.destinationFd >= 0 && kept.destinationHost == folder) {
        return true;
    }
    if (kept.destinationFd >= 0) {
        ::close(kept.destinationFd);
        kept.destinationFd = -1;
    }
    kept.destinationKeptMode = AtomicFile::kNoMode;
    kept.destinationHost = folder.toString();
    kept.destinationPath = encoded(kept.destinationHost);
    kept.destinationFd =
        ::open(kept.destinationPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return kept.destinationFd >= 0;
}

}  // namespace

bool HostFiles::copyMapped(const Copy& copy, FileStamp* stamp, KeptFolders* folder) {
    const HostOperation operation = HostOperation::CopyFile;
    const SourceName source{copy.sourceHost};
    const QString& destination = copy.destinationHost;
    const QString& sourcePath = copy.sourceWindows;
    const QString& destinationPath = copy.destinationWindows;

    struct stat sourceStat;
    FileDescriptor in(openSource(copy, operation, source, sourceStat, folder));
    if (in.get() < 0) {
        return false;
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
                *stamp = stampOf(*existing);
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
    // What the copy must still find at its end: the listing's stamp, or the
    // one seen now.
    const FileStamp expected = copy.listed ? copy.listed->stamp : stampOf(sourceStat);
    if (const CopySeam seam = g_copySeam.load()) {
        seam(copy.sourceHost);
    }

    // A new file is made in its folder kept open when there is one.
    std::optional<AtomicFile> made;
    const qsizetype slash = destination.lastIndexOf(QLatin1Char('/'));
    if (folder != nullptr && !copy.destinationMayExist && slash >= 0 &&
        keepDestinationFolder(*folder, QStringView(destination).left(slash + 1))) {
        made.emplace(AtomicFile::OpenFolder{folder->destinationFd, folder->destinationPath,
                                            &folder->destinationKeptMode},
                     encoded(QStringView(destination).mid(slash + 1)), destination, operation,
                     destinationPath, sourceStat.st_mode & 0777);
    } else {
        made.emplace(
            destination, operation, destinationPath,
            copy.destinationMayExist ? AtomicFile::Final::unknown : AtomicFile::Final::knownAbsent,
            sourceStat.st_mode & 0777);
    }
    AtomicFile& out = *made;
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    const off_t size = sourceStat.st_size;
    // A file system that shares blocks between files (btrfs, XFS) takes a
    // copy in constant time, holes and all. Small files are not worth the
    // extra call where it cannot: the kernel copy below is as quick for them.
    static constexpr off_t kCloneFrom = off_t{64} << 10;
    off_t done = 0;
    if (size >= kCloneFrom && ::ioctl(out.fd(), FICLONE, in.get()) == 0) {
        done = size;
    } else if (static_cast<off_t>(sourceStat.st_blocks) * 512 < size) {
        // Fewer blocks than bytes: a sparse file, whose holes the copy keeps
        // (a 20 GiB file of one block would otherwise fill the disk). Only
        // the parts that hold data are copied; the size is set at the end.
        off_t at = 0;
        while (at < size) {
            const off_t data = ::lseek(in.get(), at, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO) {
                    break;  // only a hole up to the end
                }
                throwSystemError(operation, sourcePath, source, errno);
            }
            off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
            if (hole < 0) {
                throwSystemError(operation, sourcePath, source, errno);
            }
            hole = std::min(hole, size);
            if (hole <= data) {
                break;
            }
            const off_t got =
                copyExtent(in.get(), out, data, hole - data, operation, sourcePath, source);
            if (got < hole - data) {
                break;  // cut short: the check below says so
            }
            at = hole;
        }
        if (::ftruncate(out.fd(), size) != 0) {
            out.fail(errno);
        }
        done = size;
    } else {
        // The copy stops at the size the source had when it was opened,
        // which spares the call that would only find its end.
        done = copyExtent(in.get(), out, 0, size, operation, sourcePath, source);
        if (size == 0) {
            // A file that tells no size (as some of /proc) is read to its end.
            done = copyExtent(in.get(), out, 0, std::numeric_limits<off_t>::max(), operation,
                              sourcePath, source);
        }
    }
    // A source that changed while it was copied (cut short, grown, written)
    // would be installed as whatever arrived: it is refused, and the
    // temporary file goes with the object.
    struct stat after;
    if (::fstat(in.get(), &after) != 0) {
        throwSystemError(operation, sourcePath, source, errno);
    }
    const FileStamp now = stampOf(after);
    if (now != expected || (size != 0 && done != size)) {
        throwHostError(operation, sourcePath, source,
                       changedWhileCopied().arg(expected.size).arg(now.size));
    }
    out.commit(sourceStat.st_mode & 0777, times, false);
    if (stamp != nullptr) {
        *stamp = {static_cast<int64_t>(size != 0 ? size : done), expected.modified};
    }
    return true;
}

void HostFiles::makeRunnable(const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        return;
    }
    const QByteArray path = encoded(*host);
    FileDescriptor in(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & S_IXUSR) != 0) {
        return;
    }
    // An ELF program starts with 0x7F "ELF", a script with "#!".
    char head[4] = {};
    const ssize_t got = ::pread(in.get(), head, sizeof head, 0);
    const bool program = (got >= 4 && std::memcmp(head,
                                                  "\x7f"
                                                  "ELF",
                                                  4) == 0) ||
                         (got >= 2 && head[0] == '#' && head[1] == '!');
    if (!program) {
        return;
    }
    // The run bit goes with each read bit: a program read-only for all
    // (a medium that shows every file so) becomes runnable by all.
    const mode_t mode = (st.st_mode & 07777) | S_IXUSR | ((st.st_mode & 0044) >> 2);
    if (::fchmod(in.get(), mode) != 0) {
        throwSystemError(HostOperation::SetFileAttributes, windowsPath, *host, errno);
    }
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

bool HostFiles::holdsHome(const QString& windowsFolder) {
    const std::optional<QString> host = HostPath::toHost(windowsFolder);
    if (!host) {
        return false;
    }
    // Both end in '/', so that a leading match is a whole folder.
    return resolvedFolder(XdgFolders::home()).startsWith(resolvedFolder(*host));
}

HostFiles::Listing HostFiles::listFolder(const QString& windowsPath, QStringView holding) {
    const HostOperation operation = HostOperation::GetFolder;
    const QString host = hostPathOf(operation, windowsPath);
    DIR* dir = ::opendir(encoded(host).constData());
    if (dir == nullptr) {
        throwSystemError(operation, windowsPath, host, errno);
    }
    Listing listing;
    const QByteArray prefix =
        encoded(host.endsWith(QLatin1Char('/')) ? host : host + QLatin1Char('/'));
    // A folder of many files is listed for the few that hold a few ASCII
    // letters (".ogg"): an ASCII name is looked at as its bytes, and only a
    // name that holds them, or has other characters, is decoded.
    const bool holdingIsAscii = !holding.isEmpty() && AsciiText::isAscii(holding);
    const QByteArray asciiHolding = holdingIsAscii ? holding.toLatin1() : QByteArray();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes == "." || bytes == "..") {
            continue;
        }
        if (holdingIsAscii && AsciiText::isAscii(bytes) && !holdsAscii(bytes, asciiHolding)) {
            errno = 0;
            continue;
        }
        const QByteArray raw = bytes.toByteArray();
        const QString name = QFile::decodeName(raw);
        if (!holding.isEmpty() && !name.contains(holding, Qt::CaseInsensitive)) {
            errno = 0;
            continue;
        }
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
    std::sort(listing.files.begin(), listing.files.end(), WindowsName::lessByName);
    std::sort(listing.folders.begin(), listing.folders.end(), WindowsName::lessByName);
    return listing;
}
