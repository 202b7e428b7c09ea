// SPDX-License-Identifier: MIT
#include "HostFolder.h"

#include <dirent.h>

#include <QFile>
#include <cstring>

#include "WindowsPath.h"

namespace {

QString withSeparator(const QString& windowsFolder) {
    if (!windowsFolder.isEmpty() && WindowsPath::isSeparator(windowsFolder.back())) {
        return windowsFolder;
    }
    return windowsFolder + QLatin1Char('\\');
}

QString joined(const QString& hostFolder, const QString& name) {
    return hostFolder.endsWith(QLatin1Char('/')) ? hostFolder + name
                                                 : hostFolder + QLatin1Char('/') + name;
}

}  // namespace

HostFolder::HostFolder(const QString& windowsFolder, HostOperation operation)
    : m_windowsPath(withSeparator(windowsFolder)),
      m_hostPath(HostFiles::hostPathOf(operation, windowsFolder)) {}

HostFolder HostFolder::child(const QString& name, const QString& hostName, bool justMade) const {
    return HostFolder(m_windowsPath + name + QLatin1Char('\\'), hostPathOf(hostName), justMade);
}

QString HostFolder::windowsPathOf(const QString& name) const { return m_windowsPath + name; }

QString HostFolder::hostPathOf(const QString& hostName) const {
    return joined(m_hostPath, hostName);
}

HostFolder::Entry HostFolder::find(const QString& name) {
    if (!m_indexed) {
        readIndex();
    }
    m_lookedUp = name;
    m_lookedUpRaw = QFile::encodeName(name);
    m_lookedUpFolded.clear();
    if (m_names.contains(m_lookedUpRaw)) {
        return {name, true};
    }
    m_lookedUpFolded = name.toCaseFolded();
    const auto match = m_byFolded.constFind(m_lookedUpFolded);
    if (match != m_byFolded.constEnd()) {
        return {QFile::decodeName(*match), true};
    }
    return {name, false};
}

void HostFolder::noteMade(const QString& hostName) {
    if (!m_indexed) {
        return;
    }
    if (hostName == m_lookedUp) {
        index(m_lookedUpRaw, m_lookedUpFolded);
    } else {
        index(QFile::encodeName(hostName));
    }
}

void HostFolder::index(const QByteArray& rawName, QString folded) {
    if (m_names.contains(rawName)) {
        return;
    }
    m_names.insert(rawName);
    if (folded.isEmpty()) {
        folded = QFile::decodeName(rawName).toCaseFolded();
    }
    QByteArray& first = m_byFolded[folded];
    if (first.isEmpty() || rawName < first) {
        first = rawName;
    }
}

void HostFolder::readIndex() {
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
        index(QByteArray(entry->d_name));
    }
    ::closedir(dir);
}
