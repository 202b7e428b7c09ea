#include "QvoggLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "HostError.h"

QvoggLibrary::QvoggLibrary(QString programFolder, QString libraryName)
    : m_programFolder(std::move(programFolder)), m_libraryName(std::move(libraryName)) {}

QvoggLibrary::~QvoggLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

QString QvoggLibrary::runningProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            const QString program = QString::fromUtf8(buffer.data(), length);
            const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
            return slash <= 0 ? QStringLiteral("/") : program.left(slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void QvoggLibrary::bind() {
    // The file beside the program wins when it loads; one that exists but
    // cannot be loaded is named in the error when the search path fails too.
    QString loaded = m_libraryName;
    QString besideError;
    if (!m_programFolder.isEmpty()) {
        const QString beside = m_programFolder + QLatin1Char('/') + m_libraryName;
        const QByteArray besideBytes = beside.toUtf8();
        if (access(besideBytes.constData(), F_OK) == 0) {
            m_handle = dlopen(besideBytes.constData(), RTLD_NOW | RTLD_LOCAL);
            if (m_handle != nullptr) {
                loaded = beside;
            } else {
                besideError = beside + QStringLiteral(": ") + QString::fromLocal8Bit(dlerror());
            }
        }
    }
    if (m_handle == nullptr) {
        // A name without a slash: the dynamic linker's default search path.
        m_handle = dlopen(m_libraryName.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            QString message = QString::fromLocal8Bit(dlerror());
            if (!besideError.isEmpty()) {
                message = besideError + QStringLiteral("; ") + message;
            }
            throw HostError(QStringLiteral("LoadLibrary"), QString(), m_libraryName, message);
        }
    }
    dlerror();
    void* symbol = dlsym(m_handle, "OggToWavQv");
    if (symbol == nullptr) {
        const char* error = dlerror();
        const QString message = error != nullptr ? QString::fromLocal8Bit(error)
                                                 : QStringLiteral("OggToWavQv のアドレスが空です");
        dlclose(m_handle);
        m_handle = nullptr;
        throw HostError(QStringLiteral("GetProcAddress"), QString(), loaded, message);
    }
    m_function = reinterpret_cast<OggToWavQvFunction>(symbol);
}

int32_t QvoggLibrary::OggToWavQv(const QByteArray& hostPath, int32_t stage) {
    if (m_function == nullptr) {
        bind();
    }
    return m_function(hostPath.constData(), stage);
}
