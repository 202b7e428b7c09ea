// SPDX-License-Identifier: MIT
// The whole installer under faults: each test installs the fault medium with
// fault-install, breaks the run with libqvfault.so, and checks what the user
// was told, that nothing half-written carries a final name, and that a later
// run completes the install exactly as an undisturbed one does.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>
#include <random>

#include "FaultMedium.h"
#include "InstallRun.h"
#include "OggSynth.h"

namespace {

const QString kInstalled = QStringLiteral("/drive_c/Program Files/Quest");
const QString kRecord = QStringLiteral("/drive_c/users/%1/Documents/Quest/rpgsetup.ini");
const QString kShortcuts[] = {
    QStringLiteral("/drive_c/users/%1/Desktop/Quest.desktop"),
    QStringLiteral("/drive_c/users/%1/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/"
                   "Quest.desktop")};

QString userName() {
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    return user.isEmpty() ? QStringLiteral("root") : user;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// What an install leaves that must not differ between two runs: the install
// folder, the install record, and which shortcuts exist (their contents name
// the prefix's own host paths).
struct Installed {
    QMap<QString, QString> folder;
    QByteArray record;
    QString shortcuts;
};

class FaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(FaultMedium::make(medium()));
    }

    QString medium() const { return m_temp.path() + QStringLiteral("/medium"); }
    QString game() const { return medium() + QStringLiteral("/Quest"); }
    QString home(const QString& run) const { return m_temp.path() + QLatin1Char('/') + run; }
    QString prefix(const QString& run) const { return home(run) + QStringLiteral("/prefix"); }

    RunResult install(const QString& run, const Faults& faults = {}) {
        return runInstaller(home(run), prefix(run), medium(), faults);
    }

    Installed installed(const QString& run) const {
        Installed result;
        result.folder = snapshot(prefix(run) + kInstalled);
        result.record = readAll(prefix(run) + kRecord.arg(userName()));
        for (const QString& shortcut : kShortcuts) {
            result.shortcuts += QFile::exists(prefix(run) + shortcut.arg(userName())) ? '1' : '0';
        }
        return result;
    }

    // An undisturbed install of the medium, once per test.
    const Installed& reference() {
        if (!m_reference) {
            const RunResult run = install(QStringLiteral("reference"), withMoments());
            EXPECT_TRUE(run.exited && run.status == 0) << qPrintable(run.transcript);
            m_referenceMoments = run.moments;
            m_reference = installed(QStringLiteral("reference"));
        }
        return *m_reference;
    }
    const QStringList& referenceMoments() {
        reference();
        return m_referenceMoments;
    }

    static Faults withMoments() {
        Faults faults;
        faults.logMoments = true;
        return faults;
    }

    // After a disturbed run, a plain one in the same prefix must leave what
    // an undisturbed install leaves.
    void expectRerunCompletes(const QString& run) {
        const RunResult again = install(run);
        EXPECT_TRUE(again.exited && again.status == 0) << qPrintable(again.transcript);
        const Installed now = installed(run);
        EXPECT_EQ(differences(reference().folder, now.folder), QString());
        EXPECT_EQ(now.record, reference().record);
        EXPECT_EQ(now.shortcuts, reference().shortcuts);
    }

    // Every file of the install folder that carries a name of the medium's
    // game tree holds exactly the medium's bytes, and no other file is there
    // but complete music copies of the undisturbed install.
    void expectNothingHalfWritten(const QString& run) {
        const QString folder = prefix(run) + kInstalled;
        const QMap<QString, QString> now = snapshot(folder);
        const QMap<QString, QString> source = snapshot(game());
        const Installed& whole = reference();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            if (!it.value().startsWith(QLatin1String("file"))) {
                continue;
            }
            const QString name = it.key();
            if (source.contains(name)) {
                EXPECT_EQ(readAll(folder + QLatin1Char('/') + name),
                          readAll(game() + QLatin1Char('/') + name));
            } else {
                // Permission bits aside: the check file is made read-only
                // only when the install finishes.
                EXPECT_EQ(it.value().section(QLatin1Char(' '), 2),
                          whole.folder.value(name).section(QLatin1Char(' '), 2));
            }
        }
    }

    QTemporaryDir m_temp;
    std::optional<Installed> m_reference;
    QStringList m_referenceMoments;
};

QString transcript(const RunResult& run) { return run.transcript; }

// --- A full disk ---------------------------------------------------------

