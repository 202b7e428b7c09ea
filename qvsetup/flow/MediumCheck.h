// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class clsFso;

// The medium's own files beside the game tree, checked at start-up before
// any of them is read or used: the setup description, the game folder, the
// help file and the programs. They come from anyone, as the tree does, and
// are held to its rule: a symbolic link counts as what it points to when
// that lies inside the medium's folder, and one that leads out of it, into
// a folder that holds it or to nothing stops the run with a message naming
// it (a help file linked to another user's key would be installed).
class MediumCheck {
public:
    // fso outlives the object; strMedium is the medium's folder.
    MediumCheck(const clsFso& fso, QString strMedium);

    // Before the setup description is read: why it cannot be, or "". A NUL
    // byte in it is refused rather than cut a value there.
    QString descriptionProblem(const QString& strFile) const;

    // Once it is read: why the run cannot go on with the game folder
    // (strFolder, ending in a backslash) and the help file it names, or "".
    // A game folder that is not there would install nothing but the help
    // file, and say it had succeeded.
    QString entriesProblem(const QString& strFolder, const QString& strHelpFile) const;

private:
    // The refusal of one entry in the user's words, or "".
    QString linkProblem(const QString& strPath) const;

    const clsFso& m_fso;
    QString m_medium;
};
