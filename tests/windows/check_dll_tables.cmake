# Reads a DLL's export and import tables with objdump -p and checks that the
# DLL exports exactly the expected plain names and imports nothing but
# Windows system DLLs (KERNEL32 and the C runtime), so that it loads on a
# clean Windows and the host finds every entry point by GetProcAddress.
#
#   cmake -DOBJDUMP=<objdump> -DDLL=<file> -DEXPECTED_EXPORTS=<a,b,...> -P check_dll_tables.cmake
#
# Prints one line per problem and fails when there is any.
cmake_minimum_required(VERSION 3.25)
foreach(variable OBJDUMP DLL EXPECTED_EXPORTS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_dll_tables: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
  OUTPUT_VARIABLE tables ERROR_VARIABLE objdump_error RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
  message(FATAL_ERROR "check_dll_tables: ${OBJDUMP} -p ${DLL} failed: ${objdump_error}")
endif()

set(problems 0)

# Exports: the lines of the name pointer table, "\t[   0] name", up to the
# blank line that ends it.
set(exports "")
set(heading "[Ordinal/Name Pointer] Table\n")
string(FIND "${tables}" "${heading}" start)
if(start EQUAL -1)
  message("no export name table")
  math(EXPR problems "${problems} + 1")
else()
  string(LENGTH "${heading}" heading_length)
  math(EXPR start "${start} + ${heading_length}")
  string(SUBSTRING "${tables}" ${start} -1 name_table)
  string(FIND "${name_table}" "\n\n" end)
  string(SUBSTRING "${name_table}" 0 ${end} name_table)
  string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] " "" name_table "${name_table}")
  string(REPLACE "\n" ";" exports "${name_table}")
endif()

string(REPLACE "," ";" expected "${EXPECTED_EXPORTS}")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST exports)
    message("missing export: ${name}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()
foreach(name IN LISTS exports)
  if(NOT name IN_LIST expected)
    message("unexpected export: ${name}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

# Imports: every "DLL Name:" line of the import tables.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${tables}")
if(import_lines STREQUAL "")
  message("no import table")
  math(EXPR problems "${problems} + 1")
endif()
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    message("imports a DLL that is not part of Windows: ${dll}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${DLL}: ${problems} problem(s) in its export and import tables")
endif()
list(LENGTH exports export_count)
message(STATUS "${DLL}: exports ${export_count} plain names, imports only system DLLs")
