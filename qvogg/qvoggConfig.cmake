# SPDX-License-Identifier: MIT
# find_package(qvogg): the imported target qvogg::qvogg, libqvogg.so with the
# include folder of qvogg.h. The library brings its decoder inside it, so a
# program linking it needs nothing else.
include(${CMAKE_CURRENT_LIST_DIR}/qvoggTargets.cmake)
