// SPDX-License-Identifier: MIT
// Stands in for libvorbisfile's ov_info. The test program exports it
// (ENABLE_EXPORTS), so it takes precedence over the library's definition for
// the test code and for libqvogg.so; it forwards to the real one unless told
// to fail.

#include "StreamInfoOverride.h"

#include <dlfcn.h>
#include <vorbis/vorbisfile.h>

#include <atomic>

namespace {

std::atomic<bool> g_missing{false};

}  // namespace

namespace qvtest {

void setStreamInfoMissing(bool missing) { g_missing = missing; }

}  // namespace qvtest

extern "C" vorbis_info* ov_info(OggVorbis_File* vf, int link) {
    using Real = vorbis_info* (*)(OggVorbis_File*, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ov_info"));
    if (g_missing || real == nullptr) {
        return nullptr;
    }
    return real(vf, link);
}
