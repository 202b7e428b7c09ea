// SPDX-License-Identifier: MIT
#include "WinePrefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "SystemError.h"
#include "XdgFolders.h"

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool isFolder(const QString& path) {
    struct stat st;
    return ::stat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryExists(const QString& path) {
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

QString canonical(const QString& path) {
    char resolved[PATH_MAX];
    if (::realpath(encoded(path).constData(), resolved) == nullptr) {
        return QString();
    }
    return QFile::decodeName(resolved);
}

// The canonical path of a drive's entry in dosdevices. Resolving costs one
// readlink for every name on the way, and the layer maps several paths for
// each file it copies; so a symbolic link's resolution is kept, keyed by the
// entry and its link text, and made afresh when the link changes or is gone.
struct Resolved {
    QByteArray link;
    QString root;
};

QHash<QString, Resolved>& resolvedEntries() {
    static QHash<QString, Resolved> resolved;
    return resolved;
}

// The resolution kept for an entry whose link still reads the same, or "".
QString knownEntry(const QString& entry) {
    const auto known = resolvedEntries().constFind(entry);
    if (known == resolvedEntries().cend()) {
        return QString();
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(encoded(entry).constData(), target, sizeof target);
    if (length < 0 || static_cast<size_t>(length) >= sizeof target ||
        QByteArray(target, length) != known->link) {
        return QString();
    }
    return known->root;
}

QString canonicalEntry(const QString& entry) {
    QHash<QString, Resolved>& resolved = resolvedEntries();
    char target[PATH_MAX];
    const ssize_t length = ::readlink(encoded(entry).constData(), target, sizeof target);
    if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
        const int error = errno;
        resolved.remove(entry);
        // No entry: nothing to resolve (most letters have none, and resolving
        // would read every name of the prefix's path once more).
        if (length < 0 && (error == ENOENT || error == ENOTDIR)) {
            return QString();
        }
        return canonical(entry);
    }
    const QByteArray link(target, length);
    const auto known = resolved.constFind(entry);
    if (known != resolved.cend() && known->link == link) {
        return known->root;
    }
    const QString root = canonical(entry);
    if (!root.isEmpty()) {
        // Entries of one prefix fit (two spellings of 26 letters); a caller
        // that goes through many prefixes starts afresh instead of keeping
        // every one it has seen.
        constexpr qsizetype kMostEntries = 64;
        if (resolved.size() >= kMostEntries) {
            resolved.clear();
        }
        resolved.insert(entry, Resolved{link, root});
    }
    return root;
}

QString environment(const char* name) { return qEnvironmentVariable(name); }

void makeFolder(const QString& path) {
    if (::mkdir(encoded(path).constData(), 0777) != 0 && errno != EEXIST) {
        throwSystemError(HostOperation::CreatePrefix, QString(), path, errno);
    }
}

void makeFolders(const QString& path) {
    QString partial;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + name;
        if (!isFolder(partial)) {
            makeFolder(partial);
        }
    }
}

void makeLink(const QString& target, const QString& link) {
    if (entryExists(link)) {
        return;
    }
    if (::symlink(encoded(target).constData(), encoded(link).constData()) != 0) {
        throwSystemError(HostOperation::CreatePrefix, QString(), link, errno);
    }
}

}  // namespace

QString WinePrefix::userName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) {
        return QFile::decodeName(entry->pw_name);
    }
    const QString user = environment("USER");
    return user.isEmpty() ? QStringLiteral("user") : user;
}

namespace {

bool& makingPrefix() {
    static bool making = true;
    return making;
}

}  // namespace

bool WinePrefix::setMaking(bool making) { return std::exchange(makingPrefix(), making); }

WinePrefix WinePrefix::current() {
    QString root = environment("WINEPREFIX");
    if (root.isEmpty()) {
        const QString home = XdgFolders::home();
        if (isFolder(home + QLatin1String("/.wine"))) {
            root = home + QLatin1String("/.wine");
        } else {
            root = XdgFolders::dataHome() + QLatin1String("/qvsetup");
        }
    }
    root = QDir::cleanPath(
        QDir::isAbsolutePath(root) ? root : QDir(QDir::currentPath()).absoluteFilePath(root));
    WinePrefix prefix(root);
    if (makingPrefix()) {
        prefix.ensureMade();
    }
    return prefix;
}

void WinePrefix::ensureMade() const {
    // A prefix that exists is used as it is; the last one looked at is not
    // looked at again (only the last: a caller that goes through many
    // prefixes keeps no record of them all).
    static QString checked;
    if (checked == m_root) {
        return;
    }
    if (!entryExists(m_root + QLatin1String("/dosdevices")) &&
        !entryExists(m_root + QLatin1String("/drive_c"))) {
        makeFolders(m_root);
        makeFolder(m_root + QLatin1String("/drive_c"));
        makeFolder(m_root + QLatin1String("/dosdevices"));
        makeLink(QStringLiteral("../drive_c"), m_root + QLatin1String("/dosdevices/c:"));
        makeLink(QStringLiteral("/"), m_root + QLatin1String("/dosdevices/z:"));
        makeFolder(m_root + QLatin1String("/drive_c/Program Files"));
        const QString user = m_root + QLatin1String("/drive_c/users/") + userName();
        makeFolders(user + QLatin1String("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"));
        const QString home = XdgFolders::home();
        const struct {
            QString hostFolder;
            const char* name;
        } kLinked[] = {{XdgFolders::desktop(), "Desktop"}, {XdgFolders::documents(), "Documents"}};
        for (const auto& folder : kLinked) {
            const QString& hostFolder = folder.hostFolder;
            const QString inPrefix = user + QLatin1Char('/') + QLatin1String(folder.name);
            if (hostFolder != home && QDir::isAbsolutePath(hostFolder) && isFolder(hostFolder)) {
                makeLink(hostFolder, inPrefix);
            } else {
                makeFolder(inPrefix);
            }
        }
    }
    checked = m_root;
}

QString WinePrefix::driveRoot(QChar letter) const {
    const QString devices = m_root + QLatin1String("/dosdevices");
    QString root;
    // A resolved entry answers at once (its link read proves dosdevices is
    // there); anything else takes the whole way.
    const QString lower = devices + QLatin1Char('/') + letter.toLower() + QLatin1Char(':');
    if (const QString known = knownEntry(lower); !known.isEmpty()) {
        return isFolder(known) ? known : QString();
    }
    if (entryExists(devices)) {
        root = canonicalEntry(devices + QLatin1Char('/') + letter.toLower() + QLatin1Char(':'));
        if (root.isEmpty()) {
            root = canonicalEntry(devices + QLatin1Char('/') + letter.toUpper() + QLatin1Char(':'));
        }
    } else if (letter.toLower() == QLatin1Char('c')) {
        root = canonical(m_root + QLatin1String("/drive_c"));
    } else if (letter.toLower() == QLatin1Char('z')) {
        root = QStringLiteral("/");
    }
    if (root.isEmpty() || !isFolder(root)) {
        return QString();
    }
    return root;
}

QList<WinePrefix::Drive> WinePrefix::drives() const {
    QList<Drive> result;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const QString root = driveRoot(QChar(c));
        if (!root.isEmpty()) {
            result.append(Drive{QChar(c), root});
        }
    }
    return result;
}

QString WinePrefix::keptFolders() {
    return XdgFolders::dataHome() + QLatin1String("/qvsetup-uninstall");
}

QString WinePrefix::keptFolder(const QString& name) const {
    return keptFolders() + QLatin1Char('/') + name + QLatin1Char('-') +
           QString::fromLatin1(QCryptographicHash::hash(m_root.toUtf8(), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}
