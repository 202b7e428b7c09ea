// SPDX-License-Identifier: MIT
#include "WindowTexts.h"

namespace {

// One control's fixed texts, held as untranslated source strings; a null toolTip means the control
// has none.
struct Row {
    Control control;
    const char* caption;
    const char* toolTip;
};

// QT_TRANSLATE_NOOP only marks a string for extraction, since a constexpr table cannot hold a
// translated one. Its context must stay equal to the class name given to Q_DECLARE_TR_FUNCTIONS,
// or tr() finds no translation.
constexpr Row kRows[] = {
    {Control::lblTitle, QT_TRANSLATE_NOOP("WindowTexts", "セットアップ"), nullptr},
    {Control::cmdNext, QT_TRANSLATE_NOOP("WindowTexts", "次へ(&N) >"), nullptr},
    {Control::cmdCancel, QT_TRANSLATE_NOOP("WindowTexts", "キャンセル"), nullptr},
    {Control::lblProgress, QT_TRANSLATE_NOOP("WindowTexts", "一部 / 全部 (..%)"), nullptr},
    {Control::cmdHelp, QT_TRANSLATE_NOOP("WindowTexts", "説明書"),
     QT_TRANSLATE_NOOP("WindowTexts", "説明書を表示します。[manual.chm] を開いても良いです。")},
    {Control::cmdPatch, QT_TRANSLATE_NOOP("WindowTexts", "パッチ確認"),
     QT_TRANSLATE_NOOP("WindowTexts",
                       "ケルナのダウンロードページに接続し、パッチを確認します。できるだけ新しい物"
                       "を入れてください。")},
    {Control::cmdGame, QT_TRANSLATE_NOOP("WindowTexts", "ゲーム開始"),
     QT_TRANSLATE_NOOP("WindowTexts", "セットアップを終了し、ゲームを開始します。")},
};

// Searches by control, so rows may stand in any order and controls may be left out; null means no
// row.
const Row* rowOf(Control control) {
    for (const Row& row : kRows) {
        if (row.control == control) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

QString WindowTexts::caption(Control control) {
    const Row* row = rowOf(control);
    return row != nullptr && row->caption != nullptr ? tr(row->caption) : QString();
}

// Translates at each call. Both a missing row (txtFolder) and a null toolTip (cmdNext) give an
// empty string.
QString WindowTexts::toolTip(Control control) {
    const Row* row = rowOf(control);
    return row != nullptr && row->toolTip != nullptr ? tr(row->toolTip) : QString();
}
