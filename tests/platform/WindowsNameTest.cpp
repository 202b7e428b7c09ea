// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QStringList>

#include "WindowsName.h"
#include "WindowsPath.h"

namespace {

// The last name of a path is judged as the last of WindowsPath::names would
// be: after the drive or share, trailing separators left out, up to a NUL.
TEST(WindowsName, TheLastNameOfAPathIsJudgedAloneWhateverSurroundsIt) {
    const struct {
        QString path;
        bool refused;
    } rows[] = {
        {QStringLiteral("C:\\Game\\data.bin"), false},
        {QStringLiteral("C:\\Game\\data?.bin"), true},
        {QStringLiteral("C:\\Ga?me\\data.bin"), false},  // only the last name counts
        {QStringLiteral("C:\\Game\\CON.txt"), true},
        {QStringLiteral("C:\\Game\\con .log"), true},
        {QStringLiteral("C:\\Game\\nul.tar.gz"), true},  // what stands before the first dot
        {QStringLiteral("C:\\Game\\save.con"), false},
        {QStringLiteral("C:\\Game\\lpt\u00B2.a.b"), true},
        {QStringLiteral("C:\\Game\\COM1"), true},
        {QStringLiteral("C:\\Game\\COM10"), false},
        {QStringLiteral("C:\\Game\\CONSOLE"), false},
        {QStringLiteral("C:\\Game\\name."), true},
        {QStringLiteral("C:\\Game\\name "), true},
        {QStringLiteral("C:\\Game\\bad|name\\"), true},  // trailing separators left out
        {QStringLiteral("C:\\Game\\good//"), false},
        {QStringLiteral("C:/Game/AUX"), true},
        {QStringLiteral("C:"), false},  // no name at all
        {QStringLiteral("C:\\"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("C:NUL"), true},               // a name right after the drive
        {QStringLiteral("\\\\server\\share"), false},  // the share is no name
        {QStringLiteral("\\\\server\\share\\PRN"), true},
        {QStringLiteral("C:\\Game\\ok"), false},
        {QStringLiteral("C:\\Game\\ok") + QChar(u'\0') + QStringLiteral("?"),
         false},  // NUL ends it
        {QStringLiteral("C:\\Game\\tab\there"), true},
        {QStringLiteral("C:\\ゲーム\\曲.wav"), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(!WindowsName::refusalOfLastName(row.path).isEmpty(), row.refused)
            << row.path.toStdString();
        // The same judgement as the last of the path's names.
        const QString seen = row.path.left(row.path.indexOf(QChar(u'\0')));
        const QStringList names = WindowsPath::names(seen);
        EXPECT_EQ(WindowsName::refusalOfLastName(row.path),
                  names.isEmpty() ? QString() : WindowsName::refusal(names.last()))
            << row.path.toStdString();
    }
}

// Names of ASCII and other characters, capitals and signs among them.
QStringList someNames() {
    return {"a",
            "A",
            "ab",
            "AB",
            "aB",
            "_x",
            "Zz",
            "[",
            "file9.dat",
            "FILE10.DAT",
            "file10.dat",
            "Äpfel",
            "äpfel",
            "apfel",
            "ß.txt",
            "ss.txt",
            "SS.TXT",
            "é",
            "E",
            "データ.bin",
            "でーた",
            "\U0001F600",
            "\U0001F601",
            "",
            "a b",
            "a.b",
            "a~",
            "a\u00A0",
            "ＦＵＬＬ",
            "ΣΑΣ.dat",
            "İstanbul",
            "Music@Z",
            "tail Ä",
            "file0001.dat",
            "FILE0001.dat",
            "file00010",
            "filE0000",
            "abcdefgh",
            "abcdefghi",
            "abcdefg",
            "abcdefgÄ",
            "abcdefG\u0001",
            "abcdefg\u0001",
            "kelvin.dat",
            "\u212Aelvin.dat",
            "KELVIN.DAT"};
}

// The listing order, checked pair by pair against its definition: without
// regard to case as Qt compares, then by the exact name; and the sort keys
// against that order.
TEST(WindowsName, NamesSortWithoutRegardToCaseThenExactly) {
    const QStringList names = someNames();
    for (const QString& a : names) {
        for (const QString& b : names) {
            SCOPED_TRACE((a + " / " + b).toStdString());
            const int folded = a.compare(b, Qt::CaseInsensitive);
            EXPECT_EQ(WindowsName::lessByName(a, b), folded != 0 ? folded < 0 : a < b);
            // Keys that differ order the names as lessByName does.
            const uint64_t keyA = WindowsName::orderKey(a);
            const uint64_t keyB = WindowsName::orderKey(b);
            if (keyA != 0 && keyB != 0 && keyA != keyB) {
                EXPECT_EQ(keyA < keyB, WindowsName::lessByName(a, b));
            }
        }
    }
}

TEST(WindowsName, NamesFoldAndMatchAsQtFoldsThem) {
    const QStringList names = someNames();
    for (const QString& name : names) {
        EXPECT_EQ(WindowsName::folded(name), name.toCaseFolded()) << name.toStdString();
        for (const QString& other : names) {
            EXPECT_EQ(WindowsName::sameName(name, other),
                      name.compare(other, Qt::CaseInsensitive) == 0)
                << (name + " / " + other).toStdString();
        }
    }
}

}  // namespace
