// SPDX-License-Identifier: MIT
#pragma once

namespace qvtest {

// While set, libvorbisfile's ov_info reports no stream information to every
// caller in this process (the library's copy loaded with dlopen included):
// the one failure of a real decoder that no file can provoke.
void setStreamInfoMissing(bool missing);

}  // namespace qvtest
