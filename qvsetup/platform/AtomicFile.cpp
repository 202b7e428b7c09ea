#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSet>
#include <cerrno>
#include <cstdlib>

#include "SystemError.h"

namespace {

constexpr char kTempMarker[] = ".qvtmp-";
constexpr qsizetype kUniqueCharacters = 6;  // mkstemp's XXXXXX

bool isUniqueCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Removes the temporary files that earlier writes left behind in the folder
// when their process was killed before the rename: the names this class
// gives, "." + name + ".qvtmp-" and six characters. Each would otherwise stay
// beside its file for good (as much as a whole copy of it), and a listing of
// the folder would take it for a file of the game. A folder is looked at
// once per process: what this process writes there is its own.
void removeLeftovers(const QByteArray& folder) {
    static QSet<QByteArray> done;
    if (done.contains(folder)) {
        return;
    }
    done.insert(folder);
    const QByteArray marker(kTempMarker);
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const qsizetype at = name.size() - kUniqueCharacters - marker.size();
        if (name.size() < 2 || name[0] != '.' || at < 2 || name.mid(at, marker.size()) != marker) {
            continue;
        }
        bool ours = true;
        for (qsizetype i = at + marker.size(); i < name.size(); ++i) {
            ours = ours && isUniqueCharacter(name[i]);
        }
        if (ours) {
            ::unlink((folder + name).constData());
        }
    }
    ::closedir(dir);
}

}  // namespace

AtomicFile::AtomicFile(QString hostPath, QString operation, QString windowsPath)
    : m_hostPath(std::move(hostPath)),
      m_operation(std::move(operation)),
      m_windowsPath(std::move(windowsPath)) {
    const qsizetype slash = m_hostPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = m_hostPath.left(slash + 1);
    const QString name = m_hostPath.mid(slash + 1);
    // A hidden name beside the file, unique through mkstemp's six random
    // characters.
    const QByteArray tempStart =
        QFile::encodeName(QLatin1Char('.') + name) + QByteArray(kTempMarker);
    removeLeftovers(QFile::encodeName(folder));
    m_tempPath = QFile::encodeName(folder) + tempStart + QByteArray(kUniqueCharacters, 'X');
    m_fd = ::mkstemp(m_tempPath.data());
    if (m_fd < 0) {
        throwSystemError(m_operation, m_windowsPath, m_hostPath, errno);
    }
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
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
    if (::fchmod(m_fd, mode) != 0) {
        fail(errno);
    }
    if (times != nullptr && ::futimens(m_fd, times) != 0) {
        fail(errno);
    }
    if (sync && ::fsync(m_fd) != 0) {
        fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
    }
    if (::rename(m_tempPath.constData(), QFile::encodeName(m_hostPath).constData()) != 0) {
        fail(errno);
    }
    m_tempPath.clear();
}

mode_t AtomicFile::newFileMode() {
    // umask can only be read by setting it; the installer has one thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}
