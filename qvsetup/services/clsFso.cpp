#include "clsFso.h"

#include <cmath>
#include <limits>

#include "EmptyFolder.h"
#include "HostError.h"
#include "HostFiles.h"
#include "InstallLock.h"
#include "WholeFile.h"
#include "WindowsPath.h"
#include "clsPath.h"

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

// The folder path with one backslash at its end, for joining listed names.
QString folderPrefix(const QString& strFolder) {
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

bool clsFso::CreateFolder(const QString& strPath) const {
    if (FolderExists(strPath)) {
        return true;
    }
    const QString parent = GetParentFolderName(strPath);
    if (parent.isEmpty()) {
        // The climb reached the top without an existing folder: the drive
        // does not exist (or the path names none).
        const QString drive = GetDriveName(strPath);
        throw HostError(QStringLiteral("CreateFolder"), strPath, QString(),
                        drive.isEmpty() ? QStringLiteral("パスにドライブ名がありません")
                                        : QStringLiteral("ドライブ %1 がありません").arg(drive));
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
    if (!DriveExists(strPath)) {
        return QString();
    }
    QString path = strPath;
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
    const bool destinationExists = FileExists(strDest);
    if (destinationExists && blnOverWrite) {
        SetFileAttributes(strDest, static_cast<int16_t>(GetFileAttributes(strDest) & ~1));
    }
    if (!FileExists(strSrc) || (destinationExists && !blnOverWrite)) {
        return false;
    }
    HostFiles::copyFile(strSrc, strDest);
    return true;
}

bool clsFso::CopyFile(const HostTree::Entry& source, const QString& strDest,
                      bool blnOverWrite) const {
    const bool destinationExists = FileExists(strDest);
    if (destinationExists && blnOverWrite) {
        SetFileAttributes(strDest, static_cast<int16_t>(GetFileAttributes(strDest) & ~1));
    }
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

int16_t clsFso::GetFileAttributes(const QString& strPath) const {
    if (!FileExists(strPath)) {
        return -1;
    }
    return HostFiles::attributes(strPath);
}

bool clsFso::SetFileAttributes(const QString& strPath, int16_t intAttributes) const {
    if (FileExists(strPath)) {
        HostFiles::setAttributes(strPath, intAttributes);
    }
    return true;
}

int32_t clsFso::GetFreeSpace(const QString& strPath) const {
    if (!DriveExists(strPath)) {
        return 0;
    }
    return roundedMegabytes(HostFiles::freeBytes(strPath));
}

int32_t clsFso::roundedMegabytes(uint64_t bytes) {
    // Round half to even, as a conversion to a whole number does in the
    // service's numbers; std::nearbyint rounds so in the default mode.
    const double megabytes = std::nearbyint(static_cast<double>(bytes) / kBytesPerMegabyte);
    // More than 2,147,483,647 MB (2 PB) free is reported as that many.
    if (megabytes >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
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

QStringList clsFso::GetFolderSubFolders(const QString& strFolder) const {
    return joined(strFolder, HostFiles::listFolder(strFolder).folders);
}

QString clsFso::hostPathOf(const QString& operation, const QString& strPath) const {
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
    if (!FolderExists(strFolder)) {
        return {};
    }
    return HostTree::list(strFolder, betweenFolders);
}

bool clsFso::SameFolder(const QString& strFolder1, const QString& strFolder2) const {
    return HostFiles::nesting(strFolder1, strFolder2) == HostFiles::Nesting::kSame;
}

bool clsFso::FoldersNest(const QString& strFolder1, const QString& strFolder2) const {
    const HostFiles::Nesting nesting = HostFiles::nesting(strFolder1, strFolder2);
    return nesting == HostFiles::Nesting::kFirstInside ||
           nesting == HostFiles::Nesting::kSecondInside;
}
