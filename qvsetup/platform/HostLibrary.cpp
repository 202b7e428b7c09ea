// SPDX-License-Identifier: MIT
#include "HostLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>

#include "SystemError.h"

namespace {

// Ties a dynamically loaded library to an object's lifetime and turns the loader's failures into
// HostError. The constructor opens the library, symbol looks addresses up in it, and the
// destructor closes it, so an address must not be used after its object is gone.
QString loaderMessage(const char* fallback) {
    const char* message = dlerror();
    return QString::fromLocal8Bit(message != nullptr ? message : fallback);
}

}  // namespace

HostLibrary::HostLibrary(const QString& hostPath) : m_path(hostPath) {
    m_handle = dlopen(m_path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        // Throwing from the constructor means the destructor never runs for this object, so
        // dlclose is not given a null handle.
        throwHostError(HostOperation::LoadLibrary, QString(), m_path,
                       loaderMessage("cannot be loaded"));
    }
}

HostLibrary::~HostLibrary() { dlclose(m_handle); }

bool HostLibrary::isPresent(const QString& hostPath) {
    return access(hostPath.toUtf8().constData(), F_OK) == 0;
}

void* HostLibrary::symbol(const char* name) const {
    // dlerror is cleared first: a symbol may legitimately resolve to null,
    // and only a fresh error tells that apart from a missing one.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        // Null with an error is a missing symbol; null without one is a symbol whose address is
        // null, which is refused too.
        const char* error = dlerror();
        throwHostError(HostOperation::GetProcAddress, QString(), m_path,
                       error != nullptr
                           ? QString::fromLocal8Bit(error)
                           : QCoreApplication::translate("HostLibrary", "%1 のアドレスが空です")
                                 .arg(QString::fromLatin1(name)));
    }
    return address;
}
