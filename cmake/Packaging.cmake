# SPDX-License-Identifier: MIT
# The Debian packages, built by CPack from the install (scripts/package.sh),
# one per install component, split as Debian splits a library:
#
#   libqvogg1      the runtime library libqvogg.so.1, with its shlibs and
#                  symbols files and the ldconfig trigger
#   libqvogg-dev   the link libqvogg.so, qvogg.h, qvogg.pc, the CMake package
#   qvogg-tools    qvogg-convert (no Qt)
#   qvsetup        the installer, which loads libqvogg.so.1
#
# A program linked against the library then depends on libqvogg1 only. The
# library dependencies of the programs are computed by dpkg-shlibdeps; what
# the installer needs beyond libraries (the Qt platform plugins that open its
# window, a Japanese font, the Qt translations, xdg-open, Wine) is named here.
# DebianFiles.cmake finishes each package's files.
set(QV_DEB_MAINTAINER "The qvsetup authors <qvsetup@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libqvogg1 libqvogg-dev qvogg-tools qvsetup)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_NAME qvsetup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qvsetup authors")
set(CPACK_PACKAGE_CONTACT ${QV_DEB_MAINTAINER})
# No package-wide summary: CPack would put it above each package's own.
# Installed with DESTDIR under the prefix /usr, so that the install knows
# its final prefix (qvogg.pc names it).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# Stripped by DebianFiles.cmake, as Debian strips (.comment and .note too).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qvsetup)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shlibs file is written from debian/shlibs.in, not by CPack.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(kDebian ${CMAKE_CURRENT_LIST_DIR}/debian)
set(kDebianOut ${CMAKE_BINARY_DIR}/debian)

# The symbols file lists the library's exports, read from its version script.
file(STRINGS ${PROJECT_SOURCE_DIR}/qvogg/qvogg.map kMapLines REGEX "^ +[A-Za-z_][A-Za-z0-9_]*;")
set(kSymbolLines "")
foreach(line IN LISTS kMapLines)
  string(STRIP "${line}" symbol)
  string(REPLACE ";" "" symbol "${symbol}")
  string(APPEND kSymbolLines " ${symbol}@Base ${PROJECT_VERSION}\n")
endforeach()
string(STRIP "${kSymbolLines}" kSymbolLines)
set(kSymbolLines " ${kSymbolLines}")
configure_file(${kDebian}/symbols.in ${kDebianOut}/symbols @ONLY)
configure_file(${kDebian}/shlibs.in ${kDebianOut}/shlibs @ONLY)

set(kLibraryVersion "${PROJECT_VERSION}")

# libqvogg1. dpkg-shlibdeps is not run by CPack here: CPack would then add
# maintainer scripts that call ldconfig, which the trigger does instead.
# DebianFiles.cmake runs it and sets the package's dependencies.
set(CPACK_DEBIAN_LIBQVOGG1_PACKAGE_NAME libqvogg1)
set(CPACK_DEBIAN_LIBQVOGG1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBQVOGG1_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBQVOGG1_PACKAGE_CONTROL_EXTRA
    "${kDebianOut}/shlibs;${kDebianOut}/symbols;${kDebian}/triggers")
set(CPACK_DEBIAN_LIBQVOGG1_DESCRIPTION
    "Ogg Vorbis to WAV conversion library of the qvsetup installer
libqvogg decodes an Ogg Vorbis file into 16-bit PCM, can reduce it (half
the sample rate through a smoothing filter, one channel, 8 bits per
sample) and writes it as a RIFF WAVE file, atomically. Long tunes are
decoded on several cores.

This package holds the runtime library libqvogg.so.1.")

set(CPACK_DEBIAN_LIBQVOGG-DEV_PACKAGE_NAME libqvogg-dev)
set(CPACK_DEBIAN_LIBQVOGG-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBQVOGG-DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBQVOGG-DEV_PACKAGE_DEPENDS "libqvogg1 (= ${kLibraryVersion})")
set(CPACK_DEBIAN_LIBQVOGG-DEV_DESCRIPTION
    "Ogg Vorbis to WAV conversion library - development files
libqvogg decodes an Ogg Vorbis file into 16-bit PCM, can reduce it (half
the sample rate through a smoothing filter, one channel, 8 bits per
sample) and writes it as a RIFF WAVE file, atomically.

This package holds what programs build against it with: the header
qvogg.h, the link libqvogg.so, qvogg.pc for pkg-config and the CMake
package qvogg (the target qvogg::qvogg).")

# The library of the package being built has no shlibs file installed yet:
# dpkg-shlibdeps finds it in the build and leaves it out, and the dependency
# is named here as the shlibs file names it.
set(CPACK_DEBIAN_QVOGG-TOOLS_PACKAGE_NAME qvogg-tools)
set(CPACK_DEBIAN_QVOGG-TOOLS_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_QVOGG-TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_QVOGG-TOOLS_PACKAGE_DEPENDS "libqvogg1 (>= ${kLibraryVersion})")
set(CPACK_DEBIAN_QVOGG-TOOLS_DESCRIPTION
    "Ogg Vorbis to WAV converter of the qvsetup installer
qvogg-convert converts Ogg Vorbis music into RIFF WAVE files through
libqvogg, byte for byte as the qvsetup installer does: the full copy, the
reduced copy (half the rate, one channel, 8 bits) or both from one decode,
several files at once. It takes oggdec's options where they mean the same
(-o, -b 16, - for standard input).")

set(CPACK_DEBIAN_QVSETUP_PACKAGE_NAME qvsetup)
set(CPACK_DEBIAN_QVSETUP_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_QVSETUP_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_QVSETUP_PACKAGE_DEPENDS "libqvogg1 (>= ${kLibraryVersion}), qt6-qpa-plugins")
set(CPACK_DEBIAN_QVSETUP_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_QVSETUP_PACKAGE_SUGGESTS "wine")
set(CPACK_DEBIAN_QVSETUP_DESCRIPTION
    "game installer with a Japanese wizard window
qvsetup installs a game from its distribution medium, in a Japanese wizard
window, into a Wine-style prefix, and converts the game's music from Ogg
Vorbis to WAV on the way. It also installs without a window (--silent,
--text), patches an installation and removes it again.")

# Where dpkg-shlibdeps finds libqvogg.so.1 for qvogg-convert: the build's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
set(CPACK_QV_RELEASE_EPOCH ${QV_RELEASE_EPOCH})
set(CPACK_QV_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(CPACK_QV_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_QV_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_QV_DEBIAN ${kDebian})
set(CPACK_QV_DEBIAN_OUT ${kDebianOut})
set(CPACK_QV_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
