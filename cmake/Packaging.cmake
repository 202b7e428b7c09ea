# SPDX-License-Identifier: MIT
# The Debian package qvsetup_<version>_amd64.deb, built by CPack from the
# install (scripts/package.sh). Its library dependencies are computed by
# dpkg-shlibdeps from the programs and the library; what the installer needs
# beyond libraries (the Qt platform plugins that open its window, a Japanese
# font, the Qt translations, xdg-open, Wine) is named here.
set(QV_DEB_MAINTAINER "The qvsetup authors <qvsetup@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvsetup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qvsetup authors")
set(CPACK_PACKAGE_CONTACT ${QV_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game installer with a Japanese wizard window")
# The long description, below the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "qvsetup installs a game from its distribution medium, in a Japanese wizard
window, into a Wine-style prefix, and converts the game's music from Ogg
Vorbis to WAV on the way.

The package also holds the conversion library libqvogg.so.1 with its
header, pkg-config file and CMake package, and qvogg-convert, which
converts music files by hand.")
# Installed with DESTDIR under the prefix /usr, so that the install knows
# its final prefix (qvogg.pc names it).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
# Debian's documentation rules: the licence as copyright, a change log,
# compressed manual pages (DebianFiles.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
set(CPACK_QV_RELEASE_EPOCH ${QV_RELEASE_EPOCH})
set(CPACK_QV_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_QV_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
