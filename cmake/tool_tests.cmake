# One test program of the tools, made the one way every test program under
# tools/tests is made:
#
#   ptz_tool_test(NAME
#     SOURCES file...
#     [LINK library...]         what it links besides GoogleTest's main
#     [STARTS target...]        the programs it starts and the libraries it
#                               loads, built before it, each path a macro:
#                               ptzhost is PTZHOST, the driver DRIVER, and
#                               MACRO=target names it otherwise
#     [DEFINITIONS NAME=VALUE...]
#     [DISCOVERY option...])    more for gtest_discover_tests (PROPERTIES ...)
#
# The tests' folder (tools/tests) is on its include path, for the shared
# support (scratch_dir.h, tool_process.h); CTest runs each of its tests on
# its own.
include(GoogleTest)
if(NOT TARGET GTest::gtest_main) # the Windows build makes it from source
  find_package(GTest REQUIRED)
endif()

function(ptz_tool_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;STARTS;DEFINITIONS;DISCOVERY")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ptz_tool_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/tests)
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  foreach(started IN LISTS arg_STARTS)
    if(started MATCHES "^([A-Z0-9_]+)=(.+)$")
      set(macro ${CMAKE_MATCH_1})
      set(target ${CMAKE_MATCH_2})
    elseif(started STREQUAL "panasonic_wv_cs850_old")
      set(macro DRIVER)
      set(target ${started})
    else()
      string(TOUPPER ${started} macro)
      set(target ${started})
    endif()
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${target}>")
    add_dependencies(${name} ${target})
  endforeach()
  gtest_discover_tests(${name} ${arg_DISCOVERY})
endfunction()
