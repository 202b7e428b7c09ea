// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>

#include "ProfileText.h"

namespace {

// Tables for the two functions that work on a profile file's bytes: find gives a key's value, and
// withValue gives the whole file as it is after a write. Both take names as text and the file as
// code page 932 bytes, so characters whose second byte looks like a bracket, a backslash or a
// letter get rows of their own. Written results are compared byte for byte and also read back with
// find. Line breaks are covered closely, since a value must not be able to add lines to the file.
TEST(ProfileText, ReadsWithTheProfileFunctionsRules) {
    struct Row {
        const char* name;
        QByteArray file;
        QString section;
        QString key;
        // No value means that the key was not found; an empty one means a key with nothing after
        // its '=' or with no '=' at all.
        std::optional<QByteArray> value;
    } rows[] = {
        {"plain", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"names without regard to case", "[Sec]\r\nKey=v\r\n", "sEC", "kEY", "v"},
        {"spaces and tabs around names and values", "[ s ]\r\n \tk  =  v v \t\r\n", "s", "k",
         "v v"},
        {"requested names are trimmed too", "[s]\r\nk=v\r\n", " s ", " k ", "v"},
        {"double quotes", "[s]\r\nk=\"  v  \"\r\n", "s", "k", "  v  "},
        {"single quotes", "[s]\r\nk='v'\r\n", "s", "k", "v"},
        {"mismatched quotes stay", "[s]\r\nk=\"v'\r\n", "s", "k", "\"v'"},
        {"a lone quote stays", "[s]\r\nk=\"\r\n", "s", "k", "\""},
        {"comment line", "[s]\r\n;k=x\r\n  ; k=y\r\nk=v\r\n", "s", "k", "v"},
        {"first key wins", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
        {"first section wins", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "1"},
        {"a later duplicate section is not searched", "[s]\r\na=1\r\n[s]\r\nk=2\r\n", "s", "k",
         std::nullopt},
        {"keys above the first section belong to none", "k=0\r\n[s]\r\nk=1\r\n", "s", "k", "1"},
        {"key of another section", "[t]\r\nk=1\r\n", "s", "k", std::nullopt},
        {"missing section", "[t]\r\n", "s", "k", std::nullopt},
        {"missing key", "[s]\r\nj=1\r\n", "s", "k", std::nullopt},
        {"empty file", "", "s", "k", std::nullopt},
        {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
        {"a key without '='", "[s]\r\nk\r\n", "s", "k", ""},
        {"'=' in the value", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
        {"CR line ends", "[s]\rk=v\r", "s", "k", "v"},
        {"no line end at the end", "[s]\r\nk=v", "s", "k", "v"},
        {"text after the closing bracket", "[s] ; note\r\nk=v\r\n", "s", "k", "v"},
        {"a value ends at NUL", QByteArray("[s]\r\nk=ab\0cd\r\n", 14), "s", "k", "ab"},
        // ゾ is 0x83 0x5D: its second byte is ']'.
        {"bracket as second byte of a section name", "[\x83\x5d]\r\nk=v\r\n", "ゾ", "k", "v"},
        // ヂ is 0x83 0x61, ア 0x83 0x41: equal bytes but for the case of 'a'.
        {"case folding on characters, not bytes", "[\x83\x61]\r\nk=no\r\n[\x83\x41]\r\nk=yes\r\n",
         "ア", "k", "yes"},
        {"second byte backslash in a value", "[s]\r\nk=\x95\x5cn\r\n", "s", "k", "\x95\x5cn"},
        {"unrepresentable request name reads as '?'", "[s]\r\n?=v\r\n", "s", "😀", "v"},
    };
    // Quotes come off only as a matching pair, and the spaces inside them stay. The NUL row gives
    // its length, 14, because a QByteArray made from the bare literal would end at the NUL and
    // lose the bytes after it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProfileText::find(row.file, row.section, row.key), row.value);
    }
}

// A write changes one line and copies the rest as it is. When a key is replaced, everything up to
// its '=' stays, so " Key = old" becomes " Key =v", and the line keeps its own line end. A new key
// goes after the section's last line that is not blank, and new lines end in CR LF.
TEST(ProfileText, WritesKeepingEveryOtherByte) {
    struct Row {
        const char* name;
        QByteArray before;
        QString section;
        QString key;
        // A character outside code page 932 becomes one '?', even the emoji, which is two QChars
        // long. CR LF, CR and LF each become a backslash and an n, with CR LF counted as one
        // break.
        QString value;
        QByteArray after;
    } rows[] = {
        {"new file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        {"replace in place", "; top\r\n[s]\r\nk=old\r\nj=1\r\n", "s", "k", "v",
         "; top\r\n[s]\r\nk=v\r\nj=1\r\n"},
        {"replace keeps the key as written and its line end", "[S]\n Key = old\n[t]\n", "s", "key",
         "v", "[S]\n Key =v\n[t]\n"},
        {"replace a key without '='", "[s]\r\n k \r\n", "s", "k", "v", "[s]\r\n k=v\r\n"},
        {"replace on the last line without a line end", "[s]\r\nk=old", "s", "k", "v",
         "[s]\r\nk=v\r\n"},
        {"add after the section's last line", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v",
         "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
        {"add to a section that ends the file without a line end", "[s]\r\na=1", "s", "k", "v",
         "[s]\r\na=1\r\nk=v\r\n"},
        {"add to an empty section", "[s]\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
        {"add a section at the end", "[t]\r\nb=2", "s", "k", "v", "[t]\r\nb=2\r\n[s]\r\nk=v\r\n"},
        {"only the first duplicate section is changed", "[s]\r\na=1\r\n[s]\r\nk=2\r\n", "s", "k",
         "v", "[s]\r\na=1\r\nk=v\r\n[s]\r\nk=2\r\n"},
        {"bytes that are not code page 932 stay", "[s]\r\nx=\x80\xff\r\n", "s", "k", "v",
         "[s]\r\nx=\x80\xff\r\nk=v\r\n"},
        {"code page 932 value", "", "s", "k", "表示", "[s]\r\nk=\x95\x5c\x8e\xa6\r\n"},
        {"unrepresentable characters", "", "s", "k", "a😀¥", "[s]\r\nk=a??\r\n"},
        {"line breaks in the value", "", "s", "k", "x\r\n[evil]\nk=2\rz",
         "[s]\r\nk=x\\n[evil]\\nk=2\\nz\r\n"},
        {"line breaks in the names", "", "a\nb", "c\r\nd", "v", "[a\\nb]\r\nc\\nd=v\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray after =
            ProfileText::withValue(row.before, row.section, row.key, row.value);
        EXPECT_EQ(after, row.after);
        // Reading with the names as they were requested shows that find accepts the same spelling
        // that was written, line breaks included.
        EXPECT_EQ(ProfileText::find(after, row.section, row.key),
                  ProfileText::find(row.after, row.section, row.key));
    }
}

// Written as it stands, this value would open a section [other] holding version=9. With its line
// breaks turned into visible characters it stays on the one line of "path", so neither section has
// the key.
TEST(ProfileText, LineBreakInAValueCannotCreateAKey) {
    const QByteArray file =
        ProfileText::withValue("[setup]\r\n", "setup", "path", "C:\\x\r\n[other]\r\nversion=9");
    EXPECT_EQ(ProfileText::find(file, "setup", "version"), std::nullopt);
    EXPECT_EQ(ProfileText::find(file, "other", "version"), std::nullopt);
    // The same key written again replaces the one line, and reads back.
    const QByteArray again = ProfileText::withValue(file, "setup", "path", "D:\\");
    // If the first write had taken more than one line, the rest of it would still be here.
    EXPECT_EQ(again, QByteArray("[setup]\r\npath=D:\\\r\n"));
}

}  // namespace

// Editors write a byte-order mark in front of the first section: it hides
// nothing, and a write keeps it.
TEST(ProfileText, AByteOrderMarkIsPassedOver) {
    // The three bytes of the mark stand directly before the '[', so a reader that did not skip
    // them would not see the line as a section.
    const QByteArray file("\xEF\xBB\xBF[information]\r\nfolder=Game\r\n");
    EXPECT_EQ(ProfileText::find(file, "information", "folder"), QByteArray("Game"));
    EXPECT_EQ(ProfileText::withValue(file, "information", "folder", "Other"),
              QByteArray("\xEF\xBB\xBF[information]\r\nfolder=Other\r\n"));
    // A file that ends right after the mark is treated like an empty one.
    EXPECT_EQ(ProfileText::find("\xEF\xBB\xBF", "information", "folder"), std::nullopt);
}
