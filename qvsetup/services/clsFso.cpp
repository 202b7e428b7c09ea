// SPDX-License-Identifier: MIT
#include "clsFso.h"

#include <cmath>
#include <limits>

#include "EmptyFolder.h"
#include "HostError.h"
#include "HostFiles.h"
#include "HostPath.h"
#include "InstallLock.h"
#include "SharedRuntime.h"
#include "WholeFile.h"
#include "WindowsPath.h"
#include "clsPath.h"

namespace {

// Carries out the installer's file and folder operations on Windows paths by handing them to the
// host-side helpers, and adds the rules for replacing files, making missing folders and reporting
// what is not there. A file is copied in one of two ways. CopyFile looks, decides and copies in
// one call; for whole trees, an entry from ListTree and a HostFolder from MapFolder go to
// PlanCopyFile, whose plan RunCopyFile carries out. OpenSubFolder gives the HostFolder for the
// next level down and keeps its parent's record up to date. LockFolder leaves its lock in the
// object, replacing the one before.
constexpr double kBytesPerMegabyte = 1048576.0;

// The folder path with one backslash at its end, for joining listed names.
QString folderPrefix(const QString& strFolder) {
    // Either separator counts as the end, so "C:/" is kept as it is and "C:\" does not become
    // "C:\\". An empty folder gives "\".
    if (!strFolder.isEmpty() && WindowsPath::isSeparator(strFolder.back())) {
        return strFolder;
    }
    return strFolder + QLatin1Char('\\');
}

QStringList joined(const QString& strFolder, const QStringList& names) {
    const QString prefix = folderPrefix(strFolder);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths.append(prefix + name);
    }
    return paths;
}

}  // namespace

clsFso::clsFso() = default;
clsFso::~clsFso() = default;

