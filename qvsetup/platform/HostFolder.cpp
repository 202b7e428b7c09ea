// SPDX-License-Identifier: MIT
#include "HostFolder.h"

#include <dirent.h>

#include <QFile>
#include <cstring>

#include "WindowsName.h"
#include "WindowsPath.h"

namespace {

// Maps names in one Windows folder to entries of the host folder behind it, reading the host's
// directory at most once per object. The first find builds an index keyed by folded name, and
// later finds answer from that index alone. An entry made afterwards has to be reported through
// noteMade, or find goes on saying that it does not exist. child joins names onto the paths
// already held, so a subfolder is not mapped from its drive again.
QString withSeparator(const QString& windowsFolder) {
    if (!windowsFolder.isEmpty() && WindowsPath::isSeparator(windowsFolder.back())) {
        return windowsFolder;
    }
    return windowsFolder + QLatin1Char('\\');
}

// The host folder with one separator at its end, to which names are joined.
QString withSlash(const QString& hostFolder) {
    return hostFolder.endsWith(QLatin1Char('/')) ? hostFolder : hostFolder + QLatin1Char('/');
}

}  // namespace

HostFolder::HostFolder(const QString& windowsFolder, HostOperation operation)
    : m_windowsPath(withSeparator(windowsFolder)),
      m_hostPath(HostFiles::hostPathOf(operation, windowsFolder)),
      m_hostPrefix(withSlash(m_hostPath)) {}

// Members are initialized in the order the class declares them, so m_hostPrefix is built from the
// stored m_hostPath, not from the moved-from argument. A known folder starts as indexed and empty.
HostFolder::HostFolder(QString windowsPath, QString hostPath, bool known)
    : m_windowsPath(std::move(windowsPath)),
      m_hostPath(std::move(hostPath)),
      m_hostPrefix(withSlash(m_hostPath)),
      m_indexed(known) {}

HostFolder HostFolder::child(const QString& name, const QString& hostName, bool justMade) const {
    return HostFolder(m_windowsPath + name + QLatin1Char('\\'), hostPathOf(hostName), justMade);
}

QString HostFolder::windowsPathOf(const QString& name) const {
    return WindowsPath::joined(m_windowsPath, name);
}

QString HostFolder::hostPathOf(const QString& hostName) const {
    return WindowsPath::joined(m_hostPrefix, hostName);
}

HostFolder::Entry HostFolder::find(const QString& name) {
    if (!m_indexed) {
        readIndex();
    }
    m_lookedUp = name;
    m_lookedUpFolded = WindowsName::folded(name);
    const auto match = m_byFolded.constFind(m_lookedUpFolded);
    if (match == m_byFolded.constEnd()) {
        return {name, false};
    }
    // With Data and data both on the host, Data (0x44 sorts before 0x64) is in m_byFolded and data
    // in m_others: looking up data gives data, while DATA gives Data.
    if (match->name == name || (!m_others.isEmpty() && m_others.contains(name))) {
        return {name, true};
    }
    return {match->name, true};
}

void HostFolder::noteMade(const QString& hostName) {
    // Nothing is lost here: the first find reads the folder from the host and meets the entry
    // there.
    if (!m_indexed) {
        return;
    }
    index(hostName == m_lookedUp ? m_lookedUpFolded : WindowsName::folded(hostName), hostName,
          QByteArray());
}

void HostFolder::index(const QString& folded, const QString& name, const QByteArray& raw) {
    const auto found = m_byFolded.find(folded);
    if (found == m_byFolded.end()) {
        m_byFolded.insert(folded, Named{name, raw});
        return;
    }
    Named& first = found.value();
    // A name that is indexed already changes nothing, so an entry may be noted twice.
    if (first.name == name || m_others.contains(name)) {
        return;
    }
    // Two entries fold alike: the first in byte order stands for both.
    if (first.raw.isEmpty()) {
        first.raw = QFile::encodeName(first.name);
    }
    const QByteArray bytes = raw.isEmpty() ? QFile::encodeName(name) : raw;
    if (bytes < first.raw) {
        m_others.insert(first.name);
        first = Named{name, bytes};
    } else {
        m_others.insert(name);
    }
}

void HostFolder::readIndex() {
    // Set before the folder is opened, so that one that cannot be read is not tried again at each
    // lookup.
    m_indexed = true;
    // A folder that cannot be read has no entries to match, as for HostPath.
    DIR* dir = ::opendir(QFile::encodeName(m_hostPath).constData());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        index(WindowsName::folded(name), name, raw);
    }
    ::closedir(dir);
}
