// SPDX-License-Identifier: MIT
#include "SharedRuntime.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "SystemError.h"
#include "WinePrefix.h"

namespace {

// Keeps one copy of each distinct folder tree, named by the SHA-1 of its contents, in a common
// folder beside the kept folders, which refer to it by relative symbolic links. The share method
// hashes the carried tree, takes the folder's lock, builds a missing copy under a temporary name,
// renames it into place, switches the link and sweeps. The release method removes the link and
// sweeps under the same lock. A sweep finds the copies still in use by reading the links
// themselves, so no count of users is stored, and it clears what ended runs left behind.
const QLatin1String kPart(".part-");
// Marks a copy on its way out, as <digest>.gone-<pid>.
const QLatin1String kGone(".gone-");
// Marks a new link before it replaces the old one, as <link name>.link-<pid>.
const QLatin1String kLinkPart(".link-");

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Describes the link itself, not its target, so a link that points nowhere still counts as
// present.
bool lstatOf(const QString& path, struct stat& st) {
    return ::lstat(encoded(path).constData(), &st) == 0;
}

QString linkText(const QString& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(encoded(path).constData(), target, sizeof target);
    // readlink adds no terminating NUL and cuts a long text without an error. A result that fills
    // the buffer may be cut, so it counts as no link text.
    if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
        return QString();
    }
    return QFile::decodeName(QByteArray(target, length));
}

QString canonical(const QString& path) {
    char resolved[PATH_MAX];
    // realpath needs the whole path to exist; a missing part gives "".
    if (::realpath(encoded(path).constData(), resolved) == nullptr) {
        return QString();
    }
    return QFile::decodeName(resolved);
}

// The names in a folder, sorted; "." and ".." left out.
QStringList namesIn(const QString& folder) {
    QStringList names;
    DIR* dir = ::opendir(encoded(folder).constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(QFile::decodeName(name));
        }
    }
    ::closedir(dir);
    // readdir has no fixed order. Sorting makes equal trees list, and so hash, alike.
    names.sort();
    return names;
}

// The files and folders below root as paths relative to it, folders before
// what they hold, in name order: regular files (a link to one counts as the
// file) and folders that are no links. Anything else is not carried.
struct TreeEntry {
    QString relative;
    bool folder = false;
    mode_t mode = 0;
};

