// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Cp932.h"

namespace {

// These tables of rows pin down how Cp932 turns text into code page 932 bytes and back, and where
// it may cut such bytes. Text that has no code and bytes that have no character are tested in one
// direction each, because the question mark or U+FFFD put in their place does not lead back to the
// input.
const QChar kFffd(0xFFFD);

TEST(Cp932, EncodesAndDecodesBothWays) {
    struct Row {
        const char* name;
        QString text;
        QByteArray bytes;
    } rows[] = {
        {"ascii keeps backslash and tilde", QStringLiteral("a\\b~"), QByteArray("a\\b~")},
        {"second byte is a backslash", QStringLiteral("表ソ"), QByteArray("\x95\x5c\x83\x5c")},
        {"second byte is a bracket or letter", QStringLiteral("ゼゾア"),
         QByteArray("\x83\x5b\x83\x5d\x83\x41")},
        {"half-width katakana", QStringLiteral("ｱ"), QByteArray("\xb1")},
        {"kanji", QStringLiteral("日本語"), QByteArray("\x93\xfa\x96\x7b\x8c\xea")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Cp932::encode(row.text), row.bytes);
        EXPECT_EQ(Cp932::decode(row.bytes), row.text);
    }
}

// The emoji is two UTF-16 units, a surrogate pair, yet must give a single question mark.
TEST(Cp932, UnrepresentableCharactersBecomeQuestionMarks) {
    struct Row {
        const char* name;
        QString text;
        QByteArray bytes;
    } rows[] = {
        {"emoji", QStringLiteral("a😀b"), QByteArray("a?b")},
        {"yen sign is not taken for a backslash", QStringLiteral("C:¥x"), QByteArray("C:?x")},
        {"overline is not taken for a tilde", QStringLiteral("‾"), QByteArray("?")},
        {"NUL cannot end the text early", QString(QChar(0)) + QStringLiteral("x"),
         QByteArray("?x")},
        {"hangul", QStringLiteral("한"), QByteArray("?")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Cp932::encode(row.text), row.bytes);
    }
}

// How many bytes one U+FFFD stands for depends on the second byte: 0x81 before a line feed is
// replaced alone, since 0x0A cannot be a second byte, while 0x85 0x40 is a well-formed pair and is
// replaced as a whole.
TEST(Cp932, InvalidBytesBecomeReplacementCharacters) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"byte 0x80", QByteArray("a\x80z"), QStringLiteral("a") + kFffd + QStringLiteral("z")},
        {"byte 0xff", QByteArray("\xff"), QString(kFffd)},
        {"lead byte at the end", QByteArray("a\x81"), QStringLiteral("a") + kFffd},
        {"lead byte before a line feed keeps the line feed", QByteArray("\x81\n"),
         QString(kFffd) + QStringLiteral("\n")},
        {"unassigned pair is one character", QByteArray("\x85\x40z"),
         QString(kFffd) + QStringLiteral("z")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Cp932::decode(row.bytes), row.text);
    }
}

TEST(Cp932, CutNeverSplitsADoubleByteCharacter) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \x5c escape.
    const QByteArray bytes(
        "a\x95\x5c"
        "b");  // a表b
    struct Row {
        qsizetype max;
        qsizetype length;
    } rows[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
    // A limit of 2 falls between 0x95 and 0x5c, so the cut moves back to 1; a limit of 9 is past
    // the end and gives the whole length, 4.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.max);
        EXPECT_EQ(Cp932::cutLength(bytes, row.max), row.length);
    }
}

}  // namespace
