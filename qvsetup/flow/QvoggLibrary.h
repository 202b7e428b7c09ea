// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "MusicConverter.h"

class HostLibrary;

// The conversion library libqvogg.so, loaded and its OggToWavQv bound by
// name at the first conversion call. The library is looked for in the
// installer's own folder first (the loader never searches the program's
// folder by itself), as a distribution medium ships it, then on the default
// search path: an installed libqvogg.so by its SONAME libqvogg.so.1 first,
// then by the development link libqvogg.so. A library or function that cannot
// be found raises HostError at that call. The library stays loaded until this
// object is destroyed.
class QvoggLibrary : public MusicConverter {
public:
    // programFolder: host folder of the running program; "" searches only the
    // default path. libraryName: the file name to look for; a name other than
    // libqvogg.so is looked for under that name only.
    explicit QvoggLibrary(QString programFolder, QString libraryName = kLibraryName);
    ~QvoggLibrary() override;

    QvoggLibrary(const QvoggLibrary&) = delete;
    QvoggLibrary& operator=(const QvoggLibrary&) = delete;

    int32_t OggToWavQv(const QByteArray& hostPath, int32_t stage) override;
    int lastError() const override { return m_lastError; }

    static inline const QString kLibraryName = QStringLiteral("libqvogg.so");
    static inline const QString kInstalledName = QStringLiteral("libqvogg.so.1");

private:
    using OggToWavQvFunction = int32_t (*)(const char* path, int32_t stage);

    void bind();
    std::unique_ptr<HostLibrary> load() const;

    QString m_programFolder;
    QString m_libraryName;
    std::unique_ptr<HostLibrary> m_library;
    OggToWavQvFunction m_function = nullptr;
    int m_lastError = 0;
};
