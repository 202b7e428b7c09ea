# SPDX-License-Identifier: MIT
# Where the installed programs find libqvogg.so.1. Installed into a prefix
# whose library folder the dynamic linker searches by itself (/usr,
# /usr/local), a program carries no search path, as Debian asks. Anywhere
# else (cmake --install build --prefix ~/.local, /opt/qvsetup) it carries
# one relative to itself, $ORIGIN/../lib/<multiarch>, so the programs run
# and the installer finds the converter without LD_LIBRARY_PATH, and the
# whole prefix can be moved. The prefix is known only when installing
# (--prefix may change it), so the path is written into the installed
# program then, over a placeholder that the build leaves in it.
set(QV_SYSTEM_PREFIXES / /usr /usr/local)

# Gives the program target, installed into CMAKE_INSTALL_BINDIR as part of
# the install component, its search path; the further arguments are the
# search path it has in the build tree ($ORIGIN, or none). With DLOPEN first
# among them, the path is the older DT_RPATH instead of DT_RUNPATH: the
# dynamic linker follows a program's DT_RUNPATH only for what the program's
# own code loads, its DT_RPATH for whatever object calls dlopen (a library,
# a sanitizer's interceptor). Call it after the target's install(TARGETS).
function(qv_install_rpath target component)
  if("${ARGV2}" STREQUAL "DLOPEN")
    list(POP_FRONT ARGN)
    target_link_options(${target} PRIVATE -Wl,--disable-new-dtags)
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(installed "${CMAKE_INSTALL_LIBDIR}")
  else()
    file(RELATIVE_PATH relative "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set(installed "\$ORIGIN/${relative}")
  endif()
  # The placeholder is a folder under /dev/null, which can never be one, as
  # long as the installed path. The build's search path is exactly what is
  # given (CMake's own would end in an empty entry, which the dynamic linker
  # takes for the current folder).
  string(REPLACE "$" "" placeholder "/dev/null/${installed}")
  set(built ${ARGN} ${placeholder})
  list(JOIN built ":" built)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${built}")
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  install(CODE "
    set(qvSystemPrefixes \"${QV_SYSTEM_PREFIXES}\")
    set(qvProgram \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    cmake_path(SET qvPrefix NORMALIZE \"\${CMAKE_INSTALL_PREFIX}\")
    if(NOT qvPrefix STREQUAL \"/\")
      string(REGEX REPLACE \"/+$\" \"\" qvPrefix \"\${qvPrefix}\")
    endif()
    list(FIND qvSystemPrefixes \"\${qvPrefix}\" qvSystem)
    if(qvSystem GREATER -1)
      file(RPATH_REMOVE FILE \"\${qvProgram}\")
    else()
      file(RPATH_CHANGE FILE \"\${qvProgram}\" OLD_RPATH \"${built}\" NEW_RPATH \"${installed}\")
    endif()" COMPONENT ${component})
endfunction()
