// SPDX-License-Identifier: MIT
#include "HostTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "Cp932.h"
#include "HostFiles.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsName.h"
#include "WindowsPath.h"

namespace {

const HostOperation kOperation = HostOperation::ReadTree;

QString reasonOf(HostTree::Problem problem, const QString& other) {
    switch (problem) {
        case HostTree::Problem::kLinkOutside:
            return QCoreApplication::translate(
                       "HostTree",
                       "シンボリックリンクがゲームのフォルダの外を指しています (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kLinkOutsideMedium:
            return QCoreApplication::translate(
                       "HostTree",
                       "シンボリックリンクがセットアップのフォルダの外を指しています (リンク先: "
                       "%1)。"
                       "そのファイルは媒体のものではないため、インストールできません。")
                .arg(other);
        case HostTree::Problem::kLinkCycle:
            return QCoreApplication::translate(
                       "HostTree",
                       "シンボリックリンクがそれ自身を含むフォルダを指していて、たどると終わりがあ"
                       "りません (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kLinkDangling:
            return QCoreApplication::translate(
                       "HostTree", "シンボリックリンクの指す先がありません (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kNameUndecodable:
            return QCoreApplication::translate(
                "HostTree",
                "名前が UTF-8 でもコード ページ 932 でもありません (読めないバイトは \\x の後に 16 "
                "進数で示しています)。");
        case HostTree::Problem::kNameRefused:
            return WindowsName::refusal(other);
        case HostTree::Problem::kNamesClash:
            return QCoreApplication::translate(
                       "HostTree",
                       "%1 とは大文字と小文字しか違わず、Windows では同じ名前になります。どちらかが"
                       "失われるため、インストールできません。")
                .arg(other);
        case HostTree::Problem::kNotAFile:
            return QCoreApplication::translate(
                "HostTree",
                "ファイルでもフォルダでもありません (デバイス、名前付きパイプまたはソケット)。"
                "コピーできないため、インストールできません。");
    }
    return QString();
}

// Device and inode: what tells two folders apart, whatever path leads there.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId& other) const {
        return device == other.device && inode == other.inode;
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

QString shown(const QByteArray& hostPath) { return HostTree::escapedName(hostPath); }

// What a stat found: identity, and for a file its size and time.
struct Seen {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0;
    uint64_t allocated = 0;
};

Seen seenOf(const struct stat& st) {
    constexpr int64_t kNanoseconds = 1'000'000'000;
    constexpr uint64_t kStatBlock = 512;
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * kNanoseconds +
                static_cast<int64_t>(st.st_mtim.tv_nsec),
            static_cast<uint64_t>(st.st_blocks) * kStatBlock};
}

// One folder's entry, read and resolved, before sorting.
struct Found {
    QString name;
    QByteArray ownPath;   // the entry itself
    QByteArray hostPath;  // its content: for a link, the resolved target
    bool isFolder;
    bool fromCp932;
    Seen seen;
};

HostTree::Entry entryOf(const Found& found, const QString& path) {
    HostTree::Entry entry{found.isFolder, path, found.hostPath, found.fromCp932};
    entry.device = found.seen.device;
    entry.inode = found.seen.inode;
    entry.size = found.seen.size;
    entry.modified = found.seen.modified;
    entry.allocated = found.seen.allocated;
    return entry;
}

// A link's resolved target, what is there, and whether it is a folder.
struct Resolved {
    QByteArray path;
    struct stat st;
};

// The real path of a link, or the Refusal of one that leads to nothing or
// round in a loop; HostError for anything else that stops it.
QByteArray realPathOfLink(const QByteArray& hostPath, const QString& windowsPath);

class Lister {
public:
    Lister(QByteArray realTop, const std::function<void()>& betweenFolders,
           std::vector<HostTree::Entry>& out, std::vector<HostTree::Refusal>* refusals)
        : m_realTop(std::move(realTop)),
          m_betweenFolders(betweenFolders),
          m_out(out),
          m_refusals(refusals) {}

    void listFolder(const QByteArray& hostFolder, const QString& windowsFolder) {
        std::vector<Found> found = read(hostFolder, windowsFolder);
        if (m_betweenFolders) {
            m_betweenFolders();
        }
        for (const Found& entry : found) {
            if (!entry.isFolder) {
                m_out.push_back(entryOf(entry, WindowsPath::joined(windowsFolder, entry.name)));
            }
        }
        for (const Found& entry : found) {
            if (!entry.isFolder) {
                continue;
            }
            const QString path = windowsFolder + entry.name;
            const FolderId id{static_cast<dev_t>(entry.seen.device),
                              static_cast<ino_t>(entry.seen.inode)};
            // A folder that is already being listed further up: only a link
            // (or a mount) can lead back into it, and the walk would never end.
            if (std::find(m_chain.begin(), m_chain.end(), id) != m_chain.end()) {
                refuse(HostTree::Refusal(HostTree::Problem::kLinkCycle, path, shown(entry.ownPath),
                                         shown(entry.hostPath)));
                continue;
            }
            m_out.push_back(entryOf(entry, path));
            m_chain.push_back(id);
            listFolder(entry.hostPath, path + QLatin1Char('\\'));
            m_chain.pop_back();
        }
    }

    void enterTop(const QString& windowsFolder) {
        struct stat st;
        if (::stat(m_realTop.constData(), &st) != 0) {
            throwSystemError(HostOperation::GetFolder, windowsFolder, shown(m_realTop), errno);
        }
        m_chain.push_back({st.st_dev, st.st_ino});
    }

private:
    // Raises the refusal, or keeps it for the caller who collects them.
    void refuse(const HostTree::Refusal& refusal) {
        if (m_refusals == nullptr) {
            throw refusal;
        }
        m_refusals->push_back(refusal);
    }

    std::vector<Found> read(const QByteArray& hostFolder, const QString& windowsFolder) {
        // Read whole first, then looked at in the listing's order, so that
        // the problem named is the first one the walk meets on any host.
        struct Raw {
            QString name;         // decoded, or escaped when it cannot be
            QByteArray hostPath;  // the folder's, a '/' and the entry's bytes
            bool decoded;
            bool fromCp932;
        };
        std::vector<Raw> raws;
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(hostFolder.constData()));
        if (!dir) {
            throwSystemError(HostOperation::GetFolder, windowsFolder, shown(hostFolder), errno);
        }
        errno = 0;
        while (const dirent* item = ::readdir(dir.get())) {
            // The entry's bytes, read in place: they are copied into its
            // host path below.
            const QByteArray raw = QByteArray::fromRawData(
                item->d_name, static_cast<qsizetype>(std::strlen(item->d_name)));
            if (raw != "." && raw != "..") {
                bool fromCp932 = false;
                const QString name = HostTree::decodeName(raw, &fromCp932);
                QByteArray hostPath(hostFolder.size() + 1 + raw.size(), Qt::Uninitialized);
                char* const path = hostPath.data();
                std::memcpy(path, hostFolder.constData(), hostFolder.size());
                path[hostFolder.size()] = '/';
                std::memcpy(path + hostFolder.size() + 1, raw.constData(), raw.size());
                raws.push_back({name.isEmpty() ? HostTree::escapedName(raw) : name,
                                std::move(hostPath), !name.isEmpty(), fromCp932});
            }
            errno = 0;
        }
        if (errno != 0) {
            throwSystemError(HostOperation::GetFolder, windowsFolder, shown(hostFolder), errno);
        }
        // The entries' places are sorted rather than the entries, whose
        // strings would be moved at every step of the sort; most pairs are
        // told apart by their names' keys alone.
        struct Place {
            uint64_t key;
            uint32_t index;
        };
        std::vector<Place> places(raws.size());
        for (uint32_t i = 0; i < places.size(); ++i) {
            places[i] = {WindowsName::orderKey(raws[i].name), i};
        }
        std::sort(places.begin(), places.end(), [&raws](const Place& a, const Place& b) {
            if (a.key != b.key && a.key != 0 && b.key != 0) {
                return a.key < b.key;
            }
            return WindowsName::lessByName(raws[a.index].name, raws[b.index].name);
        });
        std::vector<Found> found;
        found.reserve(raws.size());
        for (size_t i = 0; i < places.size(); ++i) {
            const Raw& raw = raws[places[i].index];
            // The entry's Windows path, made only for a refusal or an error:
            // the caller makes it for every entry it keeps.
            const auto pathOf = [&] { return windowsFolder + raw.name; };
            try {
                if (!raw.decoded) {
                    throw HostTree::Refusal(HostTree::Problem::kNameUndecodable, pathOf(),
                                            shown(raw.hostPath), QString());
                }
                // Refused here, before the first copy, rather than at its own copy.
                if (!WindowsName::refusal(raw.name).isEmpty()) {
                    throw HostTree::Refusal(HostTree::Problem::kNameRefused, pathOf(),
                                            shown(raw.hostPath), raw.name);
                }
                // Sorted without regard to case first, names that Windows takes
                // for one stand side by side, whether files or folders.
                if (i > 0 && WindowsName::sameName(raws[places[i - 1].index].name, raw.name)) {
                    const Raw& before = raws[places[i - 1].index];
                    throw HostTree::Refusal(HostTree::Problem::kNamesClash,
                                            windowsFolder + before.name, shown(before.hostPath),
                                            pathOf());
                }
                // Looked at from the folder just read, the entry itself: what
                // the copy later opens is compared with what is seen here.
                struct stat st;
                if (::fstatat(::dirfd(dir.get()), raw.hostPath.constData() + hostFolder.size() + 1,
                              &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    throwSystemError(HostOperation::GetFolder, pathOf(), shown(raw.hostPath),
                                     errno);
                }
                if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
                    found.push_back({raw.name, raw.hostPath, raw.hostPath, S_ISDIR(st.st_mode),
                                     raw.fromCp932, seenOf(st)});
                } else if (S_ISLNK(st.st_mode)) {
                    const Resolved target = resolveLink(raw.hostPath, pathOf());
                    if (!S_ISREG(target.st.st_mode) && !S_ISDIR(target.st.st_mode)) {
                        throw HostTree::Refusal(HostTree::Problem::kNotAFile, pathOf(),
                                                shown(raw.hostPath), QString());
                    }
                    found.push_back({raw.name, raw.hostPath, target.path,
                                     S_ISDIR(target.st.st_mode), raw.fromCp932, seenOf(target.st)});
                } else {
                    throw HostTree::Refusal(HostTree::Problem::kNotAFile, pathOf(),
                                            shown(raw.hostPath), QString());
                }
            } catch (const HostTree::Refusal& refusal) {
                refuse(refusal);
            }
        }
        return found;
    }

    // The resolved target of a link inside the top folder, and what is there.
    Resolved resolveLink(const QByteArray& hostPath, const QString& windowsPath) const {
        const QByteArray resolved = realPathOfLink(hostPath, windowsPath);
        if (resolved == m_realTop) {
            throw HostTree::Refusal(HostTree::Problem::kLinkCycle, windowsPath, shown(hostPath),
                                    shown(resolved));
        }
        if (m_realTop != "/" && !resolved.startsWith(m_realTop + '/')) {
            throw HostTree::Refusal(HostTree::Problem::kLinkOutside, windowsPath, shown(hostPath),
                                    shown(resolved));
        }
        Resolved target{resolved, {}};
        if (::stat(resolved.constData(), &target.st) != 0) {
            throwSystemError(HostOperation::GetFolder, windowsPath, shown(resolved), errno);
        }
        return target;
    }

    QByteArray m_realTop;
    const std::function<void()>& m_betweenFolders;
    std::vector<HostTree::Entry>& m_out;
    std::vector<HostTree::Refusal>* m_refusals;
    std::vector<FolderId> m_chain;
};

QByteArray linkText(const QByteArray& hostPath) {
    QByteArray text(PATH_MAX, '\0');
    const ssize_t size = ::readlink(hostPath.constData(), text.data(), text.size());
    return size < 0 ? QByteArray() : text.left(size);
}

QByteArray realPathOfLink(const QByteArray& hostPath, const QString& windowsPath) {
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(hostPath.constData(), nullptr), &std::free);
    if (!real) {
        const int error = errno;
        const QString target = shown(linkText(hostPath));
        if (error == ENOENT) {
            throw HostTree::Refusal(HostTree::Problem::kLinkDangling, windowsPath, shown(hostPath),
                                    target);
        }
        if (error == ELOOP) {
            throw HostTree::Refusal(HostTree::Problem::kLinkCycle, windowsPath, shown(hostPath),
                                    target);
        }
        throwSystemError(HostOperation::GetFolder, windowsPath, shown(hostPath), error);
    }
    return QByteArray(real.get());
}

}  // namespace