bool clsFso::LockFolder(const QString& strFolder) {
    // The lock is tried on an object of its own and stored only once it is held, so a refused
    // folder leaves an earlier lock in m_lock untouched.
    auto lock = std::make_unique<InstallLock>();
    if (!lock->tryLock(strFolder)) {
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool clsFso::FileExists(const QString& strPath) const { return HostFiles::isFile(strPath); }

bool clsFso::FolderExists(const QString& strPath) const { return HostFiles::isFolder(strPath); }

QString clsFso::GetDriveName(const QString& strPath) const {
    return WindowsPath::driveName(strPath);
}

bool clsFso::DriveExists(const QString& strPath) const {
    return HostFiles::driveExists(GetDriveName(strPath));
}

QString clsFso::GetParentFolderName(const QString& strPath) const {
    return WindowsPath::parentFolderName(strPath);
}

// Makes the missing folders from the top down by calling itself for the parent: with only "C:\"
// there, "C:\a\b" first makes "C:\a", then "b". A folder that exists already counts as success.
// The result is never false; a missing drive is raised as HostError, and folders made before a
// failure stay.
bool clsFso::CreateFolder(const QString& strPath) const {
    if (FolderExists(strPath)) {
        return true;
    }
    const QString parent = GetParentFolderName(strPath);
    if (parent.isEmpty()) {
        // The climb reached the top without an existing folder: the drive
        // does not exist (or the path names none).
        throw HostError(HostOperation::CreateFolder, strPath, QString(),
                        HostFiles::driveMissing(strPath));
    }
    if (!FolderExists(parent)) {
        CreateFolder(parent);
    }
    HostFiles::createFolder(strPath);
    return true;
}

QString clsFso::GetExistFolderName(const QString& strPath) const {
    if (FolderExists(strPath)) {
        return strPath;
    }
    // Asked before the climb, so that a path on a missing drive is answered without trying every
    // level above it.
    if (!DriveExists(strPath)) {
        return QString();
    }
    QString path = strPath;
    // Ends because each parent is shorter, down to "". With only "C:\a" there, "C:\a\b\c" tries
    // "C:\a\b" and then returns "C:\a".
    while (true) {
        path = GetParentFolderName(path);
        if (path.isEmpty()) {
            return QString();  // an existing drive whose root is no folder
        }
        if (FolderExists(path)) {
            return path;
        }
    }
}

bool clsFso::CopyFile(const QString& strSrc, const QString& strDest, bool blnOverWrite) const {
    // The destination is mapped once: a name still missing is looked for in
    // its whole folder, which may hold thousands of the game's files.
    const std::optional<QString> destinationHost = HostFiles::fileHostPath(strDest);
    const bool destinationExists = destinationHost && HostFiles::isFileAt(*destinationHost);
    // Bit 1 is the read-only attribute, which would stand in the way of overwriting; the other
    // bits are kept, so 33 becomes 32.
    if (destinationExists && blnOverWrite) {
        SetFileAttributes(strDest, static_cast<int16_t>(GetFileAttributes(strDest) & ~1));
    }
    // False means that nothing was copied, either because the source is no file or because an
    // existing destination is to be kept.
    if (!FileExists(strSrc) || (destinationExists && !blnOverWrite)) {
        return false;
    }
    // The path found above is handed on to save a second lookup; without one, the shorter form has
    // to map strDest itself.
    if (destinationHost) {
        HostFiles::copyFile(strSrc, strDest, *destinationHost);
    } else {
        HostFiles::copyFile(strSrc, strDest);
    }
    return true;
}

bool clsFso::CopyFile(const HostTree::Entry& source, const QString& strDest,
                      bool blnOverWrite) const {
    const bool destinationExists = FileExists(strDest);
    if (destinationExists && blnOverWrite) {
        SetFileAttributes(strDest, static_cast<int16_t>(GetFileAttributes(strDest) & ~1));
    }
    // The source is checked by the host path from the listing, so its Windows path need not be
    // mapped again for every file.
    if (!HostFiles::isHostFile(source.hostPath) || (destinationExists && !blnOverWrite)) {
        return false;
    }
    HostFiles::copyFile(source.hostPath, source.path, strDest);
    return true;
}

bool clsFso::DeleteFile(const QString& strPath, bool blnOverWrite) const {
    HostFiles::deleteFile(strPath, blnOverWrite);
    return true;
}

// A folder gives -1 just as a missing path does. Since -1 has every bit set, compare with it
// before testing single attributes.
int16_t clsFso::GetFileAttributes(const QString& strPath) const {
    if (!FileExists(strPath)) {
        return -1;
    }
    return HostFiles::attributes(strPath);
}

// A path that is no file is passed over and still gives true, so the result does not tell whether
// anything was set.
bool clsFso::SetFileAttributes(const QString& strPath, int16_t intAttributes) const {
    if (FileExists(strPath)) {
        HostFiles::setAttributes(strPath, intAttributes);
    }
    return true;
}

// A missing drive gives 0, which a caller cannot tell from a full one; GetFreeSpaceEx then shows
// "0MB".
int32_t clsFso::GetFreeSpace(const QString& strPath) const {
    if (!DriveExists(strPath)) {
        return 0;
    }
    return roundedMegabytes(HostFiles::freeBytes(strPath));
}

// For example, 1,572,864 bytes are 1.5 MB and give 2, while 2,621,440 bytes are 2.5 MB and give 2
// as well.
int32_t clsFso::roundedMegabytes(uint64_t bytes) {
    // Round half to even, as a conversion to a whole number does in the
    // service's numbers; std::nearbyint rounds so in the default mode.
    const double megabytes = std::nearbyint(static_cast<double>(bytes) / kBytesPerMegabyte);
    // More than 2,147,483,647 MB (2 PB) free is reported as that many.
    if (megabytes >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    // The limit has to be tested before this cast: converting a double that does not fit int32_t
    // is undefined behaviour.
    return static_cast<int32_t>(megabytes);
}

QString clsFso::GetFreeSpaceEx(const QString& strPath) const {
    return QString::number(GetFreeSpace(strPath)) + QLatin1String("MB");
}

QString clsFso::AddPath(const QString& strFile, const QString& strFolder) {
    return clsPath::AddPath(strFile, strFolder);
}

QStringList clsFso::GetFolderFiles(const QString& strFolder) const {
    return joined(strFolder, HostFiles::listFolder(strFolder).files);
}

QStringList clsFso::GetFolderFiles(const QString& strFolder, const QString& strHolding) const {
    return joined(strFolder, HostFiles::listFolder(strFolder, strHolding).files);
}

QStringList clsFso::GetFolderSubFolders(const QString& strFolder) const {
    return joined(strFolder, HostFiles::listFolder(strFolder).folders);
}

void clsFso::ShareFolder(const QString& strSource, const QString& strLink) const {
    SharedRuntime::share(HostFiles::hostPathOf(HostOperation::CopyFile, strSource),
                         HostFiles::hostPathOf(HostOperation::CopyFile, strLink), strLink);
}

bool clsFso::IsSharedFolder(const QString& strLink) const {
    const std::optional<QString> host = HostPath::toHost(strLink);
    // A path that maps to no host path is simply not shared; it is not an error here.
    return host && SharedRuntime::isShared(*host);
}

bool clsFso::CanShareFolder(const QString& strLink) const {
    const std::optional<QString> host = HostPath::toHost(strLink);
    return host && SharedRuntime::canShare(*host);
}

void clsFso::ReleaseSharedFolder(const QString& strLink) const {
    // A link without a host path has nothing to release and is passed over silently.
    if (const std::optional<QString> host = HostPath::toHost(strLink)) {
        SharedRuntime::release(*host, strLink);
    }
}

QString clsFso::hostPathOf(HostOperation operation, const QString& strPath) const {
    return HostFiles::hostPathOf(operation, strPath);
}

std::optional<FileStamp> clsFso::GetFileStamp(const QString& strPath) const {
    return FileStamp::of(strPath);
}

std::optional<QByteArray> clsFso::ReadWholeFile(const QString& strPath) const {
    return WholeFile::read(strPath);
}

void clsFso::WriteWholeFile(const QString& strPath, const QByteArray& bytes) const {
    WholeFile::write(strPath, bytes);
}

bool clsFso::DeleteEmptyFolder(const QString& strPath) const {
    return EmptyFolder::remove(strPath);
}

std::vector<HostTree::Entry> clsFso::ListTree(const QString& strFolder,
                                              const std::function<void()>& betweenFolders) const {
    // A missing folder gives an empty list, and betweenFolders is then not called.
    if (!FolderExists(strFolder)) {
        return {};
    }
    return HostTree::list(strFolder, betweenFolders);
}

void clsFso::CheckMediumEntry(const QString& strMedium, const QString& strPath) const {
    HostTree::mediumEntry(strMedium, strPath);
}

void clsFso::MakeRunnable(const QString& strPath) const { HostFiles::makeRunnable(strPath); }

bool clsFso::SameFolder(const QString& strFolder1, const QString& strFolder2) const {
    return HostFiles::nesting(strFolder1, strFolder2) == HostFiles::Nesting::kSame;
}

// True only when one folder lies inside the other. Two paths to the same folder give false, so a
// caller that must rule out every overlap asks SameFolder too.
bool clsFso::FoldersNest(const QString& strFolder1, const QString& strFolder2) const {
    const HostFiles::Nesting nesting = HostFiles::nesting(strFolder1, strFolder2);
    return nesting == HostFiles::Nesting::kFirstInside ||
           nesting == HostFiles::Nesting::kSecondInside;
}

bool clsFso::HoldsHomeFolder(const QString& strFolder) const {
    return HostFiles::holdsHome(strFolder);
}

HostFolder clsFso::MapFolder(const QString& strFolder) const {
    return HostFolder(strFolder, HostOperation::GetFolder);
}

bool clsFso::FileExistsIn(HostFolder& folder, const QString& strName, QString* hostPath) const {
    const HostFolder::Entry entry = folder.find(strName);
    if (!entry.exists) {
        return false;
    }
    const QString host = folder.hostPathOf(entry.hostName);
    // Filled in for whatever entry has the name, so it can be set although the result is false, as
    // for a folder. Without an entry it is left as it was.
    if (hostPath != nullptr) {
        *hostPath = host;
    }
    return HostFiles::isFileAt(host);
}

// Decides about one file without changing any: clearing the read-only attribute is only noted in
// makeWritable. The plan holds both paths and what the listing saw of the source, so RunCopyFile
// needs neither the entry nor the HostFolder.
std::optional<HostFiles::Copy> clsFso::PlanCopyFile(const HostTree::Entry& source,
                                                    HostFolder& destination, const QString& strName,
                                                    bool blnOverWrite) const {
    const HostFolder::Entry entry = destination.find(strName);
    HostFiles::Copy copy;
    copy.sourceWindows = source.path;
    copy.sourceHost = source.hostPath;
    // The copy takes exactly the file the listing saw.
    copy.listed = HostFiles::Copy::Listed{source.device, source.inode,
                                          FileStamp{source.size, source.modified}};
    copy.destinationWindows = destination.windowsPathOf(strName);
    // hostName is used whether or not the entry exists; for a missing one it is the name the new
    // file gets.
    copy.destinationHost = destination.hostPathOf(entry.hostName);
    // True for an entry of any kind, a folder included, whereas destinationExists below asks for a
    // file.
    copy.destinationMayExist = entry.exists;
    // As CopyFile; the source is there (the listing has just found it), and
    // the copy passes over one that is gone since.
    const bool destinationExists = entry.exists && HostFiles::isFileAt(copy.destinationHost);
    // The attributes are read only when an existing file is to be overwritten; for a new file the
    // test stops before that.
    copy.makeWritable = destinationExists && blnOverWrite &&
                        (HostFiles::attributesAt(copy.destinationHost) & HostFiles::kReadOnly) != 0;
    // No plan means that the existing file stays and there is nothing to run.
    if (destinationExists && !blnOverWrite) {
        return std::nullopt;
    }
    return copy;
}

bool clsFso::RunCopyFile(const HostFiles::Copy& copy, FileStamp* stamp,
                         HostFiles::KeptFolders* folders) {
    // Has to come before the copy, which is to overwrite this file. The 0 clears all the
    // attributes, not just read-only.
    if (copy.makeWritable) {
        HostFiles::setAttributesAt(copy.destinationWindows, copy.destinationHost, 0);
    }
    return HostFiles::copyMapped(copy, stamp, folders);
}

HostFolder clsFso::OpenSubFolder(HostFolder& folder, const QString& strName, bool* created) const {
    const HostFolder::Entry entry = folder.find(strName);
    const QString host = folder.hostPathOf(entry.hostName);
    // An existing folder is opened under the name it has on the host, which may differ from
    // strName.
    if (entry.exists && HostFiles::isFolderAt(host)) {
        return folder.child(strName, entry.hostName);
    }
    // An entry that is no folder also comes this way, so the clash is met by createFolderAt and
    // not by the climb in CreateFolder.
    if (entry.exists || HostFiles::isFolderAt(folder.hostPath())) {
        HostFiles::createFolderAt(folder.windowsPathOf(strName), host);
    } else {
        // The folder itself is still to be made: CreateFolder makes every
        // missing folder on the way.
        CreateFolder(folder.windowsPathOf(strName));
    }
    // Noted only after the making, so that an exception leaves no folder on record that was never
    // made.
    folder.noteMade(entry.hostName);
    // Set to true here but never to false, so the caller has to start it at false.
    if (created != nullptr) {
        *created = true;
    }
    return folder.child(strName, entry.hostName, true);
}