TEST_F(FaultsTest, FullDiskDuringTheTreeCopyStopsWithAMessageAndALaterRunCompletes) {
    qint64 treeBytes = 0;
    for (const QString& entry : snapshot(game())) {
        if (entry.startsWith(QLatin1String("file"))) {
            treeBytes += entry.section(QLatin1Char(' '), 2, 2).toLongLong();
        }
    }
    Faults faults;
    faults.space = treeBytes / 2;
    const RunResult run = install(QStringLiteral("full"), faults);
    ASSERT_TRUE(run.exited) << qPrintable(transcript(run));
    EXPECT_EQ(run.status, 1) << qPrintable(transcript(run));
    ASSERT_EQ(run.boxes.size(), 1) << qPrintable(transcript(run));
    EXPECT_TRUE(run.boxes[0].startsWith(QStringLiteral("ファイルをコピーできませんでした。")))
        << qPrintable(run.boxes[0]);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("ディスクの空き容量が足りません (ENOSPC)")))
        << qPrintable(run.boxes[0]);
    expectNothingHalfWritten(QStringLiteral("full"));
    expectRerunCompletes(QStringLiteral("full"));
}

TEST_F(FaultsTest, FullDiskDuringTheMusicWritesStopsTheInstallAndALaterRunCompletes) {
    // Room for the record, the game tree and the help file, and half of the
    // first music copy: the disk tells the folder step it has room (its free
    // space is the real disk's), the WAV write then finds it full.
    qint64 before = 0;
    for (auto it = reference().folder.cbegin(); it != reference().folder.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("file")) &&
            !it.key().endsWith(QLatin1String(".wav"))) {
            before += it.value().section(QLatin1Char(' '), 2, 2).toLongLong();
        }
    }
    Faults faults;
    faults.space = before + 60 + 40000;
    const RunResult run = install(QStringLiteral("full"), faults);
    ASSERT_TRUE(run.exited) << qPrintable(transcript(run));
    // The write that failed ends the install as a failing copy does, naming
    // the copy and the reason; the finish screen never comes.
    EXPECT_EQ(run.status, 1) << qPrintable(transcript(run));
    ASSERT_EQ(run.boxes.size(), 1) << qPrintable(transcript(run));
    EXPECT_TRUE(run.boxes[0].startsWith(QStringLiteral("ファイルに書き込めませんでした。")) &&
                run.boxes[0].contains(QStringLiteral(".wav")) &&
                run.boxes[0].contains(QStringLiteral("ディスクの空き容量が足りません (ENOSPC)")))
        << qPrintable(run.boxes[0]);
    for (const QString& screen : run.screens) {
        EXPECT_FALSE(screen.contains(QStringLiteral("インストールが終わりました")))
            << qPrintable(screen);
    }
    expectNothingHalfWritten(QStringLiteral("full"));
    expectRerunCompletes(QStringLiteral("full"));
}

// A disk that says it has less room than the install needs: the folder step
// refuses the folder before anything is written, in the window as for a
// full drive, in the console with the figures.
TEST_F(FaultsTest, TooSmallDiskIsRefusedAtTheFolderStepWithNothingWritten) {
    const QString installFolder = QStringLiteral("/drive_c/Program Files/Quest");
    const QString record = kRecord.arg(userName());
    Faults faults;
    // Less than the game tree alone, yet 2 MB as the folder screen rounds it:
    // more than the full drive the folder step refused before.
    faults.free = 1600 * 1024;

    const RunResult window = install(QStringLiteral("window"), faults);
    ASSERT_TRUE(window.exited) << qPrintable(transcript(window));
    ASSERT_FALSE(window.boxes.isEmpty()) << qPrintable(transcript(window));
    EXPECT_EQ(window.boxes[0], QStringLiteral("このフォルダにはインストールできません。"));
    // Back on the folder screen, which the walk then leaves with Cancel.
    EXPECT_EQ(window.status, 2) << qPrintable(transcript(window));
    EXPECT_FALSE(QFileInfo::exists(prefix(QStringLiteral("window")) + installFolder));
    EXPECT_FALSE(readAll(prefix(QStringLiteral("window")) + record).contains("path"));

    struct Row {
        const char* mode;
        int status;  // --silent ends, --text asks again (and meets the end of its input)
    };
    for (const Row& row : {Row{"--silent", 1}, Row{"--text", 2}}) {
        SCOPED_TRACE(row.mode);
        const QString run = QString::fromLatin1(row.mode).mid(2);
        // The text wizard: Next, the offered folder, Next; then the folder
        // is asked for again, and the input ends.
        QDir().mkpath(home(run));
        QFile typed(home(run) + QStringLiteral("/run-input.txt"));
        ASSERT_TRUE(typed.open(QIODevice::WriteOnly));
        typed.write("n\n\nn\n");
        typed.close();
        const RunResult console =
            runInstaller(home(run), prefix(run), medium(), faults, {QString::fromLatin1(row.mode)});
        ASSERT_TRUE(console.exited) << qPrintable(transcript(console));
        EXPECT_EQ(console.status, row.status) << qPrintable(transcript(console));
        EXPECT_TRUE(console.transcript.contains(QRegularExpression(QStringLiteral(
            "インストールには [0-9]+ MB が必要ですが、C:.*Quest.* のディスクの空きは 1 MB です"))))
            << qPrintable(transcript(console));
        if (row.status == 2) {
            EXPECT_EQ(console.transcript.count(QStringLiteral("> [")), 2)
                << qPrintable(transcript(console));
        }
        EXPECT_FALSE(QFileInfo::exists(prefix(run) + installFolder));
    }
}