HostTree::Refusal::Refusal(Problem problem, const QString& windowsPath, const QString& hostPath,
                           const QString& other)
    : HostError(kOperation, windowsPath, hostPath, reasonOf(problem, other)),
      m_problem(problem),
      m_other(other) {}

std::vector<HostTree::Entry> HostTree::list(const QByteArray& hostFolder,
                                            const QString& windowsFolder,
                                            const std::function<void()>& betweenFolders,
                                            std::vector<Refusal>* refusals) {
    QString prefix = windowsFolder;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('\\'))) {
        prefix += QLatin1Char('\\');
    }
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(hostFolder.constData(), nullptr), &std::free);
    if (!real) {
        throwSystemError(HostOperation::GetFolder, windowsFolder, shown(hostFolder), errno);
    }
    std::vector<Entry> entries;
    Lister lister(QByteArray(real.get()), betweenFolders, entries, refusals);
    lister.enterTop(windowsFolder);
    lister.listFolder(QByteArray(real.get()), prefix);
    return entries;
}

std::vector<HostTree::Entry> HostTree::list(const QString& windowsFolder,
                                            const std::function<void()>& betweenFolders) {
    const std::optional<QString> host = HostPath::toHost(windowsFolder);
    if (!host) {
        throwHostError(HostOperation::GetFolder, windowsFolder, QString(),
                       HostFiles::driveMissing(windowsFolder));
    }
    return list(QFile::encodeName(*host), windowsFolder, betweenFolders);
}