// Each folder is entered before the recursion into it, so share can go through the list in order
// and find every parent already made.
void listTree(const QString& root, const QString& relative, std::vector<TreeEntry>& entries) {
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    for (const QString& name : namesIn(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        const QString entry = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat st;
        if (!lstatOf(path, st)) {
            continue;
        }
        // The mode comes from lstat, so a link to a folder does not get in here and cannot lead
        // the recursion round in a circle.
        if (S_ISDIR(st.st_mode)) {
            entries.push_back({entry, true, st.st_mode & 07777});
            listTree(root, entry, entries);
        } else if (::stat(encoded(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            // The stat call has refilled st from the link's target, so the mode stored is that of
            // the file whose bytes are copied.
            entries.push_back({entry, false, st.st_mode & 07777});
        }
    }
}

QString digestOf(const QString& root, const std::vector<TreeEntry>& entries,
                 const QString& windowsPath) {
    // The hash covers paths, kinds, permission bits and file contents, but not times: two trees
    // that differ only in modification times share one copy.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TreeEntry& entry : entries) {
        // A NUL cannot occur in a path, so it separates the fields without doubt. A file bin/setup
        // with mode 0755 starts as "bin/setup", NUL, "1755", NUL; a folder has 0 in place of the
        // 1.
        hash.addData(encoded(entry.relative));
        hash.addData(QByteArray(1, '\0'));
        hash.addData(QByteArray::number(entry.folder ? 0 : 1) +
                     QByteArray::number(static_cast<uint>(entry.mode), 8));
        hash.addData(QByteArray(1, '\0'));
        if (entry.folder) {
            continue;
        }
        QFile file(root + QLatin1Char('/') + entry.relative);
        if (!file.open(QIODevice::ReadOnly)) {
            throwHostError(HostOperation::ReadFile, windowsPath, file.fileName(),
                           file.errorString());
        }
        // The size in front tells where the contents end, so bytes of one file cannot pass for the
        // start of the next entry.
        hash.addData(QByteArray::number(file.size()));
        hash.addData(QByteArray(1, '\0'));
        if (!hash.addData(&file)) {
            throwHostError(HostOperation::ReadFile, windowsPath, file.fileName(),
                           file.errorString());
        }
    }
    // SHA-1 gives 20 bytes, hence the 40 lowercase hex digits that isDigest expects.
    return QString::fromLatin1(hash.result().toHex());
}

// Copies one regular file, keeping its permission bits and modification
// time: into a folder that is itself made under a temporary name.
void copyFile(const QString& source, const QString& target, mode_t mode,
              const QString& windowsPath) {
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throwSystemError(HostOperation::CopyFile, windowsPath, source, errno);
    }
    // O_EXCL refuses a name that is already taken. The file stays private to the user until its
    // real mode is set at the end.
    const int out =
        ::open(encoded(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(in);
        throwSystemError(HostOperation::CopyFile, windowsPath, target, error);
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR) {
                error = errno;
            } else if (put > 0) {
                done += put;
            }
        }
        if (error != 0) {
            break;
        }
    }
    struct stat st;
    if (error == 0 && ::fstat(in, &st) == 0) {
        // Times and mode are set after the last write, which would otherwise change the
        // modification time again. fchmod, unlike the mode given to open, is not cut down by the
        // umask.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0 || ::fchmod(out, mode) != 0) {
            error = errno;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close. An earlier error is kept, being the
    // cause.
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        throwSystemError(HostOperation::CopyFile, windowsPath, target, error);
    }
}

// Deletes a folder and everything below it; links are removed, never
// followed. Folders are made writable first (a read-only folder of the
// medium arrives read-only).
void deleteTree(const QString& path, const QString& windowsPath) {
    struct stat st;
    // A missing path is no error, so callers can clear a name without looking first.
    if (!lstatOf(path, st)) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        ::chmod(encoded(path).constData(), (st.st_mode & 07777) | S_IRWXU);
        for (const QString& name : namesIn(path)) {
            deleteTree(path + QLatin1Char('/') + name, windowsPath);
        }
        // Something already gone is as good as deleted, so ENOENT passes; other errors are raised.
        if (::rmdir(encoded(path).constData()) != 0 && errno != ENOENT) {
            throwSystemError(HostOperation::DeleteFolder, windowsPath, path, errno);
        }
    } else if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT) {
        throwSystemError(HostOperation::DeleteFile, windowsPath, path, errno);
    }
}

bool processLives(const QString& pidText) {
    bool ok = false;
    const long pid = pidText.toLong(&ok);
    // Signal 0 sends nothing and only checks that the process exists. EPERM means that it does but
    // belongs to someone else. Zero and negative numbers would address process groups, so they are
    // refused.
    return ok && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The lock of the runtime folder, waited for and held while the object
// lives. The folder is made when it is missing; a folder that a release
// removed while this one waited is made and locked afresh.
class RuntimeLock {
public:
    RuntimeLock(const QString& folder, const QString& windowsPath) {
        for (;;) {
            if (::mkdir(encoded(folder).constData(), 0777) != 0 && errno != EEXIST) {
                throwSystemError(HostOperation::CreateFolder, windowsPath, folder, errno);
            }
            // The folder itself is locked, so no lock file lies in it that would keep sweep from
            // removing it when empty. O_CLOEXEC keeps programs started later from inheriting the
            // lock.
            m_fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_fd < 0) {
                // Another run removed the folder between mkdir and open; start again by making it.
                if (errno == ENOENT) {
                    continue;
                }
                throwSystemError(HostOperation::LockInstall, windowsPath, folder, errno);
            }
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    const int error = errno;
                    ::close(m_fd);
                    throwSystemError(HostOperation::LockInstall, windowsPath, folder, error);
                }
            }
            struct stat held;
            struct stat named;
            // The lock belongs to the opened folder, not to its name. If that folder was removed
            // during the wait, the name is now missing or stands for another inode, and the lock
            // would keep nobody out. Only a match of inode and device ends the loop.
            if (::fstat(m_fd, &held) == 0 && ::stat(encoded(folder).constData(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
                return;
            }
            ::close(m_fd);
        }
    }
    // Closing the descriptor gives up the flock, also when an exception leaves share or release.
    ~RuntimeLock() { ::close(m_fd); }
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

private:
    int m_fd = -1;
};

