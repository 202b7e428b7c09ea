// SPDX-License-Identifier: MIT
#include "MediumCheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <optional>

#include "HostError.h"
#include "ProfileKeys.h"
#include "clsFso.h"
#include "clsPath.h"

namespace {

// Checks what a medium names for the installer and returns a message for the user, or an empty
// string when the run may go on. descriptionProblem comes first, since the folder and help file
// given to entriesProblem are read from the description. Both pass each path through linkProblem
// before looking at the file or folder itself.
QString nulInDescription() {
    return QCoreApplication::translate(
        "MediumCheck",
        "セットアップ情報ファイルの %1 行目に NUL 文字があります。値を途中で切って読まないため、"
        "セットアップを続けられません。\r\n場所: %2");
}
QString gameFolderNotThere() {
    return QCoreApplication::translate(
        "MediumCheck",
        "セットアップ情報ファイルが名前を挙げるゲームのフォルダ %1 がありません。\r\n場所: %2");
}

// The programs a medium carries beside its setup description.
const char* const kPrograms[] = {"qvsetup", "libqvogg.so"};

}  // namespace

MediumCheck::MediumCheck(const clsFso& fso, QString strMedium)
    : m_fso(fso), m_medium(std::move(strMedium)) {}

QString MediumCheck::linkProblem(const QString& strPath) const {
    try {
        // The refusal arrives as an exception; its text becomes the result, so callers only test
        // for an empty string.
        m_fso.CheckMediumEntry(m_medium, strPath);
    } catch (const HostError& error) {
        return error.userText();
    }
    return QString();
}

QString MediumCheck::descriptionProblem(const QString& strFile) const {
    // Comes before the read, so that a refused link is never opened.
    if (const QString problem = linkProblem(strFile); !problem.isEmpty()) {
        return problem;
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = m_fso.ReadWholeFile(strFile);
    } catch (const HostError&) {
        return QString();  // what cannot be read reads as empty, as before
    }
    if (bytes) {
        if (const qsizetype nul = bytes->indexOf('\0'); nul >= 0) {
            return nulInDescription().arg(bytes->left(nul).count('\n') + 1).arg(strFile);
        }
    }
    return QString();
}

QString MediumCheck::entriesProblem(const QString& strFolder, const QString& strHelpFile) const {
    const QString folder = clsPath::AddPath(strFolder, m_medium);
    // The help file's place stays empty when none is named, and the loop skips it.
    QString paths[] = {folder, QString(), QString(), QString()};
    if (!strHelpFile.isEmpty()) {
        paths[1] = clsPath::AddPath(strHelpFile, m_medium);
    }
    paths[2] = clsPath::AddPath(QString::fromLatin1(kPrograms[0]), m_medium);
    paths[3] = clsPath::AddPath(QString::fromLatin1(kPrograms[1]), m_medium);
    for (const QString& path : paths) {
        if (path.isEmpty()) {
            continue;
        }
        // Without its trailing backslash, the folder is an entry like the others.
        const QString entry = path.endsWith(QLatin1Char('\\')) ? path.chopped(1) : path;
        if (const QString problem = linkProblem(entry); !problem.isEmpty()) {
            return problem;
        }
    }
    // Asked after the links, so a refused link is reported as such and not as a missing folder.
    if (!m_fso.FolderExists(folder)) {
        return gameFolderNotThere().arg(
            folder,
            clsPath::AddPath(QString::fromLatin1(ProfileKeys::kSetupDescriptionFile), m_medium));
    }
    return QString();
}
