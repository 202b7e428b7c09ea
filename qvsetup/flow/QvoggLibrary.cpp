// SPDX-License-Identifier: MIT
#include "QvoggLibrary.h"

#include <QStringList>
#include <cerrno>
#include <utility>

#include "HostError.h"
#include "HostLibrary.h"

QvoggLibrary::QvoggLibrary(QString programFolder, QString libraryName)
    : m_programFolder(std::move(programFolder)), m_libraryName(std::move(libraryName)) {}

QvoggLibrary::~QvoggLibrary() = default;

std::unique_ptr<HostLibrary> QvoggLibrary::load() const {
    // The file beside the program wins when it loads; one that is there but
    // cannot be loaded is named in the error when the search path fails too.
    QString besideError;
    if (!m_programFolder.isEmpty()) {
        const QString beside = m_programFolder + QLatin1Char('/') + m_libraryName;
        if (HostLibrary::isPresent(beside)) {
            try {
                return std::make_unique<HostLibrary>(beside);
            } catch (const HostError& error) {
                besideError = beside + QStringLiteral(": ") + error.message();
            }
        }
    }
    // Names without a slash: the dynamic linker's default search path.
    const QStringList searched = m_libraryName == kLibraryName
                                     ? QStringList{kInstalledName, kLibraryName}
                                     : QStringList{m_libraryName};
    for (qsizetype i = 0;; ++i) {
        try {
            return std::make_unique<HostLibrary>(searched[i]);
        } catch (const HostError& error) {
            if (i + 1 < searched.size()) {
                continue;
            }
            if (besideError.isEmpty()) {
                throw;
            }
            throw HostError(error.operation(), QString(), m_libraryName,
                            besideError + QStringLiteral("; ") + error.message());
        }
    }
}

void QvoggLibrary::bind() {
    std::unique_ptr<HostLibrary> library = load();
    // A library without the function is let go again; the next call looks
    // afresh.
    m_function = reinterpret_cast<OggToWavQvFunction>(library->symbol("OggToWavQv"));
    m_library = std::move(library);
}

int32_t QvoggLibrary::OggToWavQv(const QByteArray& hostPath, int32_t stage) {
    if (m_function == nullptr) {
        bind();
    }
    errno = 0;
    const int32_t result = m_function(hostPath.constData(), stage);
    m_lastError = errno;
    return result;
}
