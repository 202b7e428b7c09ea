# SPDX-License-Identifier: MIT
# Checks the installer's English catalogue against its sources, at build
# time: lupdate reads the sources into a copy of the catalogue; a text that
# has no translation (new, or changed in the source) or a translation whose
# text is no longer in the sources fails the build, naming each.
#   cmake -DLUPDATE=... -DCATALOGUE=qvsetup_en.ts -DSOURCES=list-file -DWORK=folder -P CheckCatalogue.cmake
# With -DUPDATE=ON it updates the catalogue itself instead (new texts are
# added untranslated, texts gone from the sources are dropped).
foreach(name LUPDATE CATALOGUE SOURCES WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "CheckCatalogue.cmake: -D${name}= is missing")
  endif()
endforeach()

set(options -silent -locations none -no-ui-lines -source-language ja_JP -target-language en_US)
if(UPDATE)
  execute_process(COMMAND "${LUPDATE}" ${options} -no-obsolete "@${SOURCES}" -ts "${CATALOGUE}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${CATALOGUE}")
  endif()
  return()
endif()

file(MAKE_DIRECTORY "${WORK}")
set(copy "${WORK}/check.ts")
configure_file("${CATALOGUE}" "${copy}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" ${options} "@${SOURCES}" -ts "${copy}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed on the installer's sources:\n${output}")
endif()

file(READ "${copy}" ts)
# Control characters (the CR of a CR LF) stand as <byte value="xd"/>; as a
# plain mark they do not end the text that is matched below.
string(REGEX REPLACE "<byte value=\"x[0-9a-fA-F]+\"/>" "\\\\r" ts "${ts}")
string(REGEX MATCHALL "<message>[^\n]*\n[^\n]*<source>[^<]*</source>\n([^\n]*<comment>[^<]*</comment>\n)?[^\n]*<translation( type=\"[a-z]+\")?>[^<]*</translation>" messages "${ts}")
set(untranslated "")
set(unused "")
foreach(message IN LISTS messages)
  string(REGEX MATCH "<source>([^<]*)</source>" ignored "${message}")
  set(source "${CMAKE_MATCH_1}")
  if(message MATCHES "type=\"(vanished|obsolete)\"")
    string(APPEND unused "\n  ${source}")
  elseif(message MATCHES "type=\"unfinished\"" OR message MATCHES "<translation></translation>")
    string(APPEND untranslated "\n  ${source}")
  endif()
endforeach()
if(untranslated OR unused)
  set(report "The installer's English catalogue ${CATALOGUE} does not fit its sources.")
  if(untranslated)
    string(APPEND report "\nTexts without a translation:${untranslated}")
  endif()
  if(unused)
    string(APPEND report "\nTranslations of texts no source has any more:${unused}")
  endif()
  string(APPEND report "\nRun `cmake --build build --target update-catalogue`, then translate the "
         "new texts in the catalogue.")
  message(FATAL_ERROR "${report}")
endif()
