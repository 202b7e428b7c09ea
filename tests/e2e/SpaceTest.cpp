// SPDX-License-Identifier: MIT
// What the install step computes it needs before its first file, against
// what the install then really takes on the disk: a new install, a
// re-install over it and a patch, each measured by the blocks of every file
// and folder in the install folder and the record folder before and after.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

#include "InstallFixture.h"
#include "OggSynth.h"

namespace {

// The bytes allocated to each entry below a host folder, the folder itself
// included: what the disk holds for them.
QMap<QString, qint64> allocation(const QString& folder) {
    QMap<QString, qint64> blocks;
    const auto add = [&](const QString& path) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            blocks.insert(path, static_cast<qint64>(st.st_blocks) * 512);
        }
    };
    if (!QFileInfo::exists(folder)) {
        return blocks;
    }
    add(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        add(it.next());
    }
    return blocks;
}

qint64 total(const QMap<QString, qint64>& blocks) {
    qint64 sum = 0;
    for (const qint64 bytes : blocks) {
        sum += bytes;
    }
    return sum;
}

class Space : public InstallFixture {
protected:
    QString recordFolder() const { return QFileInfo(recordHost()).path(); }

    QMap<QString, qint64> measured() const {
        QMap<QString, qint64> blocks = allocation(installedHost());
        for (const QString& folder : {recordFolder(), keptHost()}) {
            const QMap<QString, qint64> record = allocation(folder);
            for (auto it = record.cbegin(); it != record.cend(); ++it) {
                blocks.insert(it.key(), it.value());
            }
        }
        // The kept folder, which holds the installers' lock, is made at
        // start-up, before the space is checked.
        blocks.remove(keptHost());
        return blocks;
    }

    // Next until the finish screen, then Next on it.
    void installThrough() {
        for (int press = 0; press < 3 && !window().isVisible(Control::picFinish); ++press) {
            click(Control::cmdNext);
        }
        ASSERT_TRUE(window().isVisible(Control::picFinish)) << qPrintable(messages().join('\n'));
        click(Control::cmdNext);
        ASSERT_EQ(ended(), mdlSetup::kExitFinished);
    }

    void writeTune(const QString& relative, int32_t rate, int32_t channels, int64_t frames) {
        qvogg::OggSynthOptions options;
        options.rate = rate;
        options.channels = channels;
        options.frames = frames;
        std::string error;
        const QString path = mediumHost() + QLatin1Char('/') + setupKeys["information.folder"] +
                             QLatin1Char('/') + relative;
        ASSERT_TRUE(qvogg::writeOggVorbis(QFile::encodeName(path).toStdString(), options,
                                          qvogg::musicLike(7, rate), &error))
            << error;
    }

    void writeGameBytes(const QString& relative, qsizetype size) {
        writeBytes(mediumHost() + QLatin1Char('/') + setupKeys["information.folder"] +
                       QLatin1Char('/') + relative,
                   QByteArray(size, 'q'));
    }
};

TEST_F(Space, TheComputedNeedIsWhatTheInstallTakes) {
    struct statvfs fs;
    ASSERT_EQ(::statvfs(QFile::encodeName(temp()).constData(), &fs), 0);
    const qint64 block = static_cast<qint64>(fs.f_frsize);

    writeMedium();
    writeGameBytes(QStringLiteral("data/large.bin"), 300000);
    // A sparse file: 64 MiB long, one block of data in its middle.
    {
        QFile sparse(mediumHost() + QLatin1Char('/') + setupKeys["information.folder"] +
                     QStringLiteral("/data/sparse.bin"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.seek(32 << 20));
        sparse.write(QByteArray(4096, 's'));
        ASSERT_TRUE(sparse.resize(64 << 20));
    }

    struct Step {
        const char* name;
        std::function<void()> prepare;
    };
    const Step steps[] = {
        {"a new install", [] {}},
        {"a re-install keeps every file", [] {}},
        {"a patch that grows a file and brings two tunes, one named in capitals",
         [this] {
             setupKeys["information.mode"] = "patch";
             setupKeys["information.version"] = "1.20";
             writeSetup();
             writeGameBytes(QStringLiteral("data/large.bin"), 500000);
             writeTune(QStringLiteral("音楽/Wav-Added.ogg"), 32000, 2, 48001);
             writeTune(QStringLiteral("音楽/WAV-LOUD.OGG"), 22050, 1, 30001);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.prepare();
        const QMap<QString, qint64> before = measured();
        seam = ScriptedModalSeam();
        startInstaller();
        installThrough();
        const QMap<QString, qint64> after = measured();

        const std::optional<InstallNeed::Verdict>& space = program->module().spaceCheck();
        ASSERT_TRUE(space.has_value());
        EXPECT_TRUE(space->fits);
        const InstallNeed::Need& need = space->need;
        const qint64 computed = static_cast<qint64>(need.tree + need.music + need.record);
        const qint64 taken = total(after) - total(before);
        // Within one block for each file or folder the run made or changed.
        qint64 touched = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            touched += before.value(it.key(), -1) != it.value() ? 1 : 0;
        }
        EXPECT_LE(std::abs(computed - taken), block * std::max<qint64>(touched, 1))
            << "computed " << computed << " (tree " << need.tree << ", music " << need.music
            << ", record " << need.record << "), taken " << taken << ", " << touched
            << " entries touched";
        // What the check held against the free space covers it all.
        EXPECT_GE(static_cast<qint64>(space->needed), taken);
    }
    // The sparse file arrived as sparse as it left.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(installedHost("data/sparse.bin")).constData(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, 2 * block);
}

}  // namespace
