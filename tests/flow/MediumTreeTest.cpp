// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <functional>

#include "FlowFixture.h"
#include "clsSetup.h"

namespace {

// Game trees that a careless or hostile medium brings, installed through the
// whole flow: what is installed, and what stops the install before its first
// copy.
class MediumTree : public FlowFixture {
protected:
    // Names that are not UTF-8 are beyond QDir: the tree goes by its bytes.
    void removeGame() const {
        // remove_all deletes a symbolic link itself and does not follow it, so the targets that
        // the rows link to, such as /etc/passwd, are left alone.
        std::filesystem::remove_all(QFile::encodeName(game()).toStdString());
    }
    // This runs after a failed assertion too, so names that QDir cannot remove do not stay behind
    // for the next test.
    void TearDown() override { removeGame(); }

    QString game() const { return mediumHost() + "/Game"; }

    // A file under a host name given as raw bytes (which need not be UTF-8).
    static void writeRaw(const QByteArray& hostPath, const QByteArray& bytes) {
        const int fd = ::open(hostPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_GE(fd, 0) << hostPath.toStdString();
        ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    }

    static void link(const QString& target, const QString& hostPath) {
        // The target is stored as given and is resolved from the folder that holds the link:
        // "../../other" in Game/data leads to other beside Game. The folder of the link must exist
        // already.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(hostPath).constData()),
                  0)
            << hostPath.toStdString();
    }

    // Every file under the install folder, relative, with '/', sorted.
    QStringList installedFiles() const {
        const QString top = programFilesHost("Game");
        QStringList files;
        // Hidden files are included so that leftovers with a leading dot show up. Linked folders
        // are not entered, so a folder installed as a mere link would lack its files in the list.
        QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(top).relativeFilePath(it.next());
        }
        // The iterator promises no order, and the tests compare whole lists.
        files.sort();
        return files;
    }

    // Starts the installer on the medium and presses Next on the welcome
    // and the folder screen; the status the program ended with.
    int install() {
        // The description is written here, so changes to setupKeys must be made before this call.
        writeSetup();
        startInstaller();
        EXPECT_EQ(press(Control::cmdNext), -1);
        return press(Control::cmdNext);
    }
};

TEST_F(MediumTree, TreesThatCannotBeInstalledStopBeforeTheFirstCopy) {
    struct Row {
        const char* name;
        std::function<void()> make;
        QStringList shown;  // what the message names
    };
    const Row rows[] = {
        {"a link to a file outside",
         [this] { link("/etc/passwd", game() + "/passwd"); },
         {"Game\\passwd", "/etc/passwd", "外"}},
        {"a link to a folder outside the game folder",
         [this] {
             QDir().mkpath(mediumHost() + "/other");
             link("../../other", game() + "/data/other");
         },
         {"Game\\data\\other", "外"}},
        {"two links to their own folder",
         [this] {
             // With two such links each level offers both again, so a walk that followed them
             // would meet 2, 4, 8 and more paths instead of one endless chain.
             link(".", game() + "/a");
             link(".", game() + "/b");
         },
         {"Game\\a", "終わりがありません"}},
        {"a link up into a folder that holds it",
         [this] { link("..", game() + "/data/up"); },
         {"Game\\data\\up", "終わりがありません"}},
        {"a link up into a folder below the top",
         [this] {
             writeGameFile("data/sub/deep.txt");
             link("..", game() + "/data/sub/up");
         },
         {"Game\\data\\sub\\up", "終わりがありません"}},
        {"a link to a sibling whose name begins with the game folder's",
         [this] {
             // Game2 begins with the text "Game", so a check that compares path prefixes without
             // the separator would take it for a part of the game folder.
             writeBytes(mediumHost() + "/Game2/x.txt", "x");
             link("../../Game2", game() + "/data/next");
         },
         {"Game\\data\\next", "外"}},
        {"links that lead to each other",
         [this] {
             link("b", game() + "/a");
             link("a", game() + "/b");
         },
         {"Game\\a", "終わりがありません"}},
        {"a link to nothing",
         [this] { link("gone", game() + "/data/here"); },
         {"Game\\data\\here", "ありません"}},
        {"a name in neither UTF-8 nor code page 932",
         [this] { writeRaw(QFile::encodeName(game()) + "/\x81\x20x.txt", "x"); },
         {"Game\\\\x81 x.txt", "UTF-8"}},
        {"files whose names differ in case",
         [this] {
             // The host keeps both files apart, but in Windows terms they are one name, and the
             // second copy would overwrite the first.
             writeGameFile("data/a.txt", "small");
             writeGameFile("data/A.TXT", "capital");
         },
         {"Game\\data\\A.TXT", "Game\\data\\a.txt"}},
        {"folders whose names differ in case",
         [this] {
             writeGameFile("Sub/one.txt");
             writeGameFile("sub/two.txt");
         },
         {"Game\\Sub", "Game\\sub"}},
        {"a name that Windows refuses",
         [this] { writeGameFile("data/nul.txt"); },
         {"Game\\data\\nul.txt", "構文"}},
        {"a named pipe",
         [this] {
             // Opening a pipe for reading waits until something writes to it, so an install that
             // tried to copy it could hang.
             ASSERT_EQ(::mkfifo(QFile::encodeName(game() + "/data/pipe").constData(), 0644), 0);
         },
         {"Game\\data\\pipe", "名前付きパイプ"}},
        {"a link to a named pipe",
         [this] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(game() + "/data/pipe").constData(), 0644), 0);
             link("pipe", game() + "/data/a-link");
         },
         {"Game\\data\\a-link", "名前付きパイプ"}},
        {"a host name that climbs out in Windows terms",
         [this] { writeGameFile("data/..\\..\\escape.txt"); },
         {"Game\\data\\..\\..\\escape.txt", "構文"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The tree has to go before freshRow, whose QDir removal cannot cope with the raw byte
        // name that one row makes.
        removeGame();
        freshRow();
        writeGameFile("game.exe", "exe");
        // This also creates the data folder, in which several rows place their links and pipes.
        writeGameFile("data/map.dat", "map");
        row.make();
        EXPECT_EQ(install(), mdlSetup::kExitError);
        // The count is asserted fatally because the next line reads the first message.
        ASSERT_EQ(window->messages.size(), 1);
        const QString& message = window->messages[0];
        EXPECT_TRUE(message.contains("このゲームのフォルダはインストールできません。"))
            << message.toStdString();
        for (const QString& part : row.shown) {
            EXPECT_TRUE(message.contains(part))
                << message.toStdString() << "\nlacks " << part.toStdString();
        }
        // The install folder holds no file, and the progress never reached the first file of the
        // copy.
        EXPECT_EQ(installedFiles(), QStringList());
        EXPECT_FALSE(window->progress.join('|').contains("コピー中 1/"));
    }
}

