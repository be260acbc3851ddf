# Reads a Windows program's import tables with objdump -p and checks that it
# imports nothing but DLLs that every Windows has, so that it runs from the
# zip on a clean machine: no libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll or a DLL of our own.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<file> -P check_program_imports.cmake
#
# Prints one line per problem and fails when there is any.
cmake_minimum_required(VERSION 3.25)
foreach(variable OBJDUMP PROGRAM)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_program_imports: ${variable} is not set")
  endif()
endforeach()

# Windows' own: the kernel, the registry and security, the window system
# (consoles included), sockets, the interfaces' addresses (IP Helper), the
# cryptography (CNG, crypt32), device set-up, game controllers (XInput 9.1.0,
# in every Windows since Vista), the version resources of files (a driver
# DLL's, for --version), the C runtime.
set(system_dll "^(kernel32|advapi32|user32|ws2_32|mswsock|iphlpapi|bcrypt|crypt32|setupapi|xinput9_1_0|version|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  OUTPUT_VARIABLE tables ERROR_VARIABLE objdump_error RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
  message(FATAL_ERROR "check_program_imports: ${OBJDUMP} -p ${PROGRAM} failed: ${objdump_error}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${tables}")
if(import_lines STREQUAL "")
  message(FATAL_ERROR "${PROGRAM}: no import table")
endif()
set(problems 0)
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports ${dll})
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "${system_dll}")
    message("imports a DLL that is not part of Windows: ${dll}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()
if(problems GREATER 0)
  message(FATAL_ERROR "${PROGRAM}: ${problems} import(s) of DLLs that are not part of Windows")
endif()
list(JOIN imports ", " imports)
message(STATUS "${PROGRAM}: imports only system DLLs: ${imports}")
