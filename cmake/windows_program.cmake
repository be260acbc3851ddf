# A tool as the Windows zip ships it:
#
#   pwc_windows_program(<target> "<description>")
#
# gives the program a version resource (file and product version from the
# project, the description, the original file name), links the GCC runtime
# in (-static, so that it imports only Windows system DLLs), and installs it
# into bin/ of the Runtime component with its debug information apart
# (debug_info_apart.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/debug_info_apart.cmake)

function(pwc_windows_program target description)
  set(PWC_PROGRAM_NAME ${target})
  set(PWC_PROGRAM_DESCRIPTION "${description}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/tools/windows/program_version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  target_link_options(${target} PRIVATE -static)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  pwc_install_debug_info_apart(${target}.exe)
endfunction()
