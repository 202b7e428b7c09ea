// SPDX-License-Identifier: MIT
#include "HostTree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "Cp932.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsName.h"
#include "WindowsPath.h"

namespace {

const HostOperation kOperation = HostOperation::ReadTree;

QString reasonOf(HostTree::Problem problem, const QString& other) {
    switch (problem) {
        case HostTree::Problem::kLinkOutside:
            return QStringLiteral(
                       "シンボリックリンクがゲームのフォルダの外を指しています (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kLinkCycle:
            return QStringLiteral(
                       "シンボリックリンクがそれ自身を含むフォルダを指していて、たどると終わりがあ"
                       "りま"
                       "せん (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kLinkDangling:
            return QStringLiteral("シンボリックリンクの指す先がありません (リンク先: %1)。")
                .arg(other);
        case HostTree::Problem::kNameUndecodable:
            return QStringLiteral(
                "名前が UTF-8 でもコード ページ 932 でもありません (読めないバイトは \\x の後に 16 "
                "進数で示しています)。");
        case HostTree::Problem::kNameRefused:
            return WindowsName::refusal(other);
        case HostTree::Problem::kNamesClash:
            return QStringLiteral(
                       "%1 とは大文字と小文字しか違わず、Windows では同じ名前になります。どちらかが"
                       "失われるため、インストールできません。")
                .arg(other);
        case HostTree::Problem::kNotAFile:
            return QStringLiteral(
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

bool lessByName(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

QString shown(const QByteArray& hostPath) { return HostTree::escapedName(hostPath); }

// One folder's entry, read and resolved, before sorting.
struct Found {
    QString name;
    QByteArray ownPath;   // the entry itself
    QByteArray hostPath;  // its content: for a link, the resolved target
    bool isFolder;
    bool fromCp932;
};

class Lister {
public:
    Lister(QByteArray realTop, const std::function<void()>& betweenFolders,
           std::vector<HostTree::Entry>& out)
        : m_realTop(std::move(realTop)), m_betweenFolders(betweenFolders), m_out(out) {}

    void listFolder(const QByteArray& hostFolder, const QString& windowsFolder) {
        std::vector<Found> found = read(hostFolder, windowsFolder);
        if (m_betweenFolders) {
            m_betweenFolders();
        }
        for (const Found& entry : found) {
            if (!entry.isFolder) {
                m_out.push_back(
                    {false, windowsFolder + entry.name, entry.hostPath, entry.fromCp932});
            }
        }
        for (const Found& entry : found) {
            if (!entry.isFolder) {
                continue;
            }
            const QString path = windowsFolder + entry.name;
            const FolderId id = folderId(entry.hostPath, path);
            // A folder that is already being listed further up: only a link
            // (or a mount) can lead back into it, and the walk would never end.
            if (std::find(m_chain.begin(), m_chain.end(), id) != m_chain.end()) {
                throw HostTree::Refusal(HostTree::Problem::kLinkCycle, path, shown(entry.ownPath),
                                        shown(entry.hostPath));
            }
            m_out.push_back({true, path, entry.hostPath, entry.fromCp932});
            m_chain.push_back(id);
            listFolder(entry.hostPath, path + QLatin1Char('\\'));
            m_chain.pop_back();
        }
    }

    void enterTop(const QString& windowsFolder) {
        m_chain.push_back(folderId(m_realTop, windowsFolder));
    }

private:
    static FolderId folderId(const QByteArray& hostPath, const QString& windowsPath) {
        struct stat st;
        if (::stat(hostPath.constData(), &st) != 0) {
            throwSystemError(HostOperation::GetFolder, windowsPath, shown(hostPath), errno);
        }
        return {st.st_dev, st.st_ino};
    }

    std::vector<Found> read(const QByteArray& hostFolder, const QString& windowsFolder) {
        // Read whole first, then looked at in the listing's order, so that
        // the problem named is the first one the walk meets on any host.
        struct Raw {
            QString name;  // decoded, or escaped when it cannot be
            QByteArray hostPath;
            unsigned char type;
            bool decoded;
            bool fromCp932;
        };
        std::vector<Raw> raws;
        {
            const std::unique_ptr<DIR, DirCloser> dir(::opendir(hostFolder.constData()));
            if (!dir) {
                throwSystemError(HostOperation::GetFolder, windowsFolder, shown(hostFolder), errno);
            }
            errno = 0;
            while (const dirent* item = ::readdir(dir.get())) {
                const QByteArray raw(item->d_name);
                if (raw != "." && raw != "..") {
                    bool fromCp932 = false;
                    const QString name = HostTree::decodeName(raw, &fromCp932);
                    raws.push_back({name.isEmpty() ? HostTree::escapedName(raw) : name,
                                    hostFolder + '/' + raw, item->d_type, !name.isEmpty(),
                                    fromCp932});
                }
                errno = 0;
            }
            if (errno != 0) {
                throwSystemError(HostOperation::GetFolder, windowsFolder, shown(hostFolder), errno);
            }
        }
        std::sort(raws.begin(), raws.end(),
                  [](const Raw& a, const Raw& b) { return lessByName(a.name, b.name); });

        std::vector<Found> found;
        for (size_t i = 0; i < raws.size(); ++i) {
            const Raw& raw = raws[i];
            const QString path = windowsFolder + raw.name;
            if (!raw.decoded) {
                throw HostTree::Refusal(HostTree::Problem::kNameUndecodable, path,
                                        shown(raw.hostPath), QString());
            }
            // Refused here, before the first copy, rather than at its own copy.
            if (!WindowsName::refusal(raw.name).isEmpty()) {
                throw HostTree::Refusal(HostTree::Problem::kNameRefused, path, shown(raw.hostPath),
                                        raw.name);
            }
            // Sorted without regard to case first, names that Windows takes
            // for one stand side by side, whether files or folders.
            if (i > 0 && raws[i - 1].name.compare(raw.name, Qt::CaseInsensitive) == 0) {
                throw HostTree::Refusal(HostTree::Problem::kNamesClash,
                                        windowsFolder + raws[i - 1].name,
                                        shown(raws[i - 1].hostPath), path);
            }
            unsigned char type = raw.type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::lstat(raw.hostPath.constData(), &st) != 0) {
                    throwSystemError(HostOperation::GetFolder, path, shown(raw.hostPath), errno);
                }
                type = S_ISREG(st.st_mode)   ? DT_REG
                       : S_ISDIR(st.st_mode) ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                                             : DT_UNKNOWN;
            }
            if (type == DT_REG || type == DT_DIR) {
                found.push_back(
                    {raw.name, raw.hostPath, raw.hostPath, type == DT_DIR, raw.fromCp932});
            } else if (type == DT_LNK) {
                const auto target = resolveLink(raw.hostPath, path);
                if (!target) {
                    throw HostTree::Refusal(HostTree::Problem::kNotAFile, path, shown(raw.hostPath),
                                            QString());
                }
                found.push_back(
                    {raw.name, raw.hostPath, target->first, target->second, raw.fromCp932});
            } else {
                throw HostTree::Refusal(HostTree::Problem::kNotAFile, path, shown(raw.hostPath),
                                        QString());
            }
        }
        return found;
    }

    // The resolved target of a link and whether it is a folder; none for a
    // target that is neither file nor folder.
    std::optional<std::pair<QByteArray, bool>> resolveLink(const QByteArray& hostPath,
                                                           const QString& windowsPath) const {
        const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(hostPath.constData(), nullptr), &std::free);
        if (!real) {
            const int error = errno;
            const QString target = shown(linkText(hostPath));
            if (error == ENOENT) {
                throw HostTree::Refusal(HostTree::Problem::kLinkDangling, windowsPath,
                                        shown(hostPath), target);
            }
            if (error == ELOOP) {
                throw HostTree::Refusal(HostTree::Problem::kLinkCycle, windowsPath, shown(hostPath),
                                        target);
            }
            throwSystemError(HostOperation::GetFolder, windowsPath, shown(hostPath), error);
        }
        const QByteArray resolved(real.get());
        if (resolved == m_realTop) {
            throw HostTree::Refusal(HostTree::Problem::kLinkCycle, windowsPath, shown(hostPath),
                                    shown(resolved));
        }
        if (m_realTop != "/" && !resolved.startsWith(m_realTop + '/')) {
            throw HostTree::Refusal(HostTree::Problem::kLinkOutside, windowsPath, shown(hostPath),
                                    shown(resolved));
        }
        struct stat st;
        if (::stat(resolved.constData(), &st) != 0) {
            throwSystemError(HostOperation::GetFolder, windowsPath, shown(resolved), errno);
        }
        if (S_ISDIR(st.st_mode)) {
            return std::make_pair(resolved, true);
        }
        if (S_ISREG(st.st_mode)) {
            return std::make_pair(resolved, false);
        }
        return std::nullopt;
    }

    static QByteArray linkText(const QByteArray& hostPath) {
        QByteArray text(PATH_MAX, '\0');
        const ssize_t size = ::readlink(hostPath.constData(), text.data(), text.size());
        return size < 0 ? QByteArray() : text.left(size);
    }

    QByteArray m_realTop;
    const std::function<void()>& m_betweenFolders;
    std::vector<HostTree::Entry>& m_out;
    std::vector<FolderId> m_chain;
};

}  // namespace

HostTree::Refusal::Refusal(Problem problem, const QString& windowsPath, const QString& hostPath,
                           const QString& other)
    : HostError(kOperation, windowsPath, hostPath, reasonOf(problem, other)),
      m_problem(problem),
      m_other(other) {}

std::vector<HostTree::Entry> HostTree::list(const QByteArray& hostFolder,
                                            const QString& windowsFolder,
                                            const std::function<void()>& betweenFolders) {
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
    Lister lister(QByteArray(real.get()), betweenFolders, entries);
    lister.enterTop(windowsFolder);
    lister.listFolder(QByteArray(real.get()), prefix);
    return entries;
}

std::vector<HostTree::Entry> HostTree::list(const QString& windowsFolder,
                                            const std::function<void()>& betweenFolders) {
    const std::optional<QString> host = HostPath::toHost(windowsFolder);
    if (!host) {
        throwHostError(
            HostOperation::GetFolder, windowsFolder, QString(),
            QStringLiteral("ドライブ %1 がありません").arg(WindowsPath::driveName(windowsFolder)));
    }
    return list(QFile::encodeName(*host), windowsFolder, betweenFolders);
}

QString HostTree::decodeName(const QByteArray& name, bool* fromCp932) {
    if (fromCp932 != nullptr) {
        *fromCp932 = false;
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