std::optional<QByteArray> HostTree::mediumEntry(const QByteArray& hostMedium,
                                                const QByteArray& relativePath,
                                                const QString& windowsPath) {
    const std::unique_ptr<char, decltype(&std::free)> realMedium(
        ::realpath(hostMedium.constData(), nullptr), &std::free);
    if (!realMedium) {
        throwSystemError(HostOperation::GetFolder, windowsPath, shown(hostMedium), errno);
    }
    const QByteArray medium(realMedium.get());
    QByteArray path = hostMedium;
    if (!path.endsWith('/')) {
        path += '/';
    }
    path += relativePath;
    struct stat own;
    if (::lstat(path.constData(), &own) != 0) {
        // Nothing of that name (also a name below a link to nothing, which
        // a look at the link itself names when that is what is asked for).
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throwSystemError(HostOperation::GetFolder, windowsPath, shown(path), errno);
    }
    // Every link on the way counts, not only the last name's.
    const QByteArray resolved = realPathOfLink(path, windowsPath);
    if (resolved == medium) {
        throw Refusal(Problem::kLinkCycle, windowsPath, shown(path), shown(resolved));
    }
    if (medium != "/" && !resolved.startsWith(medium + '/')) {
        throw Refusal(Problem::kLinkOutsideMedium, windowsPath, shown(path), shown(resolved));
    }
    struct stat st;
    if (::stat(resolved.constData(), &st) != 0) {
        throwSystemError(HostOperation::GetFolder, windowsPath, shown(resolved), errno);
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        throw Refusal(Problem::kNotAFile, windowsPath, shown(path), QString());
    }
    return resolved;
}