// --- Kills -----------------------------------------------------------------

bool inPrefixMaking(const QString&, const QString& path) {
    return !path.contains(QLatin1String("/Program Files/Quest")) &&
           !path.contains(QLatin1String("rpgsetup.ini")) &&
           !path.endsWith(QLatin1String(".desktop")) &&
           !path.contains(QLatin1String(".Quest.desktop"));
}

class KillTest : public FaultsTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillTest, ARerunAfterAKillLeavesWhatAnUndisturbedInstallLeaves) {
    const QStringList& moments = referenceMoments();
    ASSERT_FALSE(moments.isEmpty());
    // The phases, in the order of the install: the prefix made on first use,
    // the install record and the tree copy, the music conversion, and the
    // finishing actions (attributes, shortcuts, the record's version).
    QList<QList<int>> phases(4);
    bool seenMusic = false;
    for (const QString& line : moments) {
        const int n = line.section(QLatin1Char(' '), 0, 0).toInt();
        const QString operation = line.section(QLatin1Char(' '), 1, 1);
        const QString path = line.section(QLatin1Char(' '), 2);
        const bool music =
            path.endsWith(QLatin1String(".wav")) || path.contains(QLatin1String("/.qvogg-"));
        seenMusic = seenMusic || music;
        int phase;
        if (music) {
            phase = 2;
        } else if (seenMusic) {
            phase = 3;
        } else if (inPrefixMaking(operation, path) && phases[1].isEmpty()) {
            phase = 0;
        } else {
            phase = 1;
        }
        phases[phase] << n;
    }
    const int phase = GetParam();
    QList<int> chosen = phases[phase];
    ASSERT_FALSE(chosen.isEmpty());
    // At most 16 moments of a phase, spread evenly with a fixed random offset
    // in each stretch, so that every run kills at the same moments.
    constexpr int kMost = 16;
    if (chosen.size() > kMost) {
        std::mt19937 random(1234 + phase);
        QList<int> spread;
        for (int i = 0; i < kMost; ++i) {
            const int first = static_cast<int>(i * chosen.size() / kMost);
            const int last = static_cast<int>((i + 1) * chosen.size() / kMost) - 1;
            spread << chosen[std::uniform_int_distribution<int>(first, last)(random)];
        }
        chosen = spread;
    }
    for (const int moment : chosen) {
        const QString line = moments[moment - 1];
        SCOPED_TRACE(("killed at " + line).toStdString());
        const QString run = QStringLiteral("kill-%1").arg(moment);
        Faults faults;
        faults.killAt = moment;
        const RunResult killed = install(run, faults);
        ASSERT_FALSE(killed.exited) << qPrintable(transcript(killed));
        ASSERT_EQ(killed.status, SIGKILL) << qPrintable(transcript(killed));
        expectRerunCompletes(run);
        QDir(home(run)).removeRecursively();
    }
}

