// SPDX-License-Identifier: MIT
#include "ProfileText.h"

#include <QList>

#include "Cp932.h"

namespace {

struct Line {
    qsizetype begin;  // first byte of the content
    qsizetype end;    // one past the content, where the line end starts
    qsizetype next;   // one past the line end
};

enum class Kind { blank, comment, section, key };

struct Parsed {
    Kind kind;
    QString name;           // section or key name, decoded and trimmed
    qsizetype equals = -1;  // position of '=' in a key line, -1 when none
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QList<Line> splitLines(const QByteArray& bytes) {
    QList<Line> lines;
    const qsizetype size = bytes.size();
    // Editors put a UTF-8 byte-order mark in front of the first line; it is
    // no part of that line, and a write keeps it where it is.
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < size) {
        const qsizetype begin = pos;
        while (pos < size && bytes[pos] != '\r' && bytes[pos] != '\n') {
            ++pos;
        }
        const qsizetype end = pos;
        if (pos < size) {
            pos += (bytes[pos] == '\r' && pos + 1 < size && bytes[pos + 1] == '\n') ? 2 : 1;
        }
        lines.append(Line{begin, end, pos});
    }
    return lines;
}

// The byte range [begin, end) without the spaces and tabs at either end.
void trim(const QByteArray& bytes, qsizetype& begin, qsizetype& end) {
    while (begin < end && isBlank(bytes[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(bytes[end - 1])) {
        --end;
    }
}

Parsed parse(const QByteArray& bytes, const Line& line) {
    qsizetype begin = line.begin;
    qsizetype end = line.end;
    trim(bytes, begin, end);
    if (begin == end) {
        return {Kind::blank, QString()};
    }
    if (bytes[begin] == ';') {
        return {Kind::comment, QString()};
    }
    if (bytes[begin] == '[') {
        // ']' may be the second byte of a double-byte character: look for it
        // in the decoded text.
        QString text = Cp932::decode(bytes.mid(begin + 1, end - begin - 1));
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            text.truncate(close);
        }
        return {Kind::section, text.trimmed()};
    }
    const qsizetype equals = bytes.indexOf('=', begin);
    qsizetype keyEnd = (equals >= 0 && equals < end) ? equals : end;
    qsizetype keyBegin = begin;
    trim(bytes, keyBegin, keyEnd);
    return {Kind::key, Cp932::decode(bytes.mid(keyBegin, keyEnd - keyBegin)),
            (equals >= 0 && equals < end) ? equals : -1};
}

QByteArray valueOf(const QByteArray& bytes, const Line& line, const Parsed& parsed) {
    if (parsed.equals < 0) {
        return QByteArray();
    }
    qsizetype begin = parsed.equals + 1;
    qsizetype end = line.end;
    trim(bytes, begin, end);
    if (end - begin >= 2 && (bytes[begin] == '"' || bytes[begin] == '\'') &&
        bytes[end - 1] == bytes[begin]) {
        ++begin;
        --end;
    }
    QByteArray value = bytes.mid(begin, end - begin);
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0) {
        value.truncate(nul);
    }
    return value;
}

// A name as the file can hold it: trimmed and through code page 932, so that
// a character the code page lacks compares as the '?' it is written as.
QString comparable(const QString& name) {
    return Cp932::decode(Cp932::encode(ProfileText::escapeLineBreaks(name.trimmed())));
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Location {
    qsizetype sectionLine = -1;   // index of the first matching section's header
    qsizetype lastLine = -1;      // index of the last non-blank line of that section
    qsizetype keyLine = -1;       // index of the first matching key line in it
    Parsed key{Kind::blank, {}};  // that key line, parsed
};

Location locate(const QByteArray& bytes, const QList<Line>& lines, const QString& section,
                const QString& key) {
    const QString wantedSection = comparable(section);
    const QString wantedKey = comparable(key);
    Location found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parse(bytes, lines[i]);
        if (parsed.kind == Kind::section) {
            if (found.sectionLine >= 0) {
                break;  // the first matching section ends here
            }
            if (sameName(parsed.name, wantedSection)) {
                found.sectionLine = i;
                found.lastLine = i;
            }
            continue;
        }
        if (found.sectionLine < 0 || parsed.kind == Kind::blank) {
            continue;
        }
        found.lastLine = i;
        if (parsed.kind == Kind::key && sameName(parsed.name, wantedKey)) {
            found.keyLine = i;
            found.key = parsed;
            break;
        }
    }
    return found;
}

}  // namespace

QString ProfileText::escapeLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QByteArray> ProfileText::find(const QByteArray& file, const QString& section,
                                            const QString& key) {
    const QList<Line> lines = splitLines(file);
    const Location found = locate(file, lines, section, key);
    if (found.keyLine < 0) {
        return std::nullopt;
    }
    return valueOf(file, lines[found.keyLine], found.key);
}

QByteArray ProfileText::withValue(const QByteArray& file, const QString& section,
                                  const QString& key, const QString& value) {
    static const QByteArray kLineEnd("\r\n");
    const QByteArray sectionBytes = Cp932::encode(escapeLineBreaks(section.trimmed()));
    const QByteArray keyBytes = Cp932::encode(escapeLineBreaks(key.trimmed()));
    const QByteArray valueBytes = Cp932::encode(escapeLineBreaks(value));
    const QByteArray keyLine = keyBytes + '=' + valueBytes + kLineEnd;

    const QList<Line> lines = splitLines(file);
    const Location found = locate(file, lines, section, key);
    QByteArray out;
    out.reserve(file.size() + keyLine.size() + sectionBytes.size() + 4);

    if (found.keyLine >= 0) {
        const Line& line = lines[found.keyLine];
        out.append(file.constData(), line.begin);
        if (found.key.equals >= 0) {
            // The key as it was written, its '=' and the new value.
            out.append(file.constData() + line.begin, found.key.equals + 1 - line.begin);
        } else {
            qsizetype begin = line.begin;
            qsizetype end = line.end;
            trim(file, begin, end);
            out.append(file.constData() + line.begin, end - line.begin);
            out.append('=');
        }
        out.append(valueBytes);
        if (line.next > line.end) {
            out.append(file.constData() + line.end, file.size() - line.end);
        } else {
            out.append(kLineEnd);
        }
        return out;
    }

    if (found.sectionLine >= 0) {
        const Line& last = lines[found.lastLine];
        out.append(file.constData(), last.next);
        if (last.next == last.end) {
            out.append(kLineEnd);  // the section's last line ended the file
        }
        out.append(keyLine);
        out.append(file.constData() + last.next, file.size() - last.next);
        return out;
    }

    out.append(file);
    if (!file.isEmpty() && !file.endsWith('\n') && !file.endsWith('\r')) {
        out.append(kLineEnd);
    }
    out.append('[');
    out.append(sectionBytes);
    out.append(']');
    out.append(kLineEnd);
    out.append(keyLine);
    return out;
}