QString runtimeFolderOf(const QString& link) {
    // Goes up two levels: <kept>/app/lib gives <kept>/ followed by kFolderName.
    return QFileInfo(QFileInfo(link).path()).path() + QLatin1Char('/') +
           QLatin1String(SharedRuntime::kFolderName);
}

constexpr qsizetype kDigestLength = 40;

// True for a digest as share names its copies: 40 lowercase hex digits.
bool isDigest(const QString& text) {
    return text.size() == kDigestLength && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

// The process number of a temporary name <base><marker><pid>; "" when name
// is not one.
QString pidOf(const QString& name, const QString& base, QLatin1String marker) {
    // With the digest as base and .part- as marker, <digest>.part-123 gives 123, while the bare
    // digest gives "".
    if (!name.startsWith(base) || name.mid(base.size(), marker.size()) != marker) {
        return QString();
    }
    const QString pid = name.mid(base.size() + marker.size());
    // QChar::isDigit also accepts the digits of other scripts, so the range is held to ASCII.
    return !pid.isEmpty() && std::all_of(pid.cbegin(), pid.cend(),
                                         [](QChar c) { return c.isDigit() && c.unicode() < 128; })
               ? pid
               : QString();
}

// The digest a link refers to: its text is ../runtime/<digest>/<name>.
QString digestOfLink(const QString& link) {
    const QString text = linkText(link);
    const QString prefix =
        QLatin1String("../") + QLatin1String(SharedRuntime::kFolderName) + QLatin1Char('/');
    if (!text.startsWith(prefix)) {
        return QString();
    }
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char('/'));
    // The last part has to equal the link's own name, as share writes it. A link to a copy under
    // another name is not counted as shared.
    if (parts.size() != 2 || !isDigest(parts[0]) || parts[1] != QFileInfo(link).fileName()) {
        return QString();
    }
    return parts[0];
}

}  // namespace

// Only the link's text is looked at, so a link whose copy is gone still counts as shared.
bool SharedRuntime::isShared(const QString& link) { return !digestOfLink(link).isEmpty(); }

bool SharedRuntime::canShare(const QString& link) {
    // The link has to lie exactly one folder below the kept folders, since its text starts with a
    // single "../". Resolved paths are compared, so a route through symbolic links is accepted;
    // the link itself need not exist yet.
    const QString keptFolders = canonical(QFileInfo(QFileInfo(link).path()).path());
    return !keptFolders.isEmpty() && keptFolders == canonical(WinePrefix::keptFolders());
}

