// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The installer's own texts for removing a game: the setup description holds
// none for it. %1, %2 are filled in as each comment says.
namespace UninstallTexts {

// The question; %1 the game's title, %2 its install folder(s), one a line.
inline const QString kQuestion = QStringLiteral(
    "%1 をアンインストールしますか？\r\n\r\n"
    "インストール先:\r\n%2\r\n\r\n"
    "インストールしたファイル、フォルダ、ショートカットを削除します。"
    "セーブデータなど、ゲームが作ったり変えたりしたファイルは残します。");

// The summary; %1 the title.
inline const QString kDone = QStringLiteral("%1 をアンインストールしました。");
// %1 files, %2 folders, %3 shortcuts, %4 menu and desktop entries and icons.
inline const QString kRemovedCounts = QStringLiteral(
    "削除したもの: ファイル %1 個、フォルダ %2 個、ショートカット %3 個、"
    "メニューとデスクトップの項目とアイコン %4 個");
inline const QString kNothingKept = QStringLiteral("残したものはありません。");
inline const QString kKeptChanged = QStringLiteral("インストール後に変更されたため残したファイル:");
inline const QString kKeptOthers =
    QStringLiteral("インストールしたものではないため残したファイル (セーブデータなど):");
inline const QString kKeptFolders = QStringLiteral("それらを残したフォルダ:");
inline const QString kKeptOutside =
    QStringLiteral("ゲームのフォルダの外にあるため触れなかったもの:");
// %1 the number of further lines left out of a list.
inline const QString kMore = QStringLiteral("  ほか %1 個");

// Refusals; %1 the title, %2 the manifest's path.
inline const QString kNoManifest = QStringLiteral(
    "%1 のアンインストール情報が見つかりません。\r\n場所: %2\r\n\r\n"
    "インストールされていないか、アンインストール情報を記録しない版のセットアップで"
    "インストールされています。何を削除してよいか分からないため、何も削除しません。");
inline const QString kIncomplete = QStringLiteral(
    "%1 のアンインストール情報は、アンインストール情報を記録しない版で"
    "インストールされたゲームに、あとから書き足されたものです。\r\n場所: %2\r\n\r\n"
    "インストールしたファイルをすべては知らないため、何も削除しません。");
// %3 the number of the line that cannot be read.
inline const QString kUnreadable = QStringLiteral(
    "%1 のアンインストール情報を読めません (%3 行目)。\r\n場所: %2\r\n\r\n"
    "何を削除してよいか分からないため、何も削除しません。");

// %3 the path outside the install's places that the manifest names.
inline const QString kOutside = QStringLiteral(
    "%1 のアンインストール情報が、インストール先 (ドライブ C: の中のフォルダ) と記録のフォルダの"
    "外にある %3 を挙げています。\r\n場所: %2\r\n\r\n"
    "書き換えられたおそれがあるため、何も削除しません。");

// The name of the menu entry that removes the game; %1 the shortcut's name.
inline const QString kMenuEntry = QStringLiteral("%1 のアンインストール");

}  // namespace UninstallTexts
