// SPDX-License-Identifier: MIT
#include "InstallManifest.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "WindowsPath.h"

namespace {

const QByteArray kMagic = QByteArrayLiteral("qvsetup-manifest");
constexpr char kSeparator = '\t';

bool needsEscape(char16_t c) { return c < 0x20 || c == 0x7F || c == u'%'; }

// A decimal number as text() writes it; a minus sign only when negative
// is allowed (a modification time before 1970).
std::optional<int64_t> number(const QString& field, bool negative) {
    const QByteArray bytes = field.toLatin1();
    if (bytes.isEmpty() || bytes.front() == '+' || (bytes.front() == '-' && !negative)) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char* last = bytes.constData() + bytes.size();
    const auto [end, error] = std::from_chars(bytes.constData(), last, value);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QString InstallManifest::escape(const QString& path) {
    // Nearly every path has nothing to escape: it is kept as it is, shared.
    if (std::none_of(path.cbegin(), path.cend(),
                     [](QChar c) { return needsEscape(c.unicode()); })) {
        return path;
    }
    QString escaped;
    escaped.reserve(path.size());
    for (const QChar c : path) {
        if (needsEscape(c.unicode())) {
            escaped += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<QString> InstallManifest::unescape(const QString& field) {
    const auto hexDigit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        return -1;
    };
    QString path;
    path.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('%')) {
            path += field[i];
            continue;
        }
        if (i + 2 >= field.size() || hexDigit(field[i + 1]) < 0 || hexDigit(field[i + 2]) < 0) {
            return std::nullopt;
        }
        path += QChar(static_cast<char16_t>(hexDigit(field[i + 1]) * 16 + hexDigit(field[i + 2])));
        i += 2;
    }
    return path;
}

void InstallManifest::addInstallFolder(const QString& path) {
    if (!m_installFolders.contains(path)) {
        m_installFolders.append(path);
    }
}

bool InstallManifest::addFolder(const QString& path) {
    // One form for every folder: "C:\Game\" and "C:\Game" are one folder.
    const QString folder = WindowsPath::withoutTrailingSeparator(path);
    if (m_folders.contains(folder)) {
        return false;
    }
    m_folders.insert(folder, true);
    return true;
}

void InstallManifest::addFile(const QString& path, Stamp stamp) { m_files.insert(path, stamp); }

namespace {

// Inserts entries that come in the order of their keys, or mostly so: each
// goes in before the entry that follows the one placed before it, which is
// its place unless a key of the map lies between the two (the tree then
// searches as usual). The map's own tree takes them: QMap's insert at a
// position searches for it twice.
void insertInOrder(QMap<QString, InstallManifest::Stamp>& map,
                   const std::vector<std::pair<QString, InstallManifest::Stamp>>& sorted) {
    std::map<QString, InstallManifest::Stamp> tree = std::move(map).toStdMap();
    auto next = tree.end();
    for (const auto& [path, stamp] : sorted) {
        const auto at = tree.emplace_hint(next, path, stamp);
        at->second = stamp;  // a later entry of a path replaces an earlier one
        // The last entry's next is the end, known without a walk up the tree.
        next = at == std::prev(tree.end()) ? tree.end() : std::next(at);
    }
    map = QMap<QString, InstallManifest::Stamp>(std::move(tree));
}

}  // namespace

void InstallManifest::addFiles(const std::vector<std::pair<QString, Stamp>>& sorted) {
    insertInOrder(m_files, sorted);
}

void InstallManifest::addPlanned(const QString& path, Stamp stamp) {
    m_planned.insert(path, stamp);
}

void InstallManifest::addPlanned(const std::vector<std::pair<QString, Stamp>>& sorted) {
    insertInOrder(m_planned, sorted);
}

void InstallManifest::settlePlanned(const std::function<bool(const QString&, Stamp)>& written) {
    // The planned entries that become file lines move into them as they
    // are, node by node: no path is copied and nothing is made again.
    std::map<QString, Stamp> files = std::move(m_files).toStdMap();
    std::map<QString, Stamp> planned = std::move(m_planned).toStdMap();
    m_planned.clear();
    // Both walked in the order of their paths: listed is the first file
    // line not before the planned entry.
    auto listed = files.begin();
    for (auto it = planned.begin(); it != planned.end();) {
        const auto entry = it++;
        while (listed != files.end() && listed->first < entry->first) {
            ++listed;
        }
        const bool listedPath = listed != files.end() && listed->first == entry->first;
        if ((listedPath && listed->second == entry->second) ||
            !written(entry->first, entry->second)) {
            continue;
        }
        if (listedPath) {
            listed->second = entry->second;
        } else {
            files.insert(listed, planned.extract(entry));
        }
    }
    m_files = QMap<QString, Stamp>(std::move(files));
}

void InstallManifest::addShortcut(const QString& path, const QStringList& exports) {
    m_shortcuts.insert(path, exports);
}

void InstallManifest::removeShortcut(const QString& path) { m_shortcuts.remove(path); }

bool InstallManifest::isEmpty() const {
    return m_installFolders.isEmpty() && m_folders.isEmpty() && m_files.isEmpty() &&
           m_planned.isEmpty() && m_shortcuts.isEmpty() && !m_incomplete;
}

namespace {

// The most bytes a number takes: "-9223372036854775808".
constexpr qsizetype kNumberRoom = 20;

// Whether a character of a path is written as it stands, as one byte:
// printable ASCII (0x20 to 0x7E) but '%'. 1 when it is not.
unsigned notPlain(char16_t c) {
    return static_cast<unsigned>(static_cast<char16_t>(c - 0x20) >= 0x5F) |
           static_cast<unsigned>(c == u'%');
}

// The two places the text's lines go: BytesSink keeps the bytes, CountSink
// only counts them. Either takes bytes as they stand, a number in decimal
// (to_chars's form), and a path that is written as it stands (putPlain,
// false for any other and then nothing is put). The paths' loops run to
// their end without an early exit, so that the compiler can take several
// characters at once.
class BytesSink {
public:
    explicit BytesSink(qsizetype guess) {
        m_bytes.resize(std::max<qsizetype>(guess, 64));
        m_at = m_bytes.data();
        m_end = m_at + m_bytes.size();
    }
    void put(char byte) { *room(1) = byte; }
    void put(std::string_view bytes) {
        std::memcpy(room(static_cast<qsizetype>(bytes.size())), bytes.data(), bytes.size());
    }
    void putNumber(int64_t number) {
        char* const to = room(kNumberRoom);
        m_at = std::to_chars(to, to + kNumberRoom, number).ptr;
    }
    bool putPlain(QStringView path) {
        char* const to = room(path.size());
        const char16_t* const from = path.utf16();
        unsigned other = 0;
        for (qsizetype i = 0; i < path.size(); ++i) {
            to[i] = static_cast<char>(from[i]);
            other |= notPlain(from[i]);
        }
        if (other != 0) {
            m_at = to;
            return false;
        }
        return true;
    }
    QByteArray take() && {
        m_bytes.resize(m_at - m_bytes.constData());
        return std::move(m_bytes);
    }

private:
    // Where the next size bytes go; the array grows by doubling.
    char* room(qsizetype size) {
        if (m_end - m_at < size) {
            const qsizetype used = m_at - m_bytes.constData();
            m_bytes.resize(std::max(2 * m_bytes.size(), used + size));
            m_at = m_bytes.data() + used;
            m_end = m_bytes.data() + m_bytes.size();
        }
        char* const at = m_at;
        m_at += size;
        return at;
    }

    QByteArray m_bytes;  // its size is its room; the text ends at m_at
    char* m_at = nullptr;
    char* m_end = nullptr;
};

class CountSink {
public:
    void put(char) { ++m_size; }
    void put(std::string_view bytes) { m_size += static_cast<qsizetype>(bytes.size()); }
    // The digits that to_chars writes, and its minus sign.
    void putNumber(int64_t number) {
        uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : number;
        m_size += number < 0 ? 2 : 1;
        for (; rest >= 10; rest /= 10) {
            ++m_size;
        }
    }
    bool putPlain(QStringView path) {
        const char16_t* const from = path.utf16();
        unsigned other = 0;
        for (qsizetype i = 0; i < path.size(); ++i) {
            other |= notPlain(from[i]);
        }
        if (other != 0) {
            return false;
        }
        m_size += path.size();
        return true;
    }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size = 0;
};

// The fields and lines of the text, written to a sink.
template <typename Sink>
class LineWriter {
public:
    explicit LineWriter(Sink& sink) : m_sink(sink) {}

    void field(std::string_view word) { m_sink.put(word); }
    void field(int64_t number) { m_sink.putNumber(number); }
    // A path, escaped and in UTF-8: the common path of printable ASCII goes
    // straight in, the others by escape() and QString's encoder, which
    // writes '?' for a lone surrogate as it does for a whole text.
    void field(const QString& path) {
        if (m_sink.putPlain(path)) {
            return;
        }
        const QByteArray bytes = InstallManifest::escape(path).toUtf8();
        m_sink.put(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }

    // A line of the fields given, separated by TABs.
    template <typename First, typename... Rest>
    void line(const First& first, const Rest&... rest) {
        field(first);
        ((m_sink.put(kSeparator), field(rest)), ...);
        m_sink.put('\n');
    }

private:
    Sink& m_sink;
};

}  // namespace

template <typename Sink, typename Files>
void InstallManifest::write(Sink& sink, const Files& files) const {
    LineWriter<Sink> out(sink);
    out.line(std::string_view(kMagic.constData(), kMagic.size()), int64_t{kFormatVersion});
    for (const QString& folder : m_installFolders) {
        out.line(std::string_view("install"), folder);
    }
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        out.line(std::string_view("folder"), it.key());
    }
    files([&](const QString& path, const Stamp& stamp) {
        out.line(std::string_view("file"), stamp.size, stamp.modified, path);
    });
    for (auto it = m_planned.cbegin(); it != m_planned.cend(); ++it) {
        out.line(std::string_view("planned"), it->size, it->modified, it.key());
    }
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        out.line(std::string_view("shortcut"), it.key());
    }
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        for (const QString& exported : it.value()) {
            out.line(std::string_view("export"), it.key(), exported);
        }
    }
    if (m_incomplete) {
        out.line(std::string_view("incomplete"));
    }
}

