// SPDX-License-Identifier: MIT
#include "HostOperation.h"

#include <QCoreApplication>
#include <iterator>

namespace {

// Holds the fixed table that gives each host operation a name for logs and a sentence for the
// user. The enumeration's value is used directly as the row number, so a lookup is a plain array
// access without a search. That works only while rows and enumerators stay in step, which the
// compile-time checks below the table enforce. Both public functions go through entryOf and differ
// in that only the sentence is translated.
struct Entry {
    HostOperation operation;
    const char* name;
    // The untranslated source text, which is also the key for its translation. The context it is
    // marked with in the table must equal the one passed to translate, or no translation is found.
    const char* sentence;
};

// In the order of the enumeration, one row each.
constexpr Entry kEntries[] = {
    {HostOperation::CopyFile, "CopyFile",
     QT_TRANSLATE_NOOP("HostOperation", "ファイルをコピーできませんでした。")},
    {HostOperation::CreateFolder, "CreateFolder",
     QT_TRANSLATE_NOOP("HostOperation", "フォルダを作成できませんでした。")},
    {HostOperation::CreatePrefix, "CreatePrefix",
     QT_TRANSLATE_NOOP("HostOperation", "Wine の環境を作成できませんでした。")},
    {HostOperation::CreateShortcut, "CreateShortcut",
     QT_TRANSLATE_NOOP("HostOperation", "ショートカットを作成できませんでした。")},
    {HostOperation::DeleteFile, "DeleteFile",
     QT_TRANSLATE_NOOP("HostOperation", "ファイルを削除できませんでした。")},
    {HostOperation::DeleteFolder, "DeleteFolder",
     QT_TRANSLATE_NOOP("HostOperation", "フォルダを削除できませんでした。")},
    {HostOperation::DeleteShortcut, "DeleteShortcut",
     QT_TRANSLATE_NOOP("HostOperation", "ショートカットを削除できませんでした。")},
    {HostOperation::GetFolder, "GetFolder",
     QT_TRANSLATE_NOOP("HostOperation", "フォルダの内容を読み取れませんでした。")},
    {HostOperation::GetFolderPath, "GetFolderPath",
     QT_TRANSLATE_NOOP("HostOperation", "特殊フォルダを調べられませんでした。")},
    {HostOperation::GetFreeSpace, "GetFreeSpace",
     QT_TRANSLATE_NOOP("HostOperation", "ドライブの空き容量を調べられませんでした。")},
    {HostOperation::GetFullPathName, "GetFullPathName",
     QT_TRANSLATE_NOOP("HostOperation", "フォルダの場所を調べられませんでした。")},
    {HostOperation::GetModuleFileName, "GetModuleFileName",
     QT_TRANSLATE_NOOP("HostOperation", "インストーラのフォルダを調べられませんでした。")},
    {HostOperation::GetProcAddress, "GetProcAddress",
     QT_TRANSLATE_NOOP("HostOperation", "音楽変換ライブラリに関数 OggToWavQv がありません。")},
    {HostOperation::LoadLibrary, "LoadLibrary",
     QT_TRANSLATE_NOOP("HostOperation", "音楽変換ライブラリを読み込めませんでした。")},
    {HostOperation::LockInstall, "LockInstall",
     QT_TRANSLATE_NOOP("HostOperation", "インストールの重複を防ぐロックを取得できませんでした。")},
    {HostOperation::OggToWavQv, "OggToWavQv",
     QT_TRANSLATE_NOOP("HostOperation", "音楽ファイルを変換できませんでした。")},
    {HostOperation::OpenLog, "OpenLog",
     QT_TRANSLATE_NOOP("HostOperation", "記録ファイルを開けませんでした。")},
    {HostOperation::ReadFile, "ReadFile",
     QT_TRANSLATE_NOOP("HostOperation", "ファイルを読み取れませんでした。")},
    {HostOperation::ReadProfile, "ReadProfile",
     QT_TRANSLATE_NOOP("HostOperation", "設定ファイルを読み取れませんでした。")},
    {HostOperation::ReadTree, "ReadTree",
     QT_TRANSLATE_NOOP("HostOperation", "このゲームのフォルダはインストールできません。")},
    {HostOperation::Run, "Run", QT_TRANSLATE_NOOP("HostOperation", "ファイルを開けませんでした。")},
    {HostOperation::SetFileAttributes, "SetFileAttributes",
     QT_TRANSLATE_NOOP("HostOperation", "ファイルの属性を変更できませんでした。")},
    {HostOperation::StartProgram, "StartProgram",
     QT_TRANSLATE_NOOP("HostOperation", "プログラムを起動できませんでした。")},
    {HostOperation::WriteFile, "WriteFile",
     QT_TRANSLATE_NOOP("HostOperation", "ファイルに書き込めませんでした。")},
    {HostOperation::WriteProfile, "WriteProfile",
     QT_TRANSLATE_NOOP("HostOperation", "設定ファイルに書き込めませんでした。")},
};

// Compares each row's operation with its index: with CreateFolder (1) and CreatePrefix (2)
// swapped, row 1 would hold the value 2 and the build would stop.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (static_cast<std::size_t>(kEntries[i].operation) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(), "one row per operation, in the order of the enumeration");
// inOrder sees only the rows that are there, so a missing last row would pass it; this check
// catches that. WriteProfile is 24, hence 25 rows. It has to name the last enumerator, so an
// operation added after WriteProfile must take its place here.
static_assert(std::size(kEntries) == static_cast<std::size_t>(HostOperation::WriteProfile) + 1);

// There is no range check: the operation must be one of the enumerators, not a number cast to the
// type.
const Entry& entryOf(HostOperation operation) {
    return kEntries[static_cast<std::size_t>(operation)];
}

}  // namespace

QString hostOperationName(HostOperation operation) {
    return QString::fromLatin1(entryOf(operation).name);
}

QString hostOperationSentence(HostOperation operation) {
    // Looked up at each call, so the translators installed at that moment decide the language;
    // without a translation, the Japanese source text is returned.
    return QCoreApplication::translate("HostOperation", entryOf(operation).sentence);
}
