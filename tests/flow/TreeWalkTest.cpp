// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <functional>

#include "HostError.h"
#include "HostFiles.h"
#include "TestPrefix.h"
#include "TreeWalks.h"
#include "clsFso.h"

namespace {

// The tree copy and the music walks on drive C: of a test prefix.
class TreeWalk : public TestPrefix {
protected:
    // Every file under a host folder, relative, with '\', sorted.
    static QStringList filesUnder(const QString& hostFolder) {
        QStringList files;
        // Hidden files are listed too, so that a stray dot file at the destination would not go
        // unnoticed.
        QDirIterator it(hostFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(hostFolder).relativeFilePath(it.next()).replace('/', '\\');
        }
        // The iterator gives no fixed order, so the list is sorted to be comparable. The sort is
        // case-sensitive and puts A.txt before b.txt.
        files.sort();
        return files;
    }

    // Lists folders by themselves, because an empty folder leaves no trace in filesUnder. Without
    // NoDotAndDotDot the entries . and .. would be listed as well.
    static QStringList foldersUnder(const QString& hostFolder) {
        QStringList folders;
        QDirIterator it(hostFolder, QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            folders << QDir(hostFolder).relativeFilePath(it.next()).replace('/', '\\');
        }
        folders.sort();
        return folders;
    }

    // What the walks report goes to whichever of these a test sets.
    struct Hooks : TreeWalks::Events {
        std::function<void()> onProgressFile;
        std::function<void()> onProgressCount;
        std::function<void(const QString&, const QString&, const QString&)> onConvertMusicFile;

        void ProgressFile() override {
            // Calling an empty std::function throws, so an event that a test has not hooked is
            // dropped here.
            if (onProgressFile) {
                onProgressFile();
            }
        }
        void ProgressCount() override {
            if (onProgressCount) {
                onProgressCount();
            }
        }
        void ConvertMusicFile(const QString& source, const QString& full,
                              const QString& reduced) override {
            if (onConvertMusicFile) {
                onConvertMusicFile(source, full, reduced);
            }
        }
    };

