// SPDX-License-Identifier: MIT
#include "InstallManifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "WindowsPath.h"

namespace {

const QByteArray kMagic = QByteArrayLiteral("qvsetup-manifest");
constexpr char kSeparator = '\t';

bool needsEscape(char16_t c) { return c < 0x20 || c == 0x7F || c == u'%'; }

std::optional<int64_t> number(const QString& field) {
    const QByteArray bytes = field.toLatin1();
    if (bytes.isEmpty() || bytes.front() == '+' || bytes.front() == '-') {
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
// at the place after the one before, which is right unless a key of the map
// lies between the two (the map then searches as usual).
void insertInOrder(QMap<QString, InstallManifest::Stamp>& map,
                   const std::vector<std::pair<QString, InstallManifest::Stamp>>& sorted) {
    // Unshared first: a shared map would be copied again for every hint.
    map.detach();
    auto at = map.end();
    for (const auto& [path, stamp] : sorted) {
        at = map.insert(at == map.end() ? at : std::next(at), path, stamp);
    }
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

void InstallManifest::addShortcut(const QString& path, const QStringList& exports) {
    m_shortcuts.insert(path, exports);
}

void InstallManifest::removeShortcut(const QString& path) { m_shortcuts.remove(path); }

bool InstallManifest::isEmpty() const {
    return m_installFolders.isEmpty() && m_folders.isEmpty() && m_files.isEmpty() &&
           m_planned.isEmpty() && m_shortcuts.isEmpty() && !m_incomplete;
}

QByteArray InstallManifest::text() const {
    // Written whole again and again while a tree is copied: the lines are
    // appended in place, without a list or a string of their own.
    constexpr qsizetype kLineGuess = 96;
    QString out;
    out.reserve((m_installFolders.size() + m_folders.size() + m_files.size() + m_planned.size() +
                 m_shortcuts.size() + 1) *
                kLineGuess);
    out += QString::fromLatin1(kMagic) + QLatin1Char(kSeparator) + QString::number(kFormatVersion) +
           QLatin1Char('\n');
    const auto line = [&](std::initializer_list<QStringView> fields) {
        bool first = true;
        for (const QStringView field : fields) {
            if (!first) {
                out += QLatin1Char(kSeparator);
            }
            out += field;
            first = false;
        }
        out += QLatin1Char('\n');
    };
    // A file line: its stamp's two numbers written straight into the text.
    const auto fileLine = [&](QLatin1StringView kind, const Stamp& stamp, const QString& path) {
        out += kind;
        for (const int64_t number : {stamp.size, stamp.modified}) {
            std::array<char, 21> digits{};  // "-9223372036854775808"
            const std::to_chars_result written =
                std::to_chars(digits.data(), digits.data() + digits.size(), number);
            out += QLatin1Char(kSeparator);
            out += QLatin1StringView(digits.data(), written.ptr - digits.data());
        }
        out += QLatin1Char(kSeparator);
        out += escape(path);
        out += QLatin1Char('\n');
    };
    for (const QString& folder : m_installFolders) {
        line({QStringLiteral("install"), escape(folder)});
    }
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        line({QStringLiteral("folder"), escape(it.key())});
    }
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        fileLine(QLatin1StringView("file"), *it, it.key());
    }
    for (auto it = m_planned.cbegin(); it != m_planned.cend(); ++it) {
        fileLine(QLatin1StringView("planned"), *it, it.key());
    }
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        line({QStringLiteral("shortcut"), escape(it.key())});
    }
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        for (const QString& exported : it.value()) {
            line({QStringLiteral("export"), escape(it.key()), escape(exported)});
        }
    }
    if (m_incomplete) {
        line({QStringLiteral("incomplete")});
    }
    return out.toUtf8();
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
            const std::optional<int64_t> size = number(fields[1]);
            const std::optional<int64_t> modified = number(fields[2]);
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
