// SPDX-License-Identifier: MIT
#include "ShellLink.h"

#include "Cp932.h"

namespace {

// Little-endian fields, as every number of the format is stored.
void putLe16(QByteArray& out, uint16_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void putLe32(QByteArray& out, uint32_t value) {
    putLe16(out, static_cast<uint16_t>(value & 0xFFFF));
    putLe16(out, static_cast<uint16_t>(value >> 16));
}

void putLe64(QByteArray& out, uint64_t value) {
    putLe32(out, static_cast<uint32_t>(value & 0xFFFFFFFFu));
    putLe32(out, static_cast<uint32_t>(value >> 32));
}

QByteArray utf16le(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        putLe16(out, c.unicode());
    }
    return out;
}

// ShellLinkHeader: HeaderSize is always 0x4C (76 bytes).
constexpr uint32_t kHeaderSize = 0x4C;
// LinkCLSID 00021401-0000-0000-C000-000000000046, in its stored byte order.
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// LinkFlags.
constexpr uint32_t kHasLinkInfo = 0x00000002;
constexpr uint32_t kHasWorkingDir = 0x00000010;
constexpr uint32_t kHasIconLocation = 0x00000040;
constexpr uint32_t kIsUnicode = 0x00000080;
constexpr uint32_t kShowNormal = 1;  // SW_SHOWNORMAL

// LinkInfo: a header of 0x24 bytes holds the two Unicode offsets as well.
constexpr uint32_t kLinkInfoHeaderSize = 0x24;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x00000001;
// VolumeID: 16 bytes of fields, then the volume label.
constexpr uint32_t kVolumeIdFieldsSize = 0x10;
constexpr uint32_t kDriveFixed = 3;  // DRIVE_FIXED

// 11,644,473,600 seconds lie between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;

// StringData: a count of UTF-16 units, then the units, without a NUL.
void putString(QByteArray& out, const QString& text) {
    putLe16(out, static_cast<uint16_t>(text.size()));
    out.append(utf16le(text));
}

}  // namespace

int64_t ShellLink::fileTime(int64_t unixSeconds, int64_t nanoseconds) {
    return (unixSeconds + kEpochDifference) * 10000000 + nanoseconds / 100;
}

QByteArray ShellLink::build(const Target& target, const QString& workingFolder,
                            const QString& iconPath, int32_t iconIndex) {
    QByteArray out;
    putLe32(out, kHeaderSize);
    out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
    putLe32(out, kHasLinkInfo | (workingFolder.isEmpty() ? 0 : kHasWorkingDir) | kHasIconLocation |
                     kIsUnicode);
    putLe32(out, target.attributes);
    putLe64(out, static_cast<uint64_t>(target.creationTime));
    putLe64(out, static_cast<uint64_t>(target.accessTime));
    putLe64(out, static_cast<uint64_t>(target.writeTime));
    putLe32(out, target.size);
    putLe32(out, static_cast<uint32_t>(iconIndex));
    putLe32(out, kShowNormal);
    putLe16(out, 0);  // HotKey: none
    putLe16(out, 0);  // Reserved1
    putLe32(out, 0);  // Reserved2
    putLe32(out, 0);  // Reserved3

    // VolumeID with an empty label right after its fields.
    QByteArray volumeId;
    const uint32_t volumeIdSize = kVolumeIdFieldsSize + 1;
    putLe32(volumeId, volumeIdSize);
    putLe32(volumeId, kDriveFixed);
    putLe32(volumeId, 0);  // DriveSerialNumber: not known on this host
    putLe32(volumeId, kVolumeIdFieldsSize);
    volumeId.append('\0');

    const QByteArray ansiPath = Cp932::encode(target.path) + '\0';
    const QByteArray ansiSuffix(1, '\0');
    const QByteArray unicodePath = utf16le(target.path) + QByteArray(2, '\0');
    const QByteArray unicodeSuffix(2, '\0');

    const uint32_t volumeIdOffset = kLinkInfoHeaderSize;
    const uint32_t localBasePathOffset = volumeIdOffset + volumeIdSize;
    const uint32_t commonPathSuffixOffset = localBasePathOffset + ansiPath.size();
    const uint32_t localBasePathOffsetUnicode = commonPathSuffixOffset + ansiSuffix.size();
    const uint32_t commonPathSuffixOffsetUnicode = localBasePathOffsetUnicode + unicodePath.size();
    const uint32_t linkInfoSize = commonPathSuffixOffsetUnicode + unicodeSuffix.size();

    putLe32(out, linkInfoSize);
    putLe32(out, kLinkInfoHeaderSize);
    putLe32(out, kVolumeIdAndLocalBasePath);
    putLe32(out, volumeIdOffset);
    putLe32(out, localBasePathOffset);
    putLe32(out, 0);  // CommonNetworkRelativeLinkOffset: a local target
    putLe32(out, commonPathSuffixOffset);
    putLe32(out, localBasePathOffsetUnicode);
    putLe32(out, commonPathSuffixOffsetUnicode);
    out.append(volumeId);
    out.append(ansiPath);
    out.append(ansiSuffix);
    out.append(unicodePath);
    out.append(unicodeSuffix);

    // StringData in the format's order: WORKING_DIR before ICON_LOCATION.
    if (!workingFolder.isEmpty()) {
        putString(out, workingFolder);
    }
    putString(out, iconPath);

    putLe32(out, 0);  // TerminalBlock: no extra data
    return out;
}
