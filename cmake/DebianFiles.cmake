# SPDX-License-Identifier: MIT
# Run by CPack on the staged install of every package before it makes them,
# to give each what Debian asks of a package's files:
#   - /usr/share/doc/<package>/copyright in the machine-readable format, and
#     the change log, compressed; the installer's README compressed too;
#   - the package's lintian overrides (debian/<package>.lintian-overrides);
#   - the programs and the library stripped as Debian strips them (debugging
#     information, .comment and .note sections);
#   - compressed manual pages;
#   - every file dated at the release, so that two builds give equal packages;
#   - the library package's dependencies, from dpkg-shlibdeps (not run by
#     CPack for it, see Packaging.cmake).
find_program(kGzip gzip REQUIRED)
find_program(kStrip strip REQUIRED)
find_program(kTouch touch REQUIRED)
find_program(kShlibdeps dpkg-shlibdeps REQUIRED)
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QV_RELEASE_EPOCH})

# The change log must start at the version being packaged.
file(STRINGS "${CPACK_QV_DEBIAN}/changelog" kTopEntry LIMIT_COUNT 1)
if(NOT kTopEntry MATCHES "^qvsetup \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog starts with '${kTopEntry}', not version ${CPACK_PACKAGE_VERSION}")
endif()

# copyright: the licence text of LICENSE below its copyright lines, in the
# format's indented form (an empty line is " .").
file(STRINGS "${CPACK_QV_LICENSE}" kLicenseLines)
set(kHolders "")
set(kLicenseText "")
set(kInText OFF)
foreach(line IN LISTS kLicenseLines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    string(APPEND kHolders "${CMAKE_MATCH_1}")
    set(kInText ON)
  elseif(kInText AND NOT (line STREQUAL "" AND kLicenseText STREQUAL ""))
    if(line STREQUAL "")
      string(APPEND kLicenseText " .\n")
    else()
      string(APPEND kLicenseText " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" kLicenseText "${kLicenseText}")
configure_file("${CPACK_QV_DEBIAN}/copyright.in" "${CPACK_QV_DEBIAN_OUT}/copyright" @ONLY)

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}")
  set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(docs "${usr}/${CPACK_QV_DOCDIR}/${package}")

  # The licence in Debian's form replaces LICENSE.
  file(REMOVE "${docs}/LICENSE")
  file(MAKE_DIRECTORY "${docs}")
  file(COPY_FILE "${CPACK_QV_DEBIAN_OUT}/copyright" "${docs}/copyright")
  file(COPY_FILE "${CPACK_QV_DEBIAN}/changelog" "${docs}/changelog")
  # What lintian says of it that is not so, with the reason.
  set(overrides "${CPACK_QV_DEBIAN}/${package}.lintian-overrides")
  if(EXISTS "${overrides}")
    file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
    file(COPY_FILE "${overrides}" "${usr}/share/lintian/overrides/${package}")
  endif()

  # -n keeps the file's name and time out of the compressed file.
  file(GLOB pages "${usr}/${CPACK_QV_MANDIR}/man1/*.1")
  file(GLOB documents "${docs}/changelog" "${docs}/*.md")
  foreach(file IN LISTS pages documents)
    execute_process(COMMAND ${kGzip} -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()

  file(GLOB programs "${usr}/bin/*")
  file(GLOB libraries "${usr}/${CPACK_QV_LIBDIR}/libqvogg.so.*.*")
  foreach(file IN LISTS programs)
    if(NOT IS_SYMLINK "${file}")
      execute_process(COMMAND ${kStrip} --remove-section=.comment --remove-section=.note "${file}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  foreach(file IN LISTS libraries)
    execute_process(COMMAND ${kStrip} --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${file}" COMMAND_ERROR_IS_FATAL ANY)
    # What the library needs, as dpkg-shlibdeps says, in a folder of its
    # own (it wants a debian/control file where it runs).
    set(work "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/shlibdeps-${component}")
    file(MAKE_DIRECTORY "${work}/debian")
    file(TOUCH "${work}/debian/control")
    # (It warns that the library is not in debian/<package>/ there.)
    execute_process(COMMAND ${kShlibdeps} -O "${file}"
                    WORKING_DIRECTORY "${work}"
                    OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE warnings
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-shlibdeps ${file}: ${warnings}")
    endif()
    file(REMOVE_RECURSE "${work}")
    string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
  endforeach()

  # Every file and folder dated at the release.
  execute_process(COMMAND find "${root}" -exec ${kTouch} -h -d @${CPACK_QV_RELEASE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