// A removal after a kill during the tree copy removes every file the copy
// left whole: what is about to be copied is listed before the first copy,
// so no moment of the copy leaves a file of the install unlisted.
TEST_F(FaultsTest, ARemovalAfterAKillDuringTheCopyLeavesNoFileOfTheInstall) {
    QList<int> copying;
    for (const QString& line : referenceMoments()) {
        const QString path = line.section(QLatin1Char(' '), 2);
        if (path.contains(kInstalled) && !path.endsWith(QLatin1String(".wav")) &&
            !path.contains(QLatin1String("/.qvogg-"))) {
            copying << line.section(QLatin1Char(' '), 0, 0).toInt();
        }
    }
    ASSERT_GE(copying.size(), 4);
    // The first moments, when nothing has been told of yet, and a few
    // spread over the rest.
    QList<int> chosen = {copying[0], copying[1], copying[2]};
    for (int i = 1; i <= 4; ++i) {
        chosen << copying[static_cast<qsizetype>(i * (copying.size() - 1) / 4)];
    }
    for (const int moment : chosen) {
        SCOPED_TRACE(("killed at " + referenceMoments()[moment - 1]).toStdString());
        const QString run = QStringLiteral("kill-remove-%1").arg(moment);
        Faults faults;
        faults.killAt = moment;
        const RunResult killed = install(run, faults);
        ASSERT_FALSE(killed.exited) << qPrintable(transcript(killed));
        const RunResult removed =
            runInstaller(home(run), prefix(run), medium(), {},
                         {QStringLiteral("--silent"), QStringLiteral("--uninstall")});
        ASSERT_TRUE(removed.exited) << qPrintable(transcript(removed));
        QStringList left;
        QDirIterator it(prefix(run) + kInstalled, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            left << it.next();
        }
        EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join('\n') + transcript(removed));
        QDir(home(run)).removeRecursively();
    }
}

std::string phaseName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"MakingThePrefix", "CopyingTheTree", "ConvertingTheMusic",
                                         "Finishing"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Phases, KillTest, ::testing::Values(0, 1, 2, 3), phaseName);

// --- The medium ------------------------------------------------------------

TEST_F(FaultsTest, ReadOnlyMediumInstallsAndItsFilesArriveReadOnly) {
    // Every file and folder of the medium without write permission, and the
    // medium's file system refusing every change.
    const QString root = QFileInfo(medium()).canonicalFilePath();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext()) {
        paths << it.next();
    }
    for (const QString& path : paths) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), st.st_mode & ~0222), 0);
    }
    Faults faults;
    faults.readOnly = root;
    const RunResult run = install(QStringLiteral("cdrom"), faults);
    EXPECT_TRUE(run.exited && run.status == 0) << qPrintable(transcript(run));
    EXPECT_TRUE(run.boxes.isEmpty()) << qPrintable(transcript(run));

    // As from a read-only disc on Windows: each copy is read-only, but for the
    // lmt file, which the finish makes writable; folders and music copies are
    // the installer's own and writable.
    const QMap<QString, QString> now = snapshot(prefix(QStringLiteral("cdrom")) + kInstalled);
    for (auto entry = reference().folder.cbegin(); entry != reference().folder.cend(); ++entry) {
        SCOPED_TRACE(entry.key().toStdString());
        QString expected = entry.value();
        const bool copied = entry.value().startsWith(QLatin1String("file")) &&
                            !entry.key().endsWith(QLatin1String(".wav")) &&
                            entry.key() != QLatin1String("save/limit.dat");
        if (copied) {
            const int mode = expected.section(QLatin1Char(' '), 1, 1).toInt(nullptr, 8) & ~0222;
            expected = expected.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') +
                       QString::number(mode, 8) + QLatin1Char(' ') +
                       expected.section(QLatin1Char(' '), 2);
        }
        EXPECT_EQ(now.value(entry.key()), expected);
    }
    EXPECT_EQ(now.size(), reference().folder.size());
}

TEST_F(FaultsTest, UnreadableSourceFileStopsWithAMessageAndALaterRunCompletes) {
    Faults faults;
    faults.unreadable =
        QFileInfo(game() + QStringLiteral("/data/maps/part3.dat")).canonicalFilePath();
    const RunResult run = install(QStringLiteral("unreadable"), faults);
    ASSERT_TRUE(run.exited) << qPrintable(transcript(run));
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.boxes.size(), 1) << qPrintable(transcript(run));
    EXPECT_TRUE(run.boxes[0].startsWith(QStringLiteral("ファイルをコピーできませんでした。")) &&
                run.boxes[0].contains(QStringLiteral("\\Quest\\data\\maps\\part3.dat")) &&
                run.boxes[0].contains(QStringLiteral("アクセスする権限がありません (EACCES)")))
        << qPrintable(run.boxes[0]);
    // What was copied before stays: the files listed before it.
    const QString installedHost = prefix(QStringLiteral("unreadable")) + kInstalled;
    EXPECT_TRUE(QFile::exists(installedHost + QStringLiteral("/data/maps/part2.dat")));
    EXPECT_FALSE(QFile::exists(installedHost + QStringLiteral("/data/maps/part3.dat")));
    expectNothingHalfWritten(QStringLiteral("unreadable"));
    expectRerunCompletes(QStringLiteral("unreadable"));
}

