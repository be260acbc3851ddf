# Cross build for Windows x86-64 with Debian's MinGW-w64 compilers (package
# g++-mingw-w64-x86-64-posix). Test programs run under Wine (package wine64)
# in a prefix of their own inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PWC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PWC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PWC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PWC_MINGW_TRIPLE}-windres)

# Windows libraries and packages are looked for in MinGW-w64's root, and in
# the prefixes given with CMAKE_PREFIX_PATH (a Windows build of the driver
# installed with cmake --install ... --prefix DIR), never in the build
# machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${PWC_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their own copy of the GCC runtime (libstdc++, libgcc,
# winpthread), so they run where its DLLs are absent, under Wine as on a
# clean Windows. The driver DLL asks for the same on its own target.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Run test programs (and GoogleTest's test discovery) under Wine: headless,
# quiet, in a throw-away prefix in the build tree, without the .NET and HTML
# engines that a fresh prefix would otherwise offer to install.
find_program(PWC_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(PWC_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env -u DISPLAY
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
    ${PWC_WINE64})
endif()
