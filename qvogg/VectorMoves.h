// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

namespace qvogg {

// Vectors of the GCC vector extension are read from and written to memory
// with memcpy: the PCM lies at an even offset of the image and staged values
// at any offset, and memcpy is the portable way to say so (it compiles to
// unaligned vector moves). Taking the vector by reference keeps vector types
// out of call interfaces.
template <class Vector>
inline __attribute__((always_inline)) void loadInto(Vector& v, const void* from) {
    std::memcpy(&v, from, sizeof v);
}

template <class Vector>
inline __attribute__((always_inline)) void storeFrom(void* to, const Vector& v) {
    std::memcpy(to, &v, sizeof v);
}

}  // namespace qvogg
