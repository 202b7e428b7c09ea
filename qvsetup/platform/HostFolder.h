// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include "HostFiles.h"
#include "HostOperation.h"

// A folder of the prefix mapped to the host once, for the walks that visit
// many of its entries. Its entries are found by name the way HostPath maps
// the last name of a path (an entry of exactly that name, else the first
// entry in byte order that equals it but for case, else the name as
// written), through an index of the folder's names that is read from the
// host at the first lookup and kept up to date with what is made through it:
// a folder of many files is read once, not once for every new file.
//
// One object belongs to one thread.
class HostFolder {
public:
    // Maps the Windows folder with HostPath's rules; HostError under the
    // operation's name when its drive does not exist.
    HostFolder(const QString& windowsFolder, HostOperation operation);

    // The subfolder whose host name is hostName (as a listing or a lookup
    // gave it), named name on the Windows side; justMade tells that it was
    // made empty a moment ago, so that it need not be read for lookups.
    HostFolder child(const QString& name, const QString& hostName, bool justMade = false) const;

    // The Windows path ends in a separator.
    const QString& windowsPath() const { return m_windowsPath; }
    const QString& hostPath() const { return m_hostPath; }

    // The Windows path and the host path of the entry written exactly as
    // name, for names the host listed.
    QString windowsPathOf(const QString& name) const;
    QString hostPathOf(const QString& hostName) const;

    struct Entry {
        QString hostName;  // the entry's name on the host, or name as written
        bool exists = false;
    };
    // The entry that name means in this folder.
    Entry find(const QString& name);

    // Notes that an entry of this host name now exists in the folder.
    void noteMade(const QString& hostName);

private:
    HostFolder(QString windowsPath, QString hostPath, bool known);
    void readIndex();
    // An entry named name (decoded from the host's bytes raw, when they are
    // at hand: empty when the entry was noted as made) whose case-folded name
    // is folded.
    void index(const QString& folded, const QString& name, const QByteArray& raw);

    // An entry as the host names it: decoded, and its bytes once needed.
    struct Named {
        QString name;
        QByteArray raw;  // empty until two entries fold alike
    };

    QString m_windowsPath;
    QString m_hostPath;
    QString m_hostPrefix;  // m_hostPath ending in one separator
    bool m_indexed = false;
    // Case-folded name -> the first entry in byte order of those that fold to
    // it; every other entry of such a name (rare: a folder made on the host
    // with names that differ only in case) is in m_others. A lookup thus
    // takes one hash lookup and no encoding of the name.
    QHash<QString, Named> m_byFolded;
    QSet<QString> m_others;
    // The name find() looked up last and its case-folded form: a copy notes
    // the name it has just looked up as made, without folding it again.
    QString m_lookedUp;
    QString m_lookedUpFolded;
};