QByteArray InstallManifest::text() const {
    // Written whole again and again while a tree is copied: the lines go
    // straight into the bytes of the file.
    constexpr qsizetype kLineGuess = 96;
    BytesSink sink((m_installFolders.size() + m_folders.size() + m_files.size() + m_planned.size() +
                    m_shortcuts.size() + 1) *
                   kLineGuess);
    write(sink, [this](const auto& line) {
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            line(it.key(), *it);
        }
    });
    return std::move(sink).take();
}

qsizetype InstallManifest::textSize(std::vector<std::pair<QString, Stamp>> files) const {
    // In the order of the paths, each path's entries in the order given: a
    // sorted run at the start stays as it is, the rest is sorted and merged
    // into it, both stably.
    const auto byPath = [](const std::pair<QString, Stamp>& a, const std::pair<QString, Stamp>& b) {
        return a.first < b.first;
    };
    const auto sortedEnd = std::is_sorted_until(files.begin(), files.end(), byPath);
    if (sortedEnd != files.end()) {
        std::stable_sort(sortedEnd, files.end(), byPath);
        std::inplace_merge(files.begin(), sortedEnd, files.end(), byPath);
    }
    CountSink sink;
    // The file lines as the two would be merged: a path's last entry given
    // replaces a listed file's line.
    write(sink, [&](const auto& line) {
        auto listed = m_files.cbegin();
        for (auto given = files.cbegin(); given != files.cend(); ++given) {
            const auto next = std::next(given);
            if (next != files.cend() && next->first == given->first) {
                continue;
            }
            for (; listed != m_files.cend() && listed.key() < given->first; ++listed) {
                line(listed.key(), *listed);
            }
            if (listed != m_files.cend() && listed.key() == given->first) {
                ++listed;
            }
            line(given->first, given->second);
        }
        for (; listed != m_files.cend(); ++listed) {
            line(listed.key(), *listed);
        }
    });
    return sink.size();
}

