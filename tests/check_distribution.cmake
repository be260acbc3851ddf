# cmake -DCPACK_CONFIG=<build>/CPackConfig.cmake -DWORK_DIR=<dir> -DARCHIVE=<file name>
#       -DTOP=<top directory> -DLAYOUT_DOC=<docs/integrating.md> -DLIBRARY=<built library>
#       -DOBJCOPY=<objcopy> -DOBJDUMP=<objdump> -P check_distribution.cmake
#
# Makes the distribution archive with CPack and checks that it holds exactly
# the files that LAYOUT_DOC lists in its "Windows distribution zip" layout
# block, under one top directory, and that its library is the one just built,
# with its debug information in a file of its own.
cmake_minimum_required(VERSION 3.25)
foreach(variable CPACK_CONFIG WORK_DIR ARCHIVE TOP LAYOUT_DOC LIBRARY OBJCOPY OBJDUMP)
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

# What the layout document promises: the first token of each line of the ```text block
# that follows the "Windows distribution zip" heading; the block's first line
# is the top directory, "<version>" standing for the project version.
file(STRINGS "${LAYOUT_DOC}" readme_lines)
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
  message(FATAL_ERROR "${LAYOUT_DOC} has no layout block under a 'Windows distribution zip' heading")
endif()
string(REGEX REPLACE "/$" "" promised_top "${promised_top}")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${TOP}")
string(REPLACE "<version>" "${version}" promised_top "${promised_top}")
if(NOT promised_top STREQUAL TOP)
  message(FATAL_ERROR "${LAYOUT_DOC} names the top directory '${promised_top}', the archive has '${TOP}'")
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
    "${ARCHIVE} does not hold what ${LAYOUT_DOC} says.\npromised:\n  ${promised_text}\narchive:\n  ${held_text}")
endif()

# The library in the archive is the one just built, without its debug
# information: the same code (its .text section), no .debug_ section, and a
# link to its debug file, which the archive holds outside bin/.
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${WORK_DIR}/unpacked")
get_filename_component(library_name "${LIBRARY}" NAME)
set(libraries "${held}")
list(FILTER libraries INCLUDE REGEX "^bin/${library_name}$")
if(NOT libraries)
  message(FATAL_ERROR "${ARCHIVE} holds no bin/${library_name}")
endif()
set(shipped "${WORK_DIR}/unpacked/${TOP}/bin/${library_name}")
set(debug_file "${WORK_DIR}/unpacked/${TOP}/debug/${library_name}.debug")
foreach(pair "${LIBRARY}|built" "${shipped}|shipped")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 binary)
  list(GET pair 1 kind)
  execute_process(
    COMMAND "${OBJCOPY}" -O binary --only-section=.text "${binary}" "${WORK_DIR}/${kind}.text"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/built.text" "${WORK_DIR}/shipped.text"
  RESULT_VARIABLE differs
)
if(differs)
  message(FATAL_ERROR "${ARCHIVE} holds a ${library_name} other than the one built")
endif()
function(section_names binary out)
  execute_process(COMMAND "${OBJDUMP}" -h "${binary}" OUTPUT_VARIABLE headers
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\n +[0-9]+ +[^ ]+" lines "${headers}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n +[0-9]+ +" "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
section_names("${shipped}" shipped_sections)
section_names("${LIBRARY}" built_sections)
set(debug_sections "${shipped_sections}")
list(FILTER debug_sections INCLUDE REGEX "^\\.debug")
if(debug_sections)
  message(FATAL_ERROR "bin/${library_name} in ${ARCHIVE} has debug sections: ${debug_sections}")
endif()
if(NOT ".gnu_debuglink" IN_LIST shipped_sections)
  message(FATAL_ERROR "bin/${library_name} in ${ARCHIVE} does not name its debug file")
endif()
if(NOT EXISTS "${debug_file}")
  message(FATAL_ERROR "${ARCHIVE} holds no debug/${library_name}.debug")
endif()
section_names("${debug_file}" debug_file_sections)
if(NOT ".debug_info" IN_LIST debug_file_sections OR NOT ".debug_info" IN_LIST built_sections)
  message(FATAL_ERROR "debug/${library_name}.debug holds no .debug_info")
endif()
# Each import library in lib/ (MSVC's .lib, MinGW's .dll.a) names the DLL's
# eight entry points, no fewer.
set(entry_points kivdll_init kivdll_release kivdll_getModelList kivdll_getCapabilities
  kivdll_getIcon kivdll_handleEvent kivdll_movePtz kivdll_execute)
file(GLOB import_libraries "${WORK_DIR}/unpacked/${TOP}/lib/*")
foreach(import_library IN LISTS import_libraries)
  execute_process(COMMAND "${OBJDUMP}" -t "${import_library}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE symbols_error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -t ${import_library}: ${symbols_error}")
  endif()
  foreach(entry IN LISTS entry_points)
    if(NOT symbols MATCHES "__imp_${entry}[\r\n]")
      get_filename_component(name "${import_library}" NAME)
      message(FATAL_ERROR "lib/${name} in ${ARCHIVE} does not import ${entry}")
    endif()
  endforeach()
endforeach()

# Every link of the Markdown pages in the archive to another file leads to a
# file the archive holds (links to web addresses and to anchors aside).
file(GLOB_RECURSE pages RELATIVE "${WORK_DIR}/unpacked/${TOP}" "${WORK_DIR}/unpacked/${TOP}/*.md")
foreach(page IN LISTS pages)
  file(READ "${WORK_DIR}/unpacked/${TOP}/${page}" text)
  # Semicolons and brackets would split or join CMake's lists: each link's
  # "](" becomes a mark of its own first.
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "](" " <link> " text "${text}")
  string(REPLACE "[" " " text "${text}")
  string(REPLACE "]" " " text "${text}")
  get_filename_component(folder "${page}" DIRECTORY)
  string(REGEX MATCHALL "<link> [^)# ]+" links "${text}")
  foreach(link IN LISTS links)
    string(SUBSTRING "${link}" 7 -1 target)
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(folder STREQUAL "")
      set(resolved "${target}")
    else()
      set(resolved "${folder}/${target}")
    endif()
    cmake_path(NORMAL_PATH resolved)
    if(NOT resolved IN_LIST held)
      message(FATAL_ERROR "${page} in ${ARCHIVE} links to ${target}, which the archive lacks")
    endif()
  endforeach()
endforeach()

message(STATUS "${ARCHIVE} holds what ${LAYOUT_DOC} says, its DLL without debug sections, "
  "and every link of its pages leads to a file it holds")
