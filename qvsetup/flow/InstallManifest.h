// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the installs of one game wrote, so that the game can be removed again
// without touching anything else. It lies beside the install record, as
// qvsetup-manifest.txt, and every run that writes anything adds to it (a
// patch adds its new files and updates the stamps of the files it replaced).
//
// The file is UTF-8 text, one entry per line, its fields separated by one
// TAB, lines ending in LF:
//
//   qvsetup-manifest<TAB>1                  the first line: format and version
//   install<TAB>PATH                        a folder that a run installed into
//   folder<TAB>PATH                         a folder that an install created
//   file<TAB>SIZE<TAB>MODIFIED<TAB>PATH     a file that an install wrote, with
//                                           its size in bytes and modification
//                                           time (nanoseconds since 1970-01-01
//                                           UTC, negative before) as the
//                                           install left it
//   planned<TAB>SIZE<TAB>MODIFIED<TAB>PATH  a file that a run was about to
//                                           write, with the stamp it would
//                                           have (a copy keeps its source's
//                                           size and time): listed before
//                                           the copy starts, so that a run
//                                           killed at any moment leaves
//                                           nothing it wrote unlisted; the
//                                           file counts as written when it
//                                           has that stamp
//   shortcut<TAB>PATH                       a shortcut file that a run made
//   export<TAB>SHORTCUT<TAB>HOSTPATH        a file that the Linux desktop was
//                                           given for that shortcut (menu or
//                                           desktop entry, menu file, icon)
//   incomplete                              the first run that wrote the file
//                                           found an installation that had
//                                           none: not everything is listed
//
// PATH and SHORTCUT are Windows paths; HOSTPATH is a path of the host. In
// every path '%', the control characters (TAB, CR and LF among them) and
// DEL are written as '%' and two capital hex digits of the byte. Empty lines
// and lines starting with '#' are comments; a line of any other kind, or
// with the wrong number of fields, makes the whole file unreadable. Entries
// are written grouped by kind, each group sorted by path.
class InstallManifest {
public:
    static constexpr char kFileName[] = "qvsetup-manifest.txt";
    static constexpr int kFormatVersion = 1;

    struct Stamp {
        int64_t size = 0;
        int64_t modified = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // The text of the file, and the manifest it holds. parse gives nothing
    // for a text that is not a manifest, with the number of the first wrong
    // line (1 for the first) in badLine when given.
    QByteArray text() const;
    static std::optional<InstallManifest> parse(const QByteArray& text, int* badLine = nullptr);
    // The size in bytes of text() once files are added as addFile adds them,
    // one after the other (a later entry of a path replaces an earlier one
    // and a listed file's line), counted without making the text or a
    // manifest that holds them. Cheapest when files come in the order of
    // their paths (QString's own), or mostly so.
    qsizetype textSize(std::vector<std::pair<QString, Stamp>> files = {}) const;

    void addInstallFolder(const QString& path);
    // Adds the folder; false when it was listed already.
    bool addFolder(const QString& path);
    // Adds the file, or gives a listed one its new stamp.
    void addFile(const QString& path, Stamp stamp);
    // The same for many files, given in the order of their paths (QString's
    // own): each goes in beside the one before, without a search.
    void addFiles(const std::vector<std::pair<QString, Stamp>>& sorted);
    // Lists a file about to be written, with the stamp it will have; a
    // file line of it, if any, stays as it is.
    void addPlanned(const QString& path, Stamp stamp);
    // The same for many files, as addFiles.
    void addPlanned(const std::vector<std::pair<QString, Stamp>>& sorted);
    // Once what was planned is done: each planned file that written tells
    // is there with its planned stamp is listed as a file with it, in place
    // of a file line of its path, and the plan goes. written is asked in
    // the order of the paths, and not about a file listed with its planned
    // stamp already.
    void settlePlanned(const std::function<bool(const QString& path, Stamp stamp)>& written);
    // Adds the shortcut with what was exported for it, replacing what was
    // listed for it before.
    void addShortcut(const QString& path, const QStringList& exports);
    void removeShortcut(const QString& path);
    void setIncomplete(bool incomplete) { m_incomplete = incomplete; }

    const QStringList& installFolders() const { return m_installFolders; }
    QStringList folders() const { return m_folders.keys(); }
    const QMap<QString, Stamp>& files() const { return m_files; }
    const QMap<QString, Stamp>& planned() const { return m_planned; }
    // Each shortcut with its exported files.
    const QMap<QString, QStringList>& shortcuts() const { return m_shortcuts; }
    bool incomplete() const { return m_incomplete; }
    bool isEmpty() const;

    // A path as written in the file, and back. unescape gives nothing for a
    // '%' not followed by two hex digits.
    static QString escape(const QString& path);
    static std::optional<QString> unescape(const QString& field);

private:
    // Writes the text's lines to sink, the file lines from files, which
    // calls its argument with each file's path and stamp in the order of the
    // paths (text() and textSize() share every line this way).
    template <typename Sink, typename Files>
    void write(Sink& sink, const Files& files) const;

    QStringList m_installFolders;  // in the order the runs used them
    QMap<QString, bool> m_folders;
    QMap<QString, Stamp> m_files;
    QMap<QString, Stamp> m_planned;
    QMap<QString, QStringList> m_shortcuts;
    bool m_incomplete = false;
};
