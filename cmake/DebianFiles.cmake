# SPDX-License-Identifier: MIT
# Run by CPack on the staged install before it makes the Debian package: the
# licence becomes the package's copyright file, a change log of this version
# is added, and the manual pages are compressed, as Debian packages have them.
find_program(kGzip gzip REQUIRED)
set(kRoot "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(kDocs "${kRoot}/${CPACK_QV_DOCDIR}")

file(RENAME "${kDocs}/LICENSE" "${kDocs}/copyright")

string(TIMESTAMP kReleased "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QV_RELEASE_EPOCH})
string(TIMESTAMP kReleased "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${kDocs}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) stable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION} of qvsetup, libqvogg and qvogg-convert.

 -- ${CPACK_PACKAGE_CONTACT}  ${kReleased}
")

# -n keeps the file's name and time out of the compressed file, so that two
# builds give the same bytes.
file(GLOB kPages "${kRoot}/${CPACK_QV_MANDIR}/man1/*.1")
foreach(file "${kDocs}/changelog" ${kPages})
  execute_process(COMMAND ${kGzip} -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
