// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What a medium carries for its installer (its lib/ folder: libraries,
// plugins, fonts; some 84 MB), kept once for every kept folder that refers
// to it rather than once per installed game:
//
//   <kept folders' folder>/runtime/<digest>/lib    the one copy
//   <kept folder>/lib -> ../runtime/<digest>/lib    each kept folder's link
//
// <digest> is 40 hex digits of a SHA-1 over the carried folder's names,
// permission bits and bytes, so that equal folders share one copy and a
// different one gets its own. A copy goes when no kept folder refers to it
// any more. The program's search path ($ORIGIN/lib) and Qt's settings
// (Prefix=lib) go through the link unchanged.
//
// Nothing is ever half-made under a final name: a copy is made under
// <digest>.part-<pid> and renamed into place complete; a copy that is to go
// is renamed to <digest>.gone-<pid> first; a link is made under a name of
// its own and renamed over the old one. What a killed run leaves under those
// names is deleted by the next share or release. A lock (flock on the
// runtime folder, waited for) keeps a share from linking to a copy that a
// release is taking away.
//
// Paths are host paths. Every function raises HostError (operation,
// windowsPath, the host path, the reason) when the host fails.
class SharedRuntime {
public:
    // The folder of the copies, beside the kept folders.
    static constexpr char kFolderName[] = "runtime";

    // Makes link (<kept folder>/lib) refer to the shared copy of carried,
    // making the copy first when there is none. A link that refers to the
    // same copy already is left as it is; one to another copy is replaced
    // (and that copy goes when nothing else refers to it).
    static void share(const QString& carried, const QString& link, const QString& windowsPath);

    // True when link is a link to a shared copy.
    static bool isShared(const QString& link);

    // True when link lies in a kept folder (WinePrefix::keptFolders), where
    // copies are shared; share and release touch nothing elsewhere.
    static bool canShare(const QString& link);

    // Removes link when it is a link to a shared copy, then every copy that
    // no kept folder beside link's refers to, and the runtime folder when it
    // is empty.
    static void release(const QString& link, const QString& windowsPath);

private:
    // Removes the copies that no kept folder below keptFolders refers to,
    // what killed runs left under temporary names (of copies, and of links
    // named linkName), and the runtime folder when it is empty. Nothing
    // under another name is touched.
    static void sweep(const QString& keptFolders, const QString& linkName,
                      const QString& windowsPath);
};