TEST_F(FaultsTest, DamagedMusicAmongGoodTunesIsNamedOrConvertedAsFarAsItDecodes) {
    const QString music = game() + QStringLiteral("/music/");
    // A tune with a hole in the middle of its pages: decoding fails part-way.
    qvogg::OggSynthOptions options;
    options.frames = 66150;
    ASSERT_TRUE(qvogg::writeOggVorbis((music + QStringLiteral("Wav-Broken.ogg")).toStdString(),
                                      options, qvogg::musicLike(7, options.rate)));
    QFile broken(music + QStringLiteral("Wav-Broken.ogg"));
    ASSERT_TRUE(broken.open(QIODevice::ReadWrite));
    QByteArray bytes = broken.readAll();
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    }
    ASSERT_TRUE(broken.seek(0) && broken.write(bytes) == bytes.size());
    broken.close();
    // A tune cut off before its first complete page of audio: libvorbisfile
    // opens it as a stream without samples.
    QFile town(music + QStringLiteral("Wav-Town.ogg"));
    ASSERT_TRUE(town.resize(town.size() * 6 / 10));

    const RunResult run = install(QStringLiteral("damaged"));
    EXPECT_TRUE(run.exited && run.status == 0) << qPrintable(transcript(run));
    ASSERT_EQ(run.boxes.size(), 1) << qPrintable(transcript(run));
    EXPECT_EQ(run.boxes[0], QStringLiteral("次の音楽ファイルは変換できませんでした。\\n"
                                           "C:\\Program Files\\Quest\\music\\Wav-Broken.ogg"));

    const QMap<QString, QString> now =
        snapshot(prefix(QStringLiteral("damaged")) + kInstalled + QStringLiteral("/music"));
    EXPECT_FALSE(now.contains(QStringLiteral("Wav-Broken.wav")));
    EXPECT_FALSE(now.contains(QStringLiteral("Midi-Broken.wav")));
    EXPECT_EQ(now.value(QStringLiteral("Wav-Battle.wav")),
              reference().folder.value(QStringLiteral("music/Wav-Battle.wav")));
    // Empty images: the header alone.
    EXPECT_EQ(now.value(QStringLiteral("Wav-Town.wav")).section(QLatin1Char(' '), 2, 2),
              QStringLiteral("46"));
    EXPECT_EQ(now.value(QStringLiteral("Midi-Town.wav")).section(QLatin1Char(' '), 2, 2),
              QStringLiteral("46"));
}

// --- The setup description ---------------------------------------------------

TEST_F(FaultsTest, BrokenSetupDescriptionsEndCleanlyOrInstallWithWhatTheyHold) {
    QByteArray junk;
    for (int i = 0; i < 3000; ++i) {
        junk.append(static_cast<char>((i * 131 + 7) % 256));
    }
    struct Row {
        const char* name;
        bool present;
        QByteArray bytes;
        int status;
        QString firstBox;  // how the first message box begins; "" for none
    };
    // Without a file, or without a game folder name in it, the installer
    // knows no path to build on: it names the setup description and ends;
    // so it does for a NUL byte, rather than cut a value there.
    const QString missing = QStringLiteral("セットアップ情報ファイルが見つかりません。");
    const QString noFolder = QStringLiteral(
        "セットアップ情報ファイルにゲームのフォルダ名 ([information] の folder) がありません。");
    const Row rows[] = {
        {"missing", false, {}, 1, missing},
        {"empty", true, {}, 1, noFolder},
        {"binary junk", true, junk, 1,
         QStringLiteral("セットアップ情報ファイルの 2 行目に NUL 文字があります。")},
        // Read as code page 932: every text garbled, every ASCII value intact,
        // so the install itself goes through.
        {"UTF-8", true, FaultMedium::setupText().toUtf8(), 0, QString()},
    };
    const QString description = medium() + QStringLiteral("/qvsetup.ini");
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(description);
        if (row.present) {
            QFile file(description);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                        file.write(row.bytes) == row.bytes.size());
        }
        const RunResult run = install(QStringLiteral("setup-%1").arg(n++));
        EXPECT_TRUE(run.exited) << qPrintable(transcript(run));
        EXPECT_EQ(run.status, row.status) << qPrintable(transcript(run));
        if (row.firstBox.isEmpty()) {
            EXPECT_TRUE(run.boxes.isEmpty()) << qPrintable(transcript(run));
        } else {
            EXPECT_TRUE(run.boxes.value(0).startsWith(row.firstBox)) << qPrintable(transcript(run));
        }
    }
}

}  // namespace
