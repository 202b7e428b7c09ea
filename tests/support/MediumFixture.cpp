// SPDX-License-Identifier: MIT
#include "MediumFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>

#include "HostPath.h"
#include "WinePrefix.h"
#include "clsIni.h"

namespace {

// Turns the setupKeys map into the files and paths an installer test works with. writeSetup writes
// the entries to the medium, and recordHost and keptHost take their folder from
// information.folder, so that key must be set before either is used. Profile files go through
// clsIni, which is given Windows paths, so host paths pass through windowsOf first.
QString below(const QString& folder, const QString& relative) {
    return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
}

}  // namespace

void MediumFixture::SetUp() {
    TestPrefix::SetUp();
    QDir().mkpath(mediumHost());
}

QString MediumFixture::windowsOf(const QString& hostPath) {
    const std::optional<QString> windows = HostPath::toWindows(hostPath);
    // EXPECT is used because ASSERT cannot return from a function that has a result; after the
    // failure the test goes on with an empty path.
    EXPECT_TRUE(windows.has_value()) << hostPath.toStdString();
    return windows.value_or(QString());
}

QString MediumFixture::hostOf(const QString& windowsPath) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    EXPECT_TRUE(host.has_value()) << windowsPath.toStdString();
    return host.value_or(QString());
}

QString MediumFixture::mediumWindows() const { return windowsOf(mediumHost()); }

void MediumFixture::writeSetup() {
    // Puts changes single keys and keeps the rest, so without this a key taken out of setupKeys
    // would survive from an earlier write.
    QFile::remove(mediumHost() + QStringLiteral("/qvsetup.ini"));
    clsIni ini;
    ini.setFile(mediumWindows() + QStringLiteral("\\qvsetup.ini"));
    for (auto it = setupKeys.cbegin(); it != setupKeys.cend(); ++it) {
        // "information.folder" becomes section information and key folder. Every key must hold a
        // dot, since parts[1] is read unconditionally.
        const QStringList parts = it.key().split(QLatin1Char('.'));
        ini.Puts(parts[0], parts[1], it.value());
    }
}

QString MediumFixture::recordHost() const {
    // With information.folder set to Game, this is Documents/Game/rpgsetup.ini of the prefix's
    // user.
    return driveC(QStringLiteral("users/") + WinePrefix::userName() +
                  QStringLiteral("/Documents/") + setupKeys["information.folder"] +
                  QStringLiteral("/rpgsetup.ini"));
}

QString MediumFixture::keptHost() const {
    return WinePrefix::current().keptFolder(setupKeys["information.folder"]);
}

QString MediumFixture::readRecord(const char* key) const {
    clsIni ini;
    ini.setFile(windowsOf(recordHost()));
    // A missing record reads as an empty text, the same as an empty value.
    return ini.Gets("setup", key);
}

void MediumFixture::writeRecord(const char* key, const QString& value) const {
    // Puts does not report a missing folder, so the folder is made first; otherwise the value
    // would be lost silently.
    QDir().mkpath(QFileInfo(recordHost()).path());
    clsIni ini;
    ini.setFile(windowsOf(recordHost()));
    ini.Puts("setup", key, value);
}

QString MediumFixture::programFilesHost(const QString& relative) const {
    return below(driveC(QStringLiteral("Program Files")), relative);
}

QString MediumFixture::desktopHost(const QString& relative) const {
    return below(
        driveC(QStringLiteral("users/") + WinePrefix::userName() + QStringLiteral("/Desktop")),
        relative);
}

QString MediumFixture::programsHost(const QString& relative) const {
    return below(driveC(QStringLiteral("users/") + WinePrefix::userName() +
                        QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")),
                 relative);
}