std::optional<InstallManifest> InstallManifest::parse(const QByteArray& text, int* badLine) {
    InstallManifest manifest;
    const QList<QByteArray> lines = text.split('\n');
    int lineNumber = 0;
    const auto bad = [&]() -> std::optional<InstallManifest> {
        if (badLine != nullptr) {
            *badLine = lineNumber;
        }
        return std::nullopt;
    };
    bool sawMagic = false;
    for (const QByteArray& raw : lines) {
        ++lineNumber;
        if (raw.isEmpty() || raw.startsWith('#')) {
            continue;
        }
        const QString decoded = QString::fromUtf8(raw);
        // Bytes that are no UTF-8 decode to U+FFFD and would name another
        // file: such a line is wrong, not a path.
        if (decoded.contains(QChar::ReplacementCharacter)) {
            return bad();
        }
        const QStringList fields = decoded.split(QLatin1Char(kSeparator));
        if (!sawMagic) {
            if (fields.size() != 2 || fields[0] != QLatin1String(kMagic) ||
                fields[1] != QString::number(kFormatVersion)) {
                return bad();
            }
            sawMagic = true;
            continue;
        }
        const QString& kind = fields[0];
        std::vector<QString> paths;
        const auto pathsFrom = [&](qsizetype first) {
            for (qsizetype i = first; i < fields.size(); ++i) {
                const std::optional<QString> path = unescape(fields[i]);
                if (!path || path->isEmpty()) {
                    return false;
                }
                paths.push_back(*path);
            }
            return true;
        };
        if (kind == QLatin1String("install") && fields.size() == 2 && pathsFrom(1)) {
            manifest.addInstallFolder(paths[0]);
        } else if (kind == QLatin1String("folder") && fields.size() == 2 && pathsFrom(1)) {
            manifest.addFolder(paths[0]);
        } else if ((kind == QLatin1String("file") || kind == QLatin1String("planned")) &&
                   fields.size() == 4 && pathsFrom(3)) {
            const std::optional<int64_t> size = number(fields[1], false);
            const std::optional<int64_t> modified = number(fields[2], true);
            if (!size || !modified) {
                return bad();
            }
            (kind == QLatin1String("file") ? manifest.m_files : manifest.m_planned)
                .insert(paths[0], Stamp{*size, *modified});
        } else if (kind == QLatin1String("shortcut") && fields.size() == 2 && pathsFrom(1)) {
            manifest.m_shortcuts.insert(paths[0], {});
        } else if (kind == QLatin1String("export") && fields.size() == 3 && pathsFrom(1) &&
                   manifest.m_shortcuts.contains(paths[0])) {
            // Written after the shortcut it belongs to.
            manifest.m_shortcuts[paths[0]].append(paths[1]);
        } else if (kind == QLatin1String("incomplete") && fields.size() == 1) {
            manifest.m_incomplete = true;
        } else {
            return bad();
        }
    }
    if (!sawMagic) {
        lineNumber = 1;
        return bad();
    }
    return manifest;
}