void SharedRuntime::share(const QString& carried, const QString& link, const QString& windowsPath) {
    if (!canShare(link)) {
        throwSystemError(HostOperation::CopyFile, windowsPath, link, EXDEV);
    }
    // A medium's folder, or (an installer that runs from a kept folder)
    // the shared copy itself.
    const QString source = canonical(carried);
    if (source.isEmpty()) {
        throwSystemError(HostOperation::CopyFile, windowsPath, carried, ENOENT);
    }
    // Listing and hashing come before the lock, so other runs wait only for the copying and the
    // sweep.
    std::vector<TreeEntry> entries;
    listTree(source, QString(), entries);
    const QString digest = digestOf(source, entries, windowsPath);
    const QString runtime = runtimeFolderOf(link);
    const QString name = QFileInfo(link).fileName();
    const QString copy = runtime + QLatin1Char('/') + digest;
    const QString pid = QString::number(::getpid());

    const RuntimeLock lock(runtime, windowsPath);
    struct stat st;
    // A copy under this digest already holds the same tree and is used as it is.
    if (!lstatOf(copy, st)) {
        const QString part = copy + kPart + pid;
        // An earlier run with the same process number may have left this name behind, and mkdir
        // would fail on it.
        deleteTree(part, windowsPath);
        const QString top = part + QLatin1Char('/') + name;
        for (const QString& folder : {part, top}) {
            if (::mkdir(encoded(folder).constData(), 0700) != 0) {
                throwSystemError(HostOperation::CreateFolder, windowsPath, folder, errno);
            }
        }
        std::vector<std::pair<QString, mode_t>> folders;
        for (const TreeEntry& entry : entries) {
            const QString from = source + QLatin1Char('/') + entry.relative;
            const QString to = top + QLatin1Char('/') + entry.relative;
            if (entry.folder) {
                // Made with owner access whatever the source had, so that files can be put in; the
                // real mode is set afterwards.
                if (::mkdir(encoded(to).constData(), 0700) != 0) {
                    throwSystemError(HostOperation::CreateFolder, windowsPath, to, errno);
                }
                folders.emplace_back(to, entry.mode);
            } else {
                copyFile(from, to, entry.mode, windowsPath);
            }
        }
        // Folders get their own bits last: a read-only one takes no files.
        folders.emplace_back(top, 0755);
        folders.emplace_back(part, 0755);
        // Runs backwards, so a folder gets its mode before its parent does. The other way round, a
        // parent that loses its search permission would block the chmod of what lies below it.
        for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
            if (::chmod(encoded(it->first).constData(), it->second) != 0) {
                throwSystemError(HostOperation::SetFileAttributes, windowsPath, it->first, errno);
            }
        }
        // The digest name appears only now, in one step. A run killed earlier leaves just a .part-
        // name, which no link refers to.
        if (::rename(encoded(part).constData(), encoded(copy).constData()) != 0) {
            throwSystemError(HostOperation::CopyFile, windowsPath, copy, errno);
        }
    }

    const QString text = QLatin1String("../") + QLatin1String(kFolderName) + QLatin1Char('/') +
                         digest + QLatin1Char('/') + name;
    // A link that already has the right text is left untouched.
    if (linkText(link) != text) {
        // symlink cannot overwrite, so the new link is made beside the old one and renamed over
        // it. The link is thus at no moment missing.
        const QString fresh = link + kLinkPart + pid;
        ::unlink(encoded(fresh).constData());
        if (::symlink(encoded(text).constData(), encoded(fresh).constData()) != 0) {
            throwSystemError(HostOperation::CopyFile, windowsPath, fresh, errno);
        }
        if (::rename(encoded(fresh).constData(), encoded(link).constData()) != 0) {
            const int error = errno;
            ::unlink(encoded(fresh).constData());
            throwSystemError(HostOperation::CopyFile, windowsPath, link, error);
        }
    }
    // Has to follow the switch of the link: before it, the new copy would have nothing referring
    // to it and be deleted. The copy the link pointed to before goes now if nobody else uses it.
    sweep(QFileInfo(QFileInfo(link).path()).path(), QFileInfo(link).fileName(), windowsPath);
}

