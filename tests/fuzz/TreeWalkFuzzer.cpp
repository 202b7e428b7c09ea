// SPDX-License-Identifier: MIT
// The installer's listing of a game tree (HostTree) fed generated trees: files
// and folders under arbitrary byte names (UTF-8, code page 932, neither, names
// that differ only in case) and symbolic links to arbitrary targets (their own
// folder, a parent, a sibling, outside the tree, nothing, each other). It
// checks that the listing ends, and that what it lists is what the copy may
// rely on:
// - every entry's path is the top's Windows path, then names that are not
//   empty, "." or "..", hold no separator or ':' and are not alike in case
//   within one folder;
// - a folder comes before what it holds, and what it holds lies inside it;
// - every entry's content lies inside the top folder on the host;
// - the listing runs its callback once per folder it reads, and one that
//   throws ends the listing with that exception.
//
// Then the tree changes under the listing (a file or folder swapped for a
// link out of the tree or for another file, a file cut short or grown) and
// every listed file is copied as the install copies it: a copy that is made
// holds exactly what the listing saw, never what lies outside the tree.
//
// Input: a sequence of operations, each a byte and a name piece (and for a
// link, a target piece): bits 0-1 of the byte make a file, enter a new
// folder, leave the folder or make a link; bit 2 makes a link's target
// absolute, below the top folder; bit 3 makes it one into the folder
// outside the tree that holds a secret. After the tree, pairs of bytes
// choose a listed entry and what happens to it before the copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FileStamp.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "HostError.h"
#include "HostFiles.h"
#include "HostTree.h"
#include "ScratchFolder.h"

namespace {

constexpr int kMaxEntries = 48;
constexpr int kMaxDepth = 8;
// Links inside the tree may multiply it (a folder of two links to the next
// folder, and so on): the listing is stopped by its callback after this many
// folders, as the user's Cancel stops it in the installer.
constexpr int kMaxFolders = 2000;

struct Stopped {};

// What lies beside the tree: files no copy may take.
const char kSecret[] = "SECRET outside the game tree";
std::string outsideFolder() { return qvfuzz::scratchFolder() + "/outside"; }

void makeOutside() {
    ::mkdir(outsideFolder().c_str(), 0755);
    for (const char* name : {"secret", "n", "a"}) {
        const std::string path = outsideFolder() + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            CHECK(::write(fd, kSecret, sizeof kSecret - 1) == sizeof kSecret - 1);
            ::close(fd);
        }
    }
}

// A host name from arbitrary bytes: no '/' or NUL, never empty, "." or "..".
std::string hostName(std::string bytes) {
    for (char& c : bytes) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (bytes.empty() || bytes == "." || bytes == "..") {
        bytes += 'n';
    }
    return bytes.substr(0, 64);
}

void build(const std::string& top, qvfuzz::FuzzInput& in) {
    std::vector<std::string> folders{top};
    for (int i = 0; i < kMaxEntries; ++i) {
        const uint8_t op = in.byte();
        const std::string name = hostName(in.piece());
        const std::string path = folders.back() + "/" + name;
        switch (op & 3) {
            case 0: {
                // A name already taken stays as it is.
                const int fd = ::open(path.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    CHECK(::write(fd, name.data(), name.size()) ==
                          static_cast<ssize_t>(name.size()));
                    ::close(fd);
                }
                break;
            }
            case 1:
                if (folders.size() < kMaxDepth && ::mkdir(path.c_str(), 0755) == 0) {
                    folders.push_back(path);
                }
                break;
            case 2:
                if (folders.size() > 1) {
                    folders.pop_back();
                }
                break;
            default: {
                std::string target = in.piece();
                target.erase(std::remove(target.begin(), target.end(), '\0'), target.end());
                if (op & 8) {
                    target = outsideFolder() + "/" + target;
                } else if (op & 4) {
                    target = top + "/" + target;
                }
                if (target.empty()) {
                    target = ".";
                }
                ::symlink(target.c_str(), path.c_str());
                break;
            }
        }
    }
}

QStringList namesOf(const QString& relative) { return relative.split(QLatin1Char('\\')); }

