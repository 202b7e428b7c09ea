// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The installer's one text replacement: every occurrence of search replaced by
// replacement, each search starting again at the first character, so that an
// occurrence formed by a replacement together with the text before it is
// replaced too. Exact and case-sensitive.
//
// An empty search text, or a replacement that holds the search text, would
// never stop matching; such a pair is replaced in a single left-to-right pass
// instead.
inline QString gsub(const QString& text, const QString& search, const QString& replacement) {
    QString result = text;
    if (search.isEmpty()) {
        return result;
    }
    if (replacement.contains(search)) {
        return result.replace(search, replacement);
    }
    for (qsizetype at = result.indexOf(search); at >= 0; at = result.indexOf(search)) {
        result = result.left(at) + replacement + result.mid(at + search.size());
    }
    return result;
}
