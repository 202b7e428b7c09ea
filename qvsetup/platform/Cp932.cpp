// SPDX-License-Identifier: MIT
#include "Cp932.h"

#include <iconv.h>

#include <QList>
#include <cerrno>
#include <stdexcept>

namespace {

// Converts between Unicode and code page 932 one character at a time, so that a failure costs one
// replacement and not the rest of the text. ASCII bypasses iconv in both directions. Everything
// else goes through a descriptor per thread and direction, which is reset each time it is fetched,
// so no state carries over from a failed character. Decoding and cutting both step through the
// bytes with isLeadByte.
constexpr char16_t kReplacement = 0xFFFD;

// One iconv conversion descriptor, opened on first use and kept for the
// thread's lifetime.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        // A constructor that throws leaves the thread_local object uninitialised, so the next call
        // tries to open it again, and the destructor only ever sees a valid descriptor.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

iconv_t toCp932() {
    // With the byte order named, iconv expects no byte order mark; encode lays out its four bytes
    // in this order.
    thread_local Converter converter("CP932", "UTF-32LE");
    return converter.get();
}

iconv_t fromCp932() {
    // Naming the byte order keeps iconv from writing a byte order mark, which decode would take
    // for a character.
    thread_local Converter converter("UTF-16LE", "CP932");
    return converter.get();
}

bool isTrailByte(unsigned char byte) {
    // The range includes 0x5C, so a backslash byte can be the second half of a character; 0x7F is
    // left out.
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

bool Cp932::isLeadByte(unsigned char byte) {
    // The gap from 0xA0 to 0xDF holds the half-width katakana, which take a single byte.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

QByteArray Cp932::encode(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    const QList<uint> codePoints = text.toUcs4();
    for (uint codePoint : codePoints) {
        if (codePoint == 0) {
            out.append('?');
            continue;
        }
        if (codePoint < 0x80) {
            out.append(static_cast<char>(codePoint));
            continue;
        }
        // UTF-32LE input of one character; iconv writes at most two bytes.
        char in[4] = {static_cast<char>(codePoint & 0xFF),
                      static_cast<char>((codePoint >> 8) & 0xFF),
                      static_cast<char>((codePoint >> 16) & 0xFF),
                      static_cast<char>((codePoint >> 24) & 0xFF)};
        char converted[8];
        char* inPtr = in;
        size_t inLeft = sizeof in;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        const size_t result = iconv(toCp932(), &inPtr, &inLeft, &outPtr, &outLeft);
        const qsizetype length = outPtr - converted;
        // A single byte is accepted only from 0x80 up: half-width katakana U+FF71 becomes 0xB1 and
        // is kept.
        if (result == static_cast<size_t>(-1) || length == 0 ||
            (length == 1 && static_cast<unsigned char>(converted[0]) < 0x80)) {
            out.append('?');
        } else {
            out.append(converted, length);
        }
    }
    return out;
}

QString Cp932::decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        // ASCII runs are the common case and map to themselves.
        if (data[pos] < 0x80) {
            out.append(QChar(static_cast<char16_t>(data[pos])));
            ++pos;
            continue;
        }
        // A lead byte at the very end is passed on alone; iconv rejects it as incomplete and it
        // becomes U+FFFD.
        const qsizetype length = (isLeadByte(data[pos]) && pos + 1 < size) ? 2 : 1;
        char* inPtr = const_cast<char*>(bytes.constData()) + pos;
        size_t inLeft = static_cast<size_t>(length);
        char16_t converted[4];
        char* outPtr = reinterpret_cast<char*>(converted);
        size_t outLeft = sizeof converted;
        const size_t result = iconv(fromCp932(), &inPtr, &inLeft, &outPtr, &outLeft);
        const qsizetype units = (outPtr - reinterpret_cast<char*>(converted)) / 2;
        if (result == static_cast<size_t>(-1) || inLeft != 0 || units == 0) {
            // For example, 0x81 0x0A gives U+FFFD and then a line feed, since 0x0A cannot be a
            // second byte.
            out.append(QChar(kReplacement));
            // A lead byte whose second byte is not a possible second byte
            // is invalid alone; the next byte starts a character of its own.
            pos += (length == 2 && isTrailByte(data[pos + 1])) ? 2 : 1;
            continue;
        }
        for (qsizetype i = 0; i < units; ++i) {
            out.append(QChar(converted[i]));
        }
        pos += length;
    }
    return out;
}

qsizetype Cp932::cutLength(const QByteArray& bytes, qsizetype maxBytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        // The walk has to start at the front, because a byte taken alone may be a lead or a trail
        // byte. For 0x82 0xA0 0x41, a limit of 1 gives 0, and a limit of 2 gives 2.
        const qsizetype length = (isLeadByte(data[pos]) && pos + 1 < size) ? 2 : 1;
        if (pos + length > maxBytes) {
            break;
        }
        pos += length;
    }
    return pos;
}