std::string contentOf(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// The tree changes under the listing, then every listed file is copied as
// the install copies it (from what the listing saw).
void changeAndCopy(const std::vector<HostTree::Entry>& entries, qvfuzz::FuzzInput& in) {
    std::vector<std::string> before;
    for (const HostTree::Entry& entry : entries) {
        before.push_back(entry.isFolder ? std::string() : contentOf(entry.hostPath.toStdString()));
    }
    for (int i = 0; i < 4 && !entries.empty(); ++i) {
        const HostTree::Entry& entry = entries[in.byte() % entries.size()];
        const std::string path = entry.hostPath.toStdString();
        switch (in.byte() % 4) {
            case 0:  // swapped for a link out of the tree
                std::filesystem::remove_all(path);
                ::symlink(entry.isFolder ? outsideFolder().c_str()
                                         : (outsideFolder() + "/secret").c_str(),
                          path.c_str());
                break;
            case 1:  // cut short
                if (!entry.isFolder) {
                    (void)::truncate(path.c_str(), entry.size / 2);
                }
                break;
            case 2:  // grown
                if (!entry.isFolder) {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    if (fd >= 0) {
                        CHECK(::write(fd, "more", 4) == 4);
                        ::close(fd);
                    }
                }
                break;
            default:  // replaced by another file of the same size
                if (!entry.isFolder) {
                    const std::string other = path + ".new";
                    const int fd =
                        ::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd >= 0) {
                        const std::string same(static_cast<size_t>(entry.size), 'x');
                        CHECK(::write(fd, same.data(), same.size()) ==
                              static_cast<ssize_t>(same.size()));
                        ::close(fd);
                        ::rename(other.c_str(), path.c_str());
                    }
                }
                break;
        }
    }
    const std::string destination = qvfuzz::scratchFolder() + "/copies";
    std::filesystem::remove_all(destination);
    ::mkdir(destination.c_str(), 0755);
    for (size_t i = 0; i < entries.size(); ++i) {
        const HostTree::Entry& entry = entries[i];
        if (entry.isFolder) {
            continue;
        }
        HostFiles::Copy copy;
        copy.sourceWindows = entry.path;
        copy.sourceHost = entry.hostPath;
        copy.destinationWindows = QStringLiteral("T:\\copies\\f%1").arg(i);
        copy.destinationHost = QString::fromStdString(destination) + QStringLiteral("/f%1").arg(i);
        copy.destinationMayExist = false;
        copy.listed = HostFiles::Copy::Listed{entry.device, entry.inode,
                                              FileStamp{entry.size, entry.modified}};
        bool made = false;
        try {
            made = HostFiles::copyMapped(copy);
        } catch (const HostError&) {
            // A changed entry stops the install: nothing is under its name.
            CHECK(!std::filesystem::exists(copy.destinationHost.toStdString()));
            continue;
        }
        if (made) {
            CHECK(contentOf(copy.destinationHost.toStdString()) == before[i]);
        }
    }
    std::filesystem::remove_all(destination);
}

void checkListing(const std::string& top, qvfuzz::FuzzInput& in) {
    const QString windowsTop = QStringLiteral("T:\\game\\");
    int folderReads = 0;
    std::vector<HostTree::Entry> entries;
    try {
        entries = HostTree::list(QByteArray::fromStdString(top), QStringLiteral("T:\\game"), [&] {
            if (++folderReads > kMaxFolders) {
                throw Stopped();
            }
        });
    } catch (const HostTree::Refusal& refusal) {
        CHECK(refusal.windowsPath().startsWith(windowsTop));
        return;
    } catch (const HostError&) {
        return;  // a name too long for the host, and the like
    } catch (const Stopped&) {
        CHECK(folderReads == kMaxFolders + 1);
        return;
    }

    const QByteArray realTop = QByteArray::fromStdString(std::filesystem::canonical(top).string());
    std::set<QString> folders{QString()};
    std::set<QString> foldedPaths;
    int folderEntries = 0;
    for (const HostTree::Entry& entry : entries) {
        CHECK(entry.path.startsWith(windowsTop));
        const QString relative = entry.path.mid(windowsTop.size());
        const QStringList names = namesOf(relative);
        for (const QString& name : names) {
            CHECK(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
            CHECK(!name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('/')));
        }
        const QString parent = relative.left(qMax(0, relative.lastIndexOf(QLatin1Char('\\'))));
        CHECK(folders.count(parent) == 1);
        CHECK(foldedPaths.insert(relative.toCaseFolded()).second);
        CHECK(entry.hostPath == realTop || entry.hostPath.startsWith(realTop + '/'));
        if (entry.isFolder) {
            folders.insert(relative);
            ++folderEntries;
        }
    }
    CHECK(folderReads == folderEntries + 1);
    changeAndCopy(entries, in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string top = qvfuzz::scratchFolder() + "/tree";
    std::filesystem::remove_all(top);
    ::mkdir(top.c_str(), 0755);
    qvfuzz::FuzzInput in(data, size);
    makeOutside();
    build(top, in);
    checkListing(top, in);
    std::filesystem::remove_all(top);
    return 0;
}
