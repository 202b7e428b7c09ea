// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "GameIcon.h"
#include "Shortcut.h"
#include "WinePrefix.h"

// The demo's Windows build under real Wine: the Windows demo medium is
// installed by the walk-through (which ends by pressing the Game button) into
// a fresh prefix that the installer makes, in a home of the test's own; then
// Wine's shell starts the desktop shortcut and GLib the menu entry. The game
// writes where it started and what it is into the file QV_DEMO_REPORT names.
// One Wine boot serves every test, so they share one install.
namespace {

const QString kGameName = QStringLiteral("瑠璃玉の迷宮");

void setEnv(const char* name, const QString& value) {
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ToolRun {
    int status = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
            const QString& workingFolder = QString()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ToolRun result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("did not finish: ") + QString::fromUtf8(process.readAll());
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

class WineGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_root->isValid());
        const QString root = s_root->path();
        const QString home = root + "/home";
        QDir().mkpath(home + "/Desktop");
        setEnv("HOME", home);
        setEnv("XDG_DATA_HOME", home + "/.local/share");
        setEnv("XDG_CONFIG_HOME", home + "/.config");
        setEnv("WINEPREFIX", root + "/prefix");  // made by the installer
        setEnv("WINEDEBUG", "-all");
        // No Mono or Gecko installers at the first boot, and no menu entries
        // of Wine's own: the exported ones are the installer's.
        setEnv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
        if (QStandardPaths::findExecutable("wine").isEmpty()) {
            s_skip = "wine is not installed (scripts/install-deps.sh installs it)";
            return;
        }

        const QString medium = root + "/medium";
        ASSERT_EQ(run("cp", {"-a", QV_WINDOWS_STAGE, medium}).status, 0);
        ASSERT_TRUE(QFile::copy(QV_QVOGG_LIBRARY, medium + "/libqvogg.so"));
        setEnv("QV_DEMO_REPORT", windowsReport("game"));
        const ToolRun walk = run(QV_WALKTHROUGH, {medium, root + "/pictures"});
        s_walk = walk.output;
        ASSERT_EQ(walk.status, 0) << walk.output.toStdString();
    }

    static void TearDownTestSuite() {
        if (s_skip.isEmpty() && s_root) {
            run("wineserver", {"-k"}, 30000);
        }
        s_root.reset();
    }

    void SetUp() override {
        if (!s_skip.isEmpty()) {
            GTEST_SKIP() << s_skip.toStdString();
        }
    }

    static QString reportHost(const char* name) {
        return s_root->path() + "/report-" + QString::fromLatin1(name) + ".txt";
    }
    // The report's path as the game, a Windows program, names it: on Z:.
    static QString windowsReport(const char* name) {
        return "Z:" + QString(reportHost(name)).replace('/', '\\');
    }

    // The report's lines (the start folder, the program) once the game has
    // written it. Wine's first boot of the prefix comes first and can take a
    // while on a cold machine.
    static QStringList waitForReport(const char* name) {
        QDeadlineTimer deadline(240000);
        while (!QFileInfo::exists(reportHost(name)) && !deadline.hasExpired()) {
            QThread::msleep(50);
        }
        QThread::msleep(100);  // the game closes the file right after writing it
        return readText(reportHost(name)).split('\n', Qt::SkipEmptyParts);
    }

    static QString installFolder() { return QStringLiteral("C:\\Program Files\\Ruritama"); }
    static QString programs() {
        return "C:\\users\\" + WinePrefix::userName() +
               "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\" + kGameName +
               ".lnk";
    }

    static std::unique_ptr<QTemporaryDir> s_root;
    static QString s_skip;
    static QString s_walk;
};

std::unique_ptr<QTemporaryDir> WineGame::s_root;
QString WineGame::s_skip;
QString WineGame::s_walk;

// The start folder as Windows names it; Wine names a folder of drive C: by
// that drive, and only a folder outside every drive by Z:.
void expectFolder(const QString& reported, const QString& expected) {
    EXPECT_EQ(reported.toLower(), expected.toLower());
}

TEST_F(WineGame, TheGameButtonStartsTheGameThroughWineInItsFolder) {
    const QStringList report = waitForReport("game");
    ASSERT_EQ(report.size(), 2) << s_walk.toStdString();
    expectFolder(report[0], installFolder());
    EXPECT_EQ(report[1].toLower(), (installFolder() + "\\ruritama.exe").toLower());
}

TEST_F(WineGame, WinesShellStartsTheDesktopShortcutInTheGamesFolder) {
    const QString link =
        "C:\\users\\" + WinePrefix::userName() + "\\Desktop\\" + kGameName + ".lnk";
    const ToolRun info = run("lnkinfo", {QDir::homePath() + "/Desktop/" + kGameName + ".lnk"});
    EXPECT_EQ(info.status, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("Working directory\t\t: " + installFolder() + "\n"))
        << info.output.toStdString();
    // Started from an unrelated folder, as a launcher would.
    setEnv("QV_DEMO_REPORT", windowsReport("lnk"));
    const ToolRun start = run("wine", {"start", link}, 120000, s_root->path());
    EXPECT_EQ(start.status, 0) << start.output.toStdString();
    const QStringList report = waitForReport("lnk");
    ASSERT_EQ(report.size(), 2);
    expectFolder(report[0], installFolder());
    EXPECT_EQ(report[1].toLower(), (installFolder() + "\\ruritama.exe").toLower());
}

TEST_F(WineGame, TheMenuEntryLaunchedByGLibRunsTheGameInItsFolder) {
    const QString entry =
        QDir::homePath() + "/.local/share/applications/wine/Programs/" + kGameName + ".desktop";
    const ToolRun check = run("desktop-file-validate", {entry});
    EXPECT_EQ(check.status, 0) << check.output.toStdString();
    EXPECT_EQ(check.output, QString()) << check.output.toStdString();
    setEnv("QV_DEMO_REPORT", windowsReport("menu"));
    const ToolRun launch = run(QV_SYSTEM_PYTHON, {QV_DESKTOP_READER, "launch", entry});
    EXPECT_EQ(launch.status, 0) << launch.output.toStdString();
    const QStringList report = waitForReport("menu");
    ASSERT_EQ(report.size(), 2);
    expectFolder(report[0], installFolder());
}

TEST_F(WineGame, TheExportedIconIsTheProgramsIconResource) {
    QList<int> sizes;
    for (const QString& file : Shortcut::exportedFiles(programs())) {
        if (!file.endsWith(".png")) {
            continue;
        }
        SCOPED_TRACE(file.toStdString());
        const QImage exported = QImage(file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(exported.isNull());
        EXPECT_EQ(exported.width(), exported.height());
        EXPECT_TRUE(file.contains(QStringLiteral("/%1x%1/").arg(exported.width())));
        sizes.append(exported.width());
        // The resource's own images as they are; the theme's sizes between
        // them made from the next larger one.
        if (exported.width() % 16 == 0) {
            EXPECT_EQ(exported, GameIcon::draw(exported.width()));
        }
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 36, 48}));  // the resource's 16, 32, 48
}

}  // namespace
