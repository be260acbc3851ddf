# cmake -DCPACK_CONFIG=<build>/CPackConfig.cmake -DWORK_DIR=<dir> -DARCHIVE=<file name>
#       -DTOP=<top directory> -DREADME=<README.md> -DLIBRARY=<built library> -P check_distribution.cmake
#
# Makes the distribution archive with CPack and checks that it holds exactly
# the files that README.md lists in its "Windows distribution zip" layout
# block, under one top directory, and that its library is the one just built.
foreach(variable CPACK_CONFIG WORK_DIR ARCHIVE TOP README LIBRARY)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CPACK_CONFIG}" -B "${WORK_DIR}"
  OUTPUT_VARIABLE cpack_output
  ERROR_VARIABLE cpack_output
  RESULT_VARIABLE cpack_result
)
if(NOT cpack_result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${cpack_output}")
endif()
set(archive "${WORK_DIR}/${ARCHIVE}")
if(NOT EXISTS "${archive}")
  message(FATAL_ERROR "cpack made no ${ARCHIVE}:\n${cpack_output}")
endif()

# What the README promises: the first token of each line of the ```text block
# that follows the "Windows distribution zip" heading; the block's first line
# is the top directory, "<version>" standing for the project version.
file(STRINGS "${README}" readme_lines)
set(state before_heading)
set(promised "")
foreach(line IN LISTS readme_lines)
  if(state STREQUAL before_heading AND line MATCHES "^#+ Windows distribution zip")
    set(state before_block)
  elseif(state STREQUAL before_block AND line MATCHES "^```text")
    set(state top_line)
  elseif(state STREQUAL top_line)
    string(STRIP "${line}" promised_top)
    set(state in_block)
  elseif(state STREQUAL in_block)
    if(line MATCHES "^```")
      set(state done)
      break()
    endif()
    if(line MATCHES "^[ ]+([^ ]+)")
      list(APPEND promised "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(NOT state STREQUAL done OR promised STREQUAL "")
  message(FATAL_ERROR "${README} has no layout block under a 'Windows distribution zip' heading")
endif()
string(REGEX REPLACE "/$" "" promised_top "${promised_top}")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${TOP}")
string(REPLACE "<version>" "${version}" promised_top "${promised_top}")
if(NOT promised_top STREQUAL TOP)
  message(FATAL_ERROR "README names the top directory '${promised_top}', the archive has '${TOP}'")
endif()

# What the archive holds: its files, each under the top directory.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar tf "${archive}"
  OUTPUT_VARIABLE listing
  COMMAND_ERROR_IS_FATAL ANY
)
string(REPLACE "\n" ";" entries "${listing}")
set(held "")
foreach(entry IN LISTS entries)
  if(entry STREQUAL "" OR entry MATCHES "/$")
    continue()
  endif()
  string(FIND "${entry}" "${TOP}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${ARCHIVE} holds ${entry} outside ${TOP}/")
  endif()
  string(LENGTH "${TOP}/" skip)
  string(SUBSTRING "${entry}" ${skip} -1 relative)
  list(APPEND held "${relative}")
endforeach()

list(SORT promised)
list(SORT held)
if(NOT promised STREQUAL held)
  string(REPLACE ";" "\n  " promised_text "${promised}")
  string(REPLACE ";" "\n  " held_text "${held}")
  message(FATAL_ERROR
    "${ARCHIVE} does not hold what README.md says.\nREADME:\n  ${promised_text}\narchive:\n  ${held_text}")
endif()

# The library in the archive is the one just built.
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${WORK_DIR}/unpacked")
get_filename_component(library_name "${LIBRARY}" NAME)
list(FILTER held INCLUDE REGEX "(^|/)${library_name}$")
if(NOT held)
  message(FATAL_ERROR "${ARCHIVE} holds no ${library_name}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/unpacked/${TOP}/${held}" "${LIBRARY}"
  RESULT_VARIABLE differs
)
if(differs)
  message(FATAL_ERROR "${ARCHIVE} holds a ${library_name} other than the one built")
endif()
message(STATUS "${ARCHIVE} holds what README.md says")
