// SPDX-License-Identifier: MIT
// The profile-file reader and writer fed arbitrary file bytes (code page 932
// or not) and arbitrary section, key and value texts. In memory and through
// a real file in a prefix of the fuzzer's own, it checks that:
// - a value written reads back as written (less what the file format cannot
//   hold: the spaces around it, quotes around the whole of it, characters
//   that code page 932 lacks, line breaks, which are written as "\n");
// - every other key reads as before, and writing the same value again
//   changes no byte;
// - the file on disk is exactly the text written, with no temporary file
//   left beside it;
// - a value cut to a byte limit is a leading part of the whole value.
//
// Input: flags, then the section, key, value, a second section and a second
// key, each with a length byte in front, then the file's bytes.
//   bit 0  names are UTF-8 (else code page 932 bytes)
//   bit 1  the value is code page 932 bytes (else UTF-8)

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Cp932.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzPrefix.h"
#include "HostError.h"
#include "ProfileFile.h"
#include "ProfileText.h"
#include "ScratchFolder.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes that a read of a freshly written value gives.
QByteArray readBack(const QString& value) {
    QByteArray bytes = Cp932::encode(ProfileText::escapeLineBreaks(value));
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(bytes[end - 1])) {
        --end;
    }
    if (end - begin >= 2 && (bytes[begin] == '"' || bytes[begin] == '\'') &&
        bytes[end - 1] == bytes[begin]) {
        ++begin;
        --end;
    }
    return bytes.mid(begin, end - begin);
}

// A name as the file holds it, for telling whether two names are the same.
QString asStored(const QString& name) {
    return Cp932::decode(Cp932::encode(ProfileText::escapeLineBreaks(name.trimmed())));
}

bool sameName(const QString& a, const QString& b) {
    return asStored(a).compare(asStored(b), Qt::CaseInsensitive) == 0;
}

// Names that a profile file can hold at all: a section name ends at the first
// ']', a key name at the first '=', and a key line that starts with '[' or ';'
// is a section or a comment. The Windows functions write such names as they
// are, and so does the writer; they cannot be read back.
bool holdable(const QString& section, const QString& key) {
    const QString storedKey = asStored(key);
    return !asStored(section).contains(QLatin1Char(']')) && !storedKey.contains(QLatin1Char('=')) &&
           !storedKey.startsWith(QLatin1Char('[')) && !storedKey.startsWith(QLatin1Char(';'));
}

QString text(const std::string& bytes, bool utf8) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    return utf8 ? QString::fromUtf8(raw) : Cp932::decode(raw);
}

struct Paths {
    QString windows;
    std::string host;
    std::string folder;
};

const Paths& paths() {
    static const Paths kPaths = [] {
        const QString driveC = qvfuzz::makeFuzzPrefix();
        const std::string folder = driveC.toStdString() + "/fuzz";
        ::mkdir(folder.c_str(), 0755);
        return Paths{QStringLiteral("C:\\fuzz\\p.ini"), folder + "/p.ini", folder};
    }();
    return kPaths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const bool utf8Names = (flags & 1) != 0;
    const QString section = text(input.piece(), utf8Names);
    const QString key = text(input.piece(), utf8Names);
    const QString value = text(input.piece(), (flags & 2) == 0);
    const QString otherSection = text(input.piece(), utf8Names);
    const QString otherKey = text(input.piece(), utf8Names);
    const QByteArray file = QByteArray::fromStdString(input.rest());

    // In memory.
    const QByteArray written = ProfileText::withValue(file, section, key, value);
    const std::optional<QByteArray> found = ProfileText::find(written, section, key);
    if (!holdable(section, key)) {
        // Still no crash, through the file as well.
        qvfuzz::writeWholeFile(paths().host, file.constData(), static_cast<size_t>(file.size()));
        ProfileFile::writeString(paths().windows, section, key, value);
        ProfileFile::readString(paths().windows, section, key, 4095);
        return 0;
    }
    CHECK(found.has_value());
    CHECK(*found == readBack(value));
    CHECK(ProfileText::withValue(written, section, key, value) == written);
    const std::pair<QString, QString> probes[] = {
        {section, otherKey}, {otherSection, key}, {otherSection, otherKey}};
    for (const auto& [probeSection, probeKey] : probes) {
        if (sameName(probeSection, section) && sameName(probeKey, key)) {
            continue;
        }
        CHECK(ProfileText::find(file, probeSection, probeKey) ==
              ProfileText::find(written, probeSection, probeKey));
    }

    // Through the file.
    const Paths& p = paths();
    qvfuzz::writeWholeFile(p.host, file.constData(), static_cast<size_t>(file.size()));
    try {
        const QString before = ProfileFile::readString(p.windows, otherSection, otherKey, 1 << 20);
        const std::optional<QByteArray> beforeBytes =
            ProfileText::find(file, otherSection, otherKey);
        CHECK(before == Cp932::decode(beforeBytes.value_or(QByteArray())));

        ProfileFile::writeString(p.windows, section, key, value);
        std::string onDisk;
        CHECK(qvfuzz::readWholeFile(p.host, onDisk));
        CHECK(QByteArray::fromStdString(onDisk) == written);
        CHECK(qvfuzz::namesIn(p.folder) == "p.ini\n");

        const QString whole = ProfileFile::readString(p.windows, section, key, 1 << 20);
        CHECK(whole == Cp932::decode(*found));
        const qsizetype limit = static_cast<qsizetype>(flags >> 2);
        const QString cut = ProfileFile::readString(p.windows, section, key, limit);
        CHECK(Cp932::encode(cut).size() <= limit);
        CHECK(whole.startsWith(cut));
    } catch (const HostError& error) {
        std::fprintf(stderr, "unexpected host error: %s\n", error.what());
        std::abort();
    }
    return 0;
}
