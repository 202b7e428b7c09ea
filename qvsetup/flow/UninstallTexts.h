// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>

// The installer's own texts for removing a game: the setup description holds
// none for it, in the installer's language. %1, %2 are filled in as each
// comment says.
class UninstallTexts {
    Q_DECLARE_TR_FUNCTIONS(UninstallTexts)

public:
    // The question; %1 the game's title, %2 its install folder(s), one a line.
    static QString question() {
        return tr(
            "%1 をアンインストールしますか？\r\n\r\n"
            "インストール先:\r\n%2\r\n\r\n"
            "インストールしたファイル、フォルダ、ショートカットを削除します。"
            "セーブデータなど、ゲームが作ったり変えたりしたファイルは残します。");
    }

    // The summary; %1 the title.
    static QString done() { return tr("%1 をアンインストールしました。"); }
    // %1 files, %2 folders, %3 shortcuts, %4 menu and desktop entries and icons.
    static QString removedCounts() {
        return tr(
            "削除したもの: ファイル %1 個、フォルダ %2 個、ショートカット %3 個、"
            "メニューとデスクトップの項目とアイコン %4 個");
    }
    // With the prefix gone, these in a row: %1 its host folder; then, when
    // there are such, %1 the install folder(s) that were in it, and %1 those
    // outside it, whose files went as they go with the prefix there.
    static QString prefixGone() {
        return tr("Wine のプレフィックス %1 (そのドライブ C:) はすでにありません。");
    }
    static QString foldersGone() {
        return tr("インストール先 %1 はその中にあったため、ともになくなっています。");
    }
    static QString foldersOutlived() {
        return tr(
            "インストール先 %1 はその外にあるため、プレフィックスがあるときと同じように"
            "インストールしたファイルとフォルダを削除しました。");
    }
    static QString outsideRemoved() {
        return tr(
            "その外に残っていたメニューの項目、アイコン、インストールの記録、"
            "アンインストールのために残したファイルを削除しました。");
    }
    static QString nothingKept() { return tr("残したものはありません。"); }
    static QString keptChanged() { return tr("インストール後に変更されたため残したファイル:"); }
    static QString keptOthers() {
        return tr("インストールしたものではないため残したファイル (セーブデータなど):");
    }
    static QString keptFolders() { return tr("それらを残したフォルダ:"); }
    static QString keptShortcuts() {
        return tr("プレフィックスの外のデスクトップにあるため残したショートカット:");
    }
    static QString keptOutside() { return tr("ゲームのフォルダの外にあるため触れなかったもの:"); }
    // %1 the number of further lines left out of a list.
    static QString more() { return tr("  ほか %1 個"); }

    // Refusals; %1 the title, %2 the manifest's path.
    static QString noManifest() {
        return tr(
            "%1 のアンインストール情報が見つかりません。\r\n場所: %2\r\n\r\n"
            "インストールされていないか、アンインストール情報を記録しない版のセットアップで"
            "インストールされています。何を削除してよいか分からないため、何も削除しません。");
    }
    static QString incomplete() {
        return tr(
            "%1 のアンインストール情報は、アンインストール情報を記録しない版で"
            "インストールされたゲームに、あとから書き足されたものです。\r\n場所: %2\r\n\r\n"
            "インストールしたファイルをすべては知らないため、何も削除しません。");
    }
    // %3 the number of the line that cannot be read.
    static QString unreadable() {
        return tr(
            "%1 のアンインストール情報を読めません (%3 行目)。\r\n場所: %2\r\n\r\n"
            "何を削除してよいか分からないため、何も削除しません。");
    }

    // %3 the path outside the install's places that the manifest names.
    static QString outside() {
        return tr(
            "%1 のアンインストール情報が、インストール先 (Wine のプレフィックスのドライブの中の"
            "フォルダ。ドライブのルート、ホームフォルダとそれを含むフォルダは除く) と記録の"
            "フォルダの外にある %3 を挙げています。\r\n場所: %2\r\n\r\n"
            "書き換えられたおそれがあるため、何も削除しません。");
    }
    // %3 the install folder, %4 its drive.
    static QString missingDrive() {
        return tr(
            "%1 のインストール先 %3 のドライブ %4 が、Wine のプレフィックスにありません "
            "(プレフィックスとともになくなったか、外されています)。\r\n場所: %2\r\n\r\n"
            "インストールしたファイルがどこにあるか分からないため、何も削除しません。");
    }

    // The name of the menu entry that removes the game; %1 the shortcut's name.
    // It names the entry's file too, which a later run in another language
    // must find again: it is the same in every language.
    static QString menuEntry() { return QStringLiteral("%1 のアンインストール"); }
};
