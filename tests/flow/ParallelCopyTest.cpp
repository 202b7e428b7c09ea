// SPDX-License-Identifier: MIT
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "FlowFixture.h"
#include "clsSetup.h"

namespace {

// The install step's tree copy with several copy workers, through the real
// module and a recording window.
class ParallelCopy : public FlowFixture {
protected:
    // A tree of files in the walk's order: each folder's files, then its
    // subfolders. One file in five is large enough to be in flight a while.
    void writeTree(int folders, int filesPerFolder) {
        order.clear();
        for (int f = 0; f < folders; ++f) {
            for (int i = 0; i < filesPerFolder; ++i) {
                const QString name = QStringLiteral("d%1/f%2.dat")
                                         .arg(f, 2, 10, QLatin1Char('0'))
                                         .arg(i, 3, 10, QLatin1Char('0'));
                const int size = i % 5 == 0 ? 300000 : 100 + 37 * i;
                writeGameFile(name, QByteArray(size, static_cast<char>('a' + (f + i) % 26)));
                order << name;
            }
        }
        writeBytes(mediumHost() + "/manual.html", "help");
        writeSetup();
    }

    void setWorkers(int workers) { setEnv("QVSETUP_COPY_WORKERS", QString::number(workers)); }

    QString installed(const QString& relative) const {
        return programFilesHost("Game/" + relative);
    }
    QString source(const QString& relative) const { return mediumHost() + "/Game/" + relative; }

    bool copiedWhole(const QString& relative) const {
        return QFile::exists(installed(relative)) &&
               readBytes(installed(relative)) == readBytes(source(relative));
    }

    // Every entry under the install folder whose name starts with a dot: a
    // temporary file left behind.
    QStringList hiddenEntries() const {
        QStringList hidden;
        QDirIterator it(installed(QString()),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith('.')) {
                hidden << path;
            }
        }
        return hidden;
    }

    // The files of the game tree that the install manifest lists as
    // written, relative, with '/'.
    QStringList listedFiles() const {
        const QString manifest = keptHost() + QStringLiteral("/qvsetup-manifest.txt");
        QStringList files;
        for (const QString& line : QString::fromUtf8(readBytes(manifest)).split('\n')) {
            const QString path = line.section('\t', -1);
            const qsizetype at = path.indexOf(QStringLiteral("\\Game\\"));
            if (line.startsWith(QStringLiteral("file\t")) && at >= 0) {
                files << path.mid(at + 6).replace('\\', '/');
            }
        }
        return files;
    }

    // The number of the file a copy label announces ("コピー中 7/40 (15%)").
    static int announced(const QString& label) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^コピー中 ([0-9]+)/")).match(label);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    // Runs the install step with the workers; at every event pass of the
    // copy, every file before the announced one must be there whole.
    QStringList installWith(int workers) {
        freshRow();
        writeTree(6, 15);
        setWorkers(workers);
        startInstaller();
        EXPECT_EQ(press(Control::cmdNext), -1);
        window->onEvents = [&](int) {
            const int current = announced(window->text(Control::lblProgress));
            for (int i = 0; i + 1 < current; ++i) {
                ASSERT_TRUE(copiedWhole(order[i])) << order[i].toStdString();
            }
        };
        EXPECT_EQ(press(Control::cmdNext), -1);
        EXPECT_EQ(module->setup().Step, 3);
        return window->progress;
    }

    QStringList order;
};

TEST_F(ParallelCopy, ProgressIsTheSameWithAnyNumberOfWorkers) {
    const QStringList alone = installWith(1);
    ASSERT_FALSE(alone.isEmpty());
    for (const int workers : {2, 3, 8, 15}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(installWith(workers), alone);
        for (const QString& file : order) {
            EXPECT_TRUE(copiedWhole(file)) << file.toStdString();
        }
        EXPECT_EQ(hiddenEntries(), QStringList());
    }
}

TEST_F(ParallelCopy, CancelStartsNoFurtherFileAndLeavesOnlyWholeOnes) {
    struct Row {
        const char* name;
        bool yes;
        int status;
    };
    const Row rows[] = {
        {"Yes: the program ends", true, mdlSetup::kExitCancelled},
        {"No: the install goes on", false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        writeTree(20, 40);
        setWorkers(4);
        startInstaller();
        ASSERT_EQ(press(Control::cmdNext), -1);
        QStringList present;
        // Cancel is pressed while the fifth file is announced.
        window->onEvents = [&](int) {
            if (announced(window->text(Control::lblProgress)) == 5 && window->questions.isEmpty()) {
                window->answers.push_back(row.yes);
                module->cmdCancel_Click();
            }
        };
        EXPECT_EQ(press(Control::cmdNext), row.status);
        EXPECT_EQ(window->questions.size(), 1);
        EXPECT_EQ(hiddenEntries(), QStringList());
        int copied = 0;
        const QStringList listed = listedFiles();
        for (const QString& file : order) {
            if (QFile::exists(installed(file))) {
                EXPECT_TRUE(copiedWhole(file)) << file.toStdString();
                EXPECT_TRUE(listed.contains(file)) << "not in the manifest: " << file.toStdString();
                ++copied;
            }
        }
        if (row.yes) {
            EXPECT_GE(copied, 4);
            EXPECT_LT(copied, order.size());
        } else {
            EXPECT_EQ(copied, order.size());
        }
    }
}

TEST_F(ParallelCopy, AFailedCopyEndsWithItsMessageWhileTheOthersFinish) {
    for (const int workers : {1, 4, 15}) {
        SCOPED_TRACE(workers);
        freshRow();
        writeTree(4, 30);
        setWorkers(workers);
        // A folder where a file is to go: that file cannot be copied.
        const int failing = 47;
        QDir().mkpath(installed(order[failing]));
        startInstaller();
        ASSERT_EQ(press(Control::cmdNext), -1);
        EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitError);
        ASSERT_EQ(window->messages.size(), 1);
        EXPECT_TRUE(window->messages[0].contains(QString(order[failing]).replace('/', '\\')))
            << window->messages[0].toStdString();
        // The copy label stopped at the failing file.
        EXPECT_EQ(announced(window->text(Control::lblProgress)), failing + 1);
        const QStringList listed = listedFiles();
        for (int i = 0; i < order.size(); ++i) {
            EXPECT_EQ(listed.contains(order[i]), i != failing && QFile::exists(installed(order[i])))
                << order[i].toStdString();
            if (i < failing) {
                EXPECT_TRUE(copiedWhole(order[i])) << order[i].toStdString();
            } else if (i > failing && QFile::exists(installed(order[i]))) {
                EXPECT_TRUE(copiedWhole(order[i])) << order[i].toStdString();
            }
        }
        EXPECT_EQ(hiddenEntries(), QStringList());
    }
}

}  // namespace