std::optional<QByteArray> HostTree::mediumEntry(const QString& windowsMedium,
                                                const QString& windowsPath) {
    const std::optional<QString> medium = HostPath::toHost(windowsMedium);
    const std::optional<QString> entry = HostPath::toHost(windowsPath);
    if (!medium || !entry) {
        return std::nullopt;
    }
    QString folder = *medium;
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    // The names below the medium as the host spells them (letter case
    // matched by the mapping).
    if (!entry->startsWith(folder)) {
        return std::nullopt;
    }
    return mediumEntry(QFile::encodeName(folder), QFile::encodeName(entry->mid(folder.size())),
                       windowsPath);
}

QString HostTree::decodeName(const QByteArray& name, bool* fromCp932) {
    if (fromCp932 != nullptr) {
        *fromCp932 = false;
    }
    // ASCII is UTF-8 as it stands.
    if (std::all_of(name.cbegin(), name.cend(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(name);
    }
    // Invalid UTF-8 decodes to U+FFFD, which encodes back to other bytes.
    const QString utf8 = QString::fromUtf8(name);
    if (utf8.toUtf8() == name) {
        return utf8;
    }
    const QString cp932 = Cp932::decode(name);
    if (cp932.contains(QChar(0xFFFD)) || cp932.contains(QChar(0))) {
        return QString();
    }
    if (fromCp932 != nullptr) {
        *fromCp932 = true;
    }
    return cp932;
}

QString HostTree::escapedName(const QByteArray& name) {
    QString text;
    qsizetype i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const QByteArray piece = name.mid(i, length);
        const QString decoded = QString::fromUtf8(piece);
        if (piece.size() == length && decoded.toUtf8() == piece) {
            text += decoded;
            i += length;
        } else {
            text += QStringLiteral("\\x") +
                    QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return text;
}