void SharedRuntime::release(const QString& link, const QString& windowsPath) {
    if (!canShare(link)) {
        return;
    }
    const QString runtime = runtimeFolderOf(link);
    struct stat st;
    // Checked before the lock is taken, because RuntimeLock would make the missing folder.
    if (!lstatOf(runtime, st)) {
        // Nothing is shared here; a link to nothing goes all the same.
        if (isShared(link) && ::unlink(encoded(link).constData()) != 0 && errno != ENOENT) {
            throwSystemError(HostOperation::DeleteFile, windowsPath, link, errno);
        }
        return;
    }
    const RuntimeLock lock(runtime, windowsPath);
    // Only a link in the form that share writes is removed; a real folder or a foreign link under
    // this name stays.
    if (isShared(link) && ::unlink(encoded(link).constData()) != 0 && errno != ENOENT) {
        throwSystemError(HostOperation::DeleteFile, windowsPath, link, errno);
    }
    sweep(QFileInfo(QFileInfo(link).path()).path(), QFileInfo(link).fileName(), windowsPath);
}

// The caller has to hold the RuntimeLock. Without it, a copy could be judged unused just before
// another run links to it.
void SharedRuntime::sweep(const QString& keptFolders, const QString& linkName,
                          const QString& windowsPath) {
    const QString runtime = keptFolders + QLatin1Char('/') + QLatin1String(kFolderName);
    // The copies that a kept folder refers to.
    QStringList referred;
    for (const QString& kept : namesIn(keptFolders)) {
        if (kept == QLatin1String(kFolderName)) {
            continue;
        }
        // Links are looked for directly in each kept folder, not deeper, which is where canShare
        // allows them.
        for (const QString& name : namesIn(keptFolders + QLatin1Char('/') + kept)) {
            const QString digest =
                digestOfLink(keptFolders + QLatin1Char('/') + kept + QLatin1Char('/') + name);
            if (!digest.isEmpty()) {
                referred.append(digest);
            }
        }
    }
    // Only the names that share and sweep give are looked at: anything else
    // in the folder is not theirs to remove.
    const QString pid = QString::number(::getpid());
    for (const QString& name : namesIn(runtime)) {
        // The first 40 characters have to be a digest; what follows tells a finished copy from a
        // temporary name.
        const QString digest = name.left(kDigestLength);
        if (!isDigest(digest)) {
            continue;
        }
        const QString path = runtime + QLatin1Char('/') + name;
        if (name == digest) {
            if (!referred.contains(name)) {
                // Renamed before it is deleted, so that a run killed halfway leaves a .gone- name
                // and not a partial tree that share would take for a whole copy.
                const QString gone = path + kGone + pid;
                if (::rename(encoded(path).constData(), encoded(gone).constData()) != 0) {
                    throwSystemError(HostOperation::DeleteFolder, windowsPath, path, errno);
                }
                deleteTree(gone, windowsPath);
            }
        } else if (!pidOf(name, digest, kGone).isEmpty()) {
            // No check for a living process is needed here: deleting is done under the lock, which
            // this run holds, so the one who started it has stopped.
            deleteTree(path, windowsPath);
        } else if (const QString maker = pidOf(name, digest, kPart);
                   !maker.isEmpty() && !processLives(maker)) {
            // A copy that a run still makes is that run's.
            deleteTree(path, windowsPath);
        }
    }
    // Links that a killed share left under their own names.
    for (const QString& kept : namesIn(keptFolders)) {
        const QString folder = keptFolders + QLatin1Char('/') + kept;
        for (const QString& name : namesIn(folder)) {
            const QString path = folder + QLatin1Char('/') + name;
            const QString maker = pidOf(name, linkName, kLinkPart);
            struct stat st;
            // Three conditions guard the removal: the name has the form that share gives, its
            // maker no longer runs, and it is a symbolic link and not a file or folder.
            if (!maker.isEmpty() && !processLives(maker) && lstatOf(path, st) &&
                S_ISLNK(st.st_mode)) {
                ::unlink(encoded(path).constData());
            }
        }
    }
    // The last user takes the folder along. A run waiting for the lock on it notices by the inode
    // and makes a new one.
    if (namesIn(runtime).isEmpty()) {
        ::rmdir(encoded(runtime).constData());
    }
}
