# SPDX-License-Identifier: MIT
# Writes qvogg.pc into the install tree, for the prefix of this install, and
# records it in the install manifest. Run by cmake --install (and by CPack)
# with QVOGG_PC_VERSION, QVOGG_PC_LIBDIR and QVOGG_PC_INCLUDEDIR set.
set(kPcFile "${CMAKE_INSTALL_PREFIX}/${QVOGG_PC_LIBDIR}/pkgconfig/qvogg.pc")
set(kPcText "prefix=${CMAKE_INSTALL_PREFIX}
libdir=\${prefix}/${QVOGG_PC_LIBDIR}
includedir=\${prefix}/${QVOGG_PC_INCLUDEDIR}

Name: qvogg
Description: Converts Ogg Vorbis music into RIFF WAVE files
Version: ${QVOGG_PC_VERSION}
Libs: -L\${libdir} -lqvogg
Cflags: -I\${includedir}
")
message(STATUS "Installing: $ENV{DESTDIR}${kPcFile}")
file(WRITE "$ENV{DESTDIR}${kPcFile}" "${kPcText}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kPcFile}")
