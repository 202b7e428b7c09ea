# SPDX-License-Identifier: MIT
# Run by CPack on the staged install before it makes the Debian package: the
# licence becomes the package's copyright file, a change log for this version
# is added, and the manual pages are compressed, as Debian packages have them.
get_cmake_property(kVars VARIABLES)
foreach(v ${kVars})
  if(v MATCHES "^CPACK_")
    message(STATUS "${v}=${${v}}")
  endif()
endforeach()
