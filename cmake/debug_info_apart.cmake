# Windows binaries ship without their debug information: an installed DLL or
# program keeps its code, exports, imports and resources, and its DWARF
# sections and symbol table move to debug/<file>.debug at the top of the
# prefix, outside bin/ (a program of 16 MB ships as 3.5 MB),
# with a .gnu_debuglink in the binary naming that file, so that a debugger
# finds it when it is copied next to the binary.
#
#   pwc_install_debug_info_apart(<file name in bin/>)
#
# Runs at install time (cmake --install, and CPack's staging for the zip) in
# the Runtime component, after the binary itself is installed.
function(pwc_install_debug_info_apart file_name)
  install(CODE "
    set(pwc_prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(pwc_binary \"\${pwc_prefix}/${CMAKE_INSTALL_BINDIR}/${file_name}\")
    set(pwc_debug \"\${pwc_prefix}/debug/${file_name}.debug\")
    file(MAKE_DIRECTORY \"\${pwc_prefix}/debug\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${pwc_binary}\" \"\${pwc_debug}\"
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=\${pwc_debug}\"
      \"\${pwc_binary}\" COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS \"Debug information apart: \${pwc_debug}\")
  " COMPONENT Runtime)
endfunction()