    // The order of these three members matters: walks is built from fso and hooks, and members are
    // initialised in the order of their declaration.
    clsFso fso;
    Hooks hooks;
    TreeWalks walks{fso, hooks};
};

TEST_F(TreeWalk, CopiesEachFoldersFilesBeforeItsSubfoldersAndRecreatesEmptyOnes) {
    // Each file contains its own relative path, so reading a copy back shows whether it came from
    // the right source.
    for (const char* file : {"b.txt", "A.txt", "sub/c.txt", "sub/deep/er/d.txt", "z/e.txt"}) {
        writeBytes(driveC(QStringLiteral("src/") + file), file);
    }
    // Two nested folders without a file in them; neither the count nor the announcements may
    // include them, but the copy must recreate them.
    QDir().mkpath(driveC("src/empty/inner"));

    // At every announced file, the files that are already at the
    // destination tell the order of the copies.
    QStringList order;
    int announced = 0;
    // An announcement comes before its copy, so at the nth one n - 1 files must be present. At the
    // third, A.txt and b.txt are there and b.txt is the one not yet in order. Only one file is new
    // each time, so order grows in the sequence of copying even though the listing is sorted.
    hooks.onProgressFile = [&] {
        ++announced;
        const QStringList present = filesUnder(driveC("dest"));
        ASSERT_EQ(present.size(), announced - 1) << "announced before its copy";
        if (announced > 1) {
            for (const QString& file : present) {
                if (!order.contains(file)) {
                    order << file;
                }
            }
        }
    };

    struct Row {
        const char* name;
        QString source;
        QString destination;
    };
    const Row rows[] = {
        {"folders with backslashes", "C:\\src\\", "C:\\dest\\"},
        {"folders without them", "C:\\src", "C:\\dest"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(driveC("dest")).removeRecursively();
        QDir().mkpath(driveC("dest"));
        // The hook refers to these two variables, so they are emptied for each row without setting
        // the hook again.
        order.clear();
        announced = 0;
        // The count has to agree with the number of announcements checked below, here 5 for both
        // ways of writing the folder.
        EXPECT_EQ(walks.CountFileEx(row.source), 5);
        EXPECT_TRUE(walks.CopyFileEx(row.source, row.destination, false));
        EXPECT_EQ(announced, 5);
        // No announcement follows the last copy, so the hook never sees that file; it is added
        // here.
        for (const QString& file : filesUnder(driveC("dest"))) {
            if (!order.contains(file)) {
                order << file;
            }
        }
        EXPECT_EQ(order, QStringList(
                             {"A.txt", "b.txt", "sub\\c.txt", "sub\\deep\\er\\d.txt", "z\\e.txt"}));
        // Compares the whole folder tree, which includes empty and empty\inner.
        EXPECT_EQ(foldersUnder(driveC("dest")), foldersUnder(driveC("src")));
        EXPECT_EQ(readBytes(driveC("dest/sub/deep/er/d.txt")), "sub/deep/er/d.txt");
    }
}

TEST_F(TreeWalk, CopiesNothingWhenThereIsNothingToCopy) {
    QDir().mkpath(driveC("only/empty/folders"));
    writeBytes(driveC("same/a.txt"), "a");
    int announced = 0;
    hooks.onProgressFile = [&] { ++announced; };
    struct Row {
        const char* name;
        QString source;
        QString destination;
        int32_t count;
        QString untouched;  // a host folder that stays as it was
    };
    // The second row has a file to count, yet copies nothing because source and destination are
    // one folder; the backslash at the end of only one of them must not hide that. A missing
    // source counts 0 and is no failure.
    const Row rows[] = {
        {"missing source", "C:\\missing", "C:\\dest1", 0, driveC("dest1")},
        {"the same folder written alike", "C:\\same", "C:\\same\\", 1, driveC("same")},
        {"only empty folders", "C:\\only", "C:\\dest2", 0, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        announced = 0;
        EXPECT_EQ(walks.CountFileEx(row.source), row.count);
        // Overwriting is switched on, so the file in the same-folder row is left alone because of
        // the folders and not because it already exists.
        EXPECT_TRUE(walks.CopyFileEx(row.source, row.destination, true));
        EXPECT_EQ(announced, 0);
    }
    // A missing source must not even create the destination, whereas the source with only empty
    // folders does get its tree.
    EXPECT_FALSE(QDir(driveC("dest1")).exists());
    EXPECT_EQ(entries(driveC("same")), QStringList({"a.txt"}));
    EXPECT_TRUE(QDir(driveC("dest2/empty/folders")).exists());
}

TEST_F(TreeWalk, ExistingFilesAreKeptOrReplacedByTheOverwriteFlag) {
    writeBytes(driveC("src/a.txt"), "new");
    writeBytes(driveC("src/b.txt"), "new");
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "patch" : "new install");
        QDir(driveC("dest")).removeRecursively();
        writeBytes(driveC("dest/a.txt"), "old");
        // The old file is read-only, so the overwriting round also shows that such a file gets
        // replaced.
        setMode(driveC("dest/a.txt"), 0444);
        int announced = 0;
        hooks.onProgressFile = [&] { ++announced; };
        walks.CopyFileEx("C:\\src", "C:\\dest", overwrite);
        // Both files are announced in both rounds. A file that is kept counts as well, so the
        // announcements still add up to the number of files.
        EXPECT_EQ(announced, 2);
        EXPECT_EQ(readBytes(driveC("dest/a.txt")), overwrite ? "new" : "old");
        EXPECT_EQ(readBytes(driveC("dest/b.txt")), "new");
    }
}

// Which sources the music walks count and what they ask to be made.
TEST_F(TreeWalk, MusicSourcesAndTheirCopies) {
    struct Row {
        const char* name;
        QStringList files;  // in the music folder
        // What CountOggFileEx gives before anything is converted. It can be higher than the number
        // of calls: in the rows with two tunes it is 2, while only one call is made.
        int32_t count;
        // An empty part between or after the bars stands for a copy that is not asked for.
        QStringList calls;  // "source|full|reduced", names only
    };
    // The full copy takes .wav in place of .ogg in any case, and the reduced copy also takes Midi-
    // in place of Wav-: Wav-Field.ogg gives Wav-Field.wav and Midi-Field.wav. A name without Wav-
    // gets Midi- in front. A copy already present is not asked for, nor is the reduced one when a
    // .mid of its name exists; a source left with neither is not counted.
    const Row rows[] = {
        {"a source alone", {"Wav-Field.ogg"}, 1, {"Wav-Field.ogg|Wav-Field.wav|Midi-Field.wav"}},
        {"a MIDI version replaces the reduced copy",
         {"Wav-Field.ogg", "Midi-Field.mid"},
         1,
         {"Wav-Field.ogg|Wav-Field.wav|"}},
        {"only the reduced copy missing",
         {"Wav-Field.ogg", "Wav-Field.wav"},
         1,
         {"Wav-Field.ogg||Midi-Field.wav"}},
        {"both copies there", {"Wav-Field.ogg", "Wav-Field.wav", "Midi-Field.wav"}, 0, {}},
        {"full copy and MIDI there", {"Wav-Field.ogg", "Wav-Field.wav", "Midi-Field.mid"}, 0, {}},
        {"a substring is enough",
         {"Wav-Field.ogg.bak"},
         1,
         {"Wav-Field.ogg.bak|Wav-Field.wav.bak|Midi-Field.wav.bak"}},
        {"other files are ignored", {"readme.txt", "Wav-A.wav", "Midi-A.mid"}, 0, {}},
        {"a name without Wav- gets Midi- in front",
         {"Field.ogg"},
         1,
         {"Field.ogg|Field.wav|Midi-Field.wav"}},
        {"an extension in capitals",
         {"Wav-Loud.OGG", "Wav-Mixed.Ogg"},
         2,
         {"Wav-Loud.OGG|Wav-Loud.wav|Midi-Loud.wav", "Wav-Mixed.Ogg|Wav-Mixed.wav|Midi-Mixed.wav"}},
        {"a name without Wav- whose MIDI version is there",
         {"Field.ogg", "Midi-Field.mid"},
         1,
         {"Field.ogg|Field.wav|"}},
        // Copies of one name for two tunes: the later tune gets none, rather
        // than take the other's reduced or full copy for its own.
        {"two tunes that make one reduced copy",
         {"Field.OGG", "Wav-Field.ogg"},
         2,
         {"Field.OGG|Field.wav|Midi-Field.wav"}},
        {"a tune whose full copy is another's reduced copy",
         {"Midi-Town.ogg", "Wav-Town.ogg"},
         2,
         {"Midi-Town.ogg|Midi-Town.wav|Midi-Midi-Town.wav"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(driveC("Game")).removeRecursively();
        for (const QString& file : row.files) {
            writeBytes(driveC("Game/Music/") + file, "x");
        }
        // Present in every row but in none of the expected values, because the music walks do not
        // go into subfolders.
        writeBytes(driveC("Game/Music/sub/Wav-Deep.ogg"), "x");
        QStringList calls;
        // The hook only notes the calls and writes no file. In the rows where two tunes would
        // share a copy, the later one is therefore passed over because of the names already given
        // out, not because of a file on disk.
        hooks.onConvertMusicFile = [&](const QString& source, const QString& full,
                                       const QString& reduced) {
            // Keeps what follows the last backslash, so C:\Game\Music\Wav-Field.wav becomes
            // Wav-Field.wav. An empty path, for a copy not wanted, stays empty.
            const auto name = [](const QString& path) {
                return path.isEmpty() ? QString() : path.mid(path.lastIndexOf('\\') + 1);
            };
            EXPECT_TRUE(source.startsWith("C:\\Game\\Music\\"));
            calls << name(source) + '|' + name(full) + '|' + name(reduced);
        };
        EXPECT_EQ(walks.CountOggFileEx("C:\\Game\\Music"), row.count);
        EXPECT_TRUE(walks.ConvertOggFileEx("C:\\Game\\Music"));
        EXPECT_EQ(calls, row.calls);
    }
}

TEST_F(TreeWalk, MusicNamesChangeOnlyTheFileNameNotTheFolders) {
    // The folder names contain Wav- and .ogg themselves. Replacing in the whole path would give
    // C:\Midi-Game\Music.wav and so on, a folder that does not exist.
    writeBytes(driveC("Wav-Game/Music.ogg/Wav-Field.ogg"), "x");
    writeBytes(driveC("Wav-Game/Music.ogg/notes.txt"), "x");
    QStringList calls;
    hooks.onConvertMusicFile = [&](const QString& source, const QString& full,
                                   const QString& reduced) {
        // Whole paths are noted here, since a change to the folder part is what the test looks
        // for.
        calls << source + '|' + full + '|' + reduced;
    };
    EXPECT_EQ(walks.CountOggFileEx("C:\\Wav-Game\\Music.ogg\\"), 1);
    walks.ConvertOggFileEx("C:\\Wav-Game\\Music.ogg\\");
    EXPECT_EQ(calls, QStringList({"C:\\Wav-Game\\Music.ogg\\Wav-Field.ogg|"
                                  "C:\\Wav-Game\\Music.ogg\\Wav-Field.wav|"
                                  "C:\\Wav-Game\\Music.ogg\\Midi-Field.wav"}));
}

TEST_F(TreeWalk, MusicWalksOfAMissingOrEmptyFolderDoNothing) {
    QDir().mkpath(driveC("Empty"));
    int calls = 0;
    hooks.onConvertMusicFile = [&](const QString&, const QString&, const QString&) { ++calls; };
    // A folder that is missing, one that is empty and a drive that does not exist are all treated
    // alike: nothing to count, and the conversion still reports success.
    for (const char* folder : {"C:\\Missing", "C:\\Empty", "Q:\\NoDrive"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(walks.CountOggFileEx(folder), 0);
        EXPECT_TRUE(walks.ConvertOggFileEx(folder));
    }
    EXPECT_EQ(calls, 0);
}

// A copy written for one source can be the copy that a later source would
// make: the later one is tested afresh and gets less work.
TEST_F(TreeWalk, LaterSourcesSeeTheCopiesOfEarlierOnes) {
    // The two names differ only in the case of the extension, so both lead to Wav-A.wav and
    // Midi-A.wav.
    writeBytes(driveC("Music/Wav-A.OGG"), "x");
    writeBytes(driveC("Music/Wav-A.ogg"), "x");
    QStringList calls;
    hooks.onConvertMusicFile = [&](const QString& source, const QString& full,
                                   const QString& reduced) {
        calls << source;
        // Stands in for the converter by creating the files it was asked for, so that the walk
        // finds them when it reaches the second source.
        writeBytes(driveC("Music/") + full.mid(full.lastIndexOf('\\') + 1), "wav");
        writeBytes(driveC("Music/") + reduced.mid(reduced.lastIndexOf('\\') + 1), "wav");
    };
    // Counted while no copy exists yet, so both sources have work. During the conversion the first
    // call makes both copies and leaves nothing for the second.
    EXPECT_EQ(walks.CountOggFileEx("C:\\Music"), 2);
    walks.ConvertOggFileEx("C:\\Music");
    EXPECT_EQ(calls.size(), 1);
}

}  // namespace

namespace {

// What the copy seam does to the file it is about to copy, for one test.
QByteArray g_changedSource;
// Kept outside the test because changeOnce is a plain function and cannot capture the current row.
void (*g_change)(const QByteArray&) = nullptr;
// Acts only on the file whose host path ends in g_changedSource. Without a change set, as in the
// rows that act before the copy, it does nothing.
void changeOnce(const QByteArray& sourceHost) {
    if (g_change != nullptr && sourceHost.endsWith(g_changedSource)) {
        g_change(sourceHost);
    }
}

}  // namespace

// The copy takes exactly what the listing saw: an entry swapped for a link,
// or for another file, after the listing, and a file that changes while it
// is copied, stop the copy with an error that names it; nothing of it, and
// nothing the link leads to, arrives under its name. On one worker and on
// several.
TEST_F(TreeWalk, EntriesThatChangeAfterTheListingStopTheCopyNamingThem) {
    struct Row {
        const char* name;
        const char* changed;  // the file named in the error, below src
        std::function<void()> beforeCopy;
        void (*duringCopy)(const QByteArray&);
    };
    // Puts a link to target in the place of entry. The returned function runs later, so it holds
    // both pointers by value.
    const auto swapForLink = [this](const char* entry, const char* target) {
        return [=, this] {
            const QString path = driveC(QStringLiteral("src/") + entry);
            // The entry may be a folder or a file. This call removes the folder and the next one
            // the file; whichever does not apply has nothing to do.
            QDir(path).removeRecursively();
            QFile::remove(path);
            ASSERT_TRUE(QFile::link(driveC(target), path));
        };
    };
    const Row rows[] = {
        {"a file swapped for a link to a secret", "zz\\passwd.txt",
         swapForLink("zz/passwd.txt", "secret/key.txt"), nullptr},
        {"a folder swapped for a link to a folder outside", "zy\\passwd.txt",
         swapForLink("zy", "secret"), nullptr},
        {"a file replaced by another file", "zz\\passwd.txt",
         [this] {
             // Made before the old one goes, so that it cannot get its inode.
             const QString path = driveC("src/zz/passwd.txt");
             writeBytes(path + ".new", "other");
             ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         nullptr},
        {"a file cut short while it is copied", "zz\\passwd.txt", nullptr,
         [](const QByteArray& host) { ASSERT_EQ(::truncate(host.constData(), 3), 0); }},
        {"a file that grows while it is copied", "zz\\passwd.txt", nullptr,
         [](const QByteArray& host) {
             // The file held the 7 bytes of "game zz" when it was listed, and appending makes it
             // 11. The row before goes the other way and cuts it to 3.
             QFile file(QFile::decodeName(host));
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         }},
    };
    for (const char* workers : {"1", "3"}) {
        // Set before the listing and the copy, so that the same rows run with one worker and with
        // three.
        setEnv("QVSETUP_COPY_WORKERS", QString::fromLatin1(workers));
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", workers " + workers);
            // Clears the whole drive, because the row before has left links, replaced files and
            // partial copies behind.
            QDir(driveC()).removeRecursively();
            QDir().mkpath(driveC("dest"));
            writeBytes(driveC("secret/key.txt"), "SECRET KEY");
            // Has the same name as the file in src/zy. Once zy is a link to this folder,
            // zy/passwd.txt still leads to a real file, so a copy that followed the link would
            // succeed and bring this content along.
            writeBytes(driveC("secret/passwd.txt"), "SECRET PASSWD");
            writeBytes(driveC("src/a.txt"), "a");
            writeBytes(driveC("src/zy/passwd.txt"), "game zy");
            writeBytes(driveC("src/zz/passwd.txt"), "game zz");

            // The listing is taken first and handed to the copy, which leaves a gap in which
            // beforeCopy can change the entries.
            const SourceTree tree = walks.ListFileEx(QStringLiteral("C:\\src"));
            if (row.beforeCopy) {
                row.beforeCopy();
            }
            // Turns zz\passwd.txt into /src/zz/passwd.txt, the end of the host path. The folder is
            // part of it, so the file of the same name in zy does not match.
            g_changedSource = QByteArray("/src/") + QByteArray(row.changed).replace('\\', '/');
            g_change = row.duringCopy;
            HostFiles::setCopySeam(changeOnce);
            // Stays empty if no error is raised, and then the comparison with the expected path
            // fails.
            QString failed;
            try {
                walks.CopyFileEx(tree, QStringLiteral("C:\\dest"), false);
            } catch (const HostError& error) {
                failed = error.windowsPath();
            }
            // Taken out after both outcomes, before the checks and the next row, so that no later
            // copy runs with this change.
            HostFiles::setCopySeam(nullptr);
            EXPECT_EQ(failed, QStringLiteral("C:\\src\\") + row.changed);
            // Other files such as a.txt may or may not have arrived before the stop, so the list
            // is not compared as a whole; only the changed file must be missing.
            const QStringList copied = filesUnder(driveC("dest"));
            EXPECT_FALSE(copied.contains(QString::fromLatin1(row.changed)))
                << copied.join(' ').toStdString();
            // Both files in the secret folder begin with SECRET, so this finds their content under
            // whatever name it might have been copied.
            for (const QString& file : copied) {
                EXPECT_FALSE(readBytes(driveC("dest/") + file).startsWith("SECRET"))
                    << file.toStdString();
            }
        }
    }
}