// Links inside the game folder arrive as what they point to, once; names in
// code page 932 arrive under their Unicode names; the count is what the copy
// copies.
TEST_F(MediumTree, LinksInsideAndCodePage932NamesAreInstalledUnderTheirOwnNames) {
    writeGameFile("game.exe", "exe");
    writeGameFile("docs/readme.txt", "readme");
    link("docs/readme.txt", game() + "/alias.txt");
    link("docs", game() + "/manual");
    // This link sits in docs, which is also reached through manual, so the program must arrive in
    // both folders.
    link("../game.exe", game() + "/docs/program");
    // 表.txt and a folder ゲーム, as an archive unpacked without a code page
    // leaves them.
    writeRaw(QFile::encodeName(game()) + "/\x95\x5c.txt", "hyou");
    QDir().mkpath(game());
    ASSERT_EQ(::mkdir((QFile::encodeName(game()) + "/\x83\x51\x81\x5b\x83\x80").constData(), 0755),
              0);
    writeRaw(QFile::encodeName(game()) + "/\x83\x51\x81\x5b\x83\x80/x.dat", "x");

    ASSERT_EQ(install(), -1);
    EXPECT_EQ(window->messages, QStringList());
    // The two files of docs appear again under manual, which with alias.txt, game.exe and the two
    // code page 932 entries makes the eight files that FileMax must count.
    EXPECT_EQ(installedFiles(),
              QStringList({"alias.txt", "docs/program", "docs/readme.txt", "game.exe",
                           "manual/program", "manual/readme.txt", "ゲーム/x.dat", "表.txt"}));
    EXPECT_EQ(readBytes(programFilesHost("Game/alias.txt")), "readme");
    // The alias must be a real file, since a copied link would still read correctly here while its
    // target exists.
    EXPECT_FALSE(QFileInfo(programFilesHost("Game/alias.txt")).isSymLink());
    EXPECT_EQ(readBytes(programFilesHost("Game/manual/readme.txt")), "readme");
    EXPECT_EQ(readBytes(programFilesHost("Game/表.txt")), "hyou");
    EXPECT_EQ(readBytes(programFilesHost("Game/ゲーム/x.dat")), "x");
    EXPECT_EQ(module->setup().FileMax, 8);
    EXPECT_TRUE(window->progress.contains("label:コピー中 8/8 (87%)"))
        << window->progress.join('|').toStdString();
}

TEST_F(MediumTree, CancelWorksDuringTheCount) {
    struct Row {
        const char* name;
        bool yes;
        int status;
    };
    const Row rows[] = {
        {"No: the install goes on", false, -1},
        {"Yes: the program ends before any copy", true, mdlSetup::kExitCancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        // Four files in four folders keep the count going long enough for a third pass to come.
        for (const char* file : {"a/1.txt", "b/2.txt", "c/3.txt", "d/4.txt"}) {
            writeGameFile(file);
        }
        writeSetup();
        startInstaller();
        ASSERT_EQ(press(Control::cmdNext), -1);
        // Pressed at the third pass while the counting text shows: the
        // count is under way.
        int counting = 0;
        window->onEvents = [&](int) {
            // The counter rises only while the counting text shows, and it equals 3 just once, so
            // Cancel is pressed a single time.
            if (window->text(Control::lblProgress) == "数えています" && ++counting == 3) {
                // The answer is queued before the click because the click itself asks the
                // question.
                window->answers.push_back(row.yes);
                // The handler is called directly, not through press, which would catch
                // ProgramEnded. The exception has to travel out through the running count to the
                // outer press of Next, which returns its status.
                module->cmdCancel_Click();
            }
        };
        EXPECT_EQ(press(Control::cmdNext), row.status);
        EXPECT_EQ(window->questions.size(), 1);
        // After No all four files must arrive, so the interrupted count has to resume without
        // losing any; after Yes there must be none.
        EXPECT_EQ(installedFiles().size(), row.yes ? 0 : 4);
    }
}

}  // namespace
