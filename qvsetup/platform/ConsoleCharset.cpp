// SPDX-License-Identifier: MIT
#include "ConsoleCharset.h"

#include <iconv.h>
#include <langinfo.h>

#include <QList>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// Works out which character set the terminal uses and converts text to and from it with iconv. The
// shared instance takes its name from localeCharset(). The constructor probes that name once and
// settles the two flags; encode and decode then open a descriptor of their own for each call,
// except for UTF-8, which skips iconv. The constant is glibc's name for ASCII, which nl_langinfo
// reports for the C locale and which serves here as the fallback.
const QByteArray kAscii = QByteArrayLiteral("ANSI_X3.4-1968");

// One conversion descriptor for the lifetime of a call.
class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from)
        : m_cd(iconv_open(to.constData(), from.constData())) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; false when a byte sequence cannot be
    // converted (out then holds what came before it).
    bool convert(const QByteArray& in, QByteArray& out) {
        // Returns the descriptor to its initial shift state, so that encode can go on using it
        // after a conversion that failed halfway.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Four output bytes per input byte, plus 16 so that even empty input leaves room for a
        // closing shift sequence: one kana of 3 bytes gets 28.
        out.resize(in.size() * 4 + 16);
        char* inPtr = const_cast<char*>(in.constData());
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        const size_t result = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // The second call has no input and flushes: a set with shift states, such as ISO-2022-JP,
        // writes its return to the initial state here.
        bool ok = result != static_cast<size_t>(-1) &&
                  iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        out.resize(out.size() - static_cast<qsizetype>(outLeft));
        // An irreversible conversion counts as a failure too: the character
        // is not in the set as such.
        return ok && result == 0;
    }

private:
    iconv_t m_cd;
};

QByteArray variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? QByteArray() : QByteArray(value);
}

QByteArray localeCharset() {
    QByteArray locale = variable("LC_ALL");
    if (locale.isEmpty()) {
        locale = variable("LC_CTYPE");
    }
    if (locale.isEmpty()) {
        locale = variable("LANG");
    }
    // The C library knows the codeset of an installed locale; the previous
    // setting is put back, so that the rest of the program is unaffected.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // A copy is needed because the next setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous == nullptr ? std::string("C") : std::string(previous);
    QByteArray name;
    if (!locale.isEmpty() && std::setlocale(LC_CTYPE, "") != nullptr) {
        name = nl_langinfo(CODESET);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    // ASCII is also what a locale without the named codeset reports, so a codeset in the name wins
    // over it. When ja_JP.eucJP is not installed, setlocale fails, name stays empty and eucJP is
    // taken from the variable.
    if (name.isEmpty() || (name == kAscii && !ConsoleCharset::codesetOf(locale).isEmpty())) {
        name = ConsoleCharset::codesetOf(locale);
    }
    return name.isEmpty() ? kAscii : name;
}

}  // namespace

const ConsoleCharset& ConsoleCharset::current() {
    // Built on the first call only; later changes to the environment do not reach it.
    static const ConsoleCharset charset(localeCharset());
    return charset;
}

QByteArray ConsoleCharset::codesetOf(const QByteArray& locale) {
    const qsizetype dot = locale.indexOf('.');
    if (dot < 0) {
        return QByteArray();
    }
    QByteArray codeset = locale.mid(dot + 1);
    const qsizetype at = codeset.indexOf('@');
    if (at >= 0) {
        codeset.truncate(at);
    }
    return codeset;
}

ConsoleCharset::ConsoleCharset(const QByteArray& name) : m_name(name) {
    const QByteArray lower = name.toLower();
    m_utf8 = lower == "utf-8" || lower == "utf8";
    if (m_utf8) {
        m_japanese = true;
        return;
    }
    Converter probe(m_name, QByteArrayLiteral("UTF-8"));
    if (!probe.valid()) {
        m_name = kAscii;
        return;
    }
    QByteArray out;
    // One character missing from the set makes convert fail, so the flag needs all of hiragana,
    // katakana and kanji.
    m_japanese = probe.convert(QStringLiteral("かなカナ漢字").toUtf8(), out);
}

QByteArray ConsoleCharset::encode(const QString& text) const {
    if (m_utf8) {
        return text.toUtf8();
    }
    Converter converter(m_name, QByteArrayLiteral("UTF-8"));
    QByteArray whole;
    if (!converter.valid()) {
        return text.toLatin1();
    }
    // The whole text goes first, in one pass; if that fails, the partial output in whole is
    // dropped and the text is converted anew below.
    if (converter.convert(text.toUtf8(), whole)) {
        return whole;
    }
    // One character at a time: what the set cannot hold becomes '?'.
    QByteArray out;
    // Going by code points rather than UTF-16 units gives one '?' for a character outside the BMP,
    // not two.
    for (const uint codePoint : text.toUcs4()) {
        const char32_t one[] = {static_cast<char32_t>(codePoint)};
        QByteArray converted;
        if (converter.convert(QString::fromUcs4(one, 1).toUtf8(), converted)) {
            out += converted;
        } else {
            out += '?';
        }
    }
    return out;
}

QString ConsoleCharset::decode(const QByteArray& bytes) const {
    if (m_utf8) {
        return QString::fromUtf8(bytes);
    }
    Converter converter(QByteArrayLiteral("UTF-8"), m_name);
    QByteArray out;
    // One bad sequence sends the whole input to the UTF-8 reading below, not just the bad part.
    if (converter.valid() && converter.convert(bytes, out)) {
        return QString::fromUtf8(out);
    }
    return QString::fromUtf8(bytes);
}
