# Installation for integrators: `cmake --install` puts the driver library,
# its headers and its license into the GNU directories of the prefix, with a
# CMake package (find_package(panasonic_wv_cs850_old CONFIG)) and a
# pkg-config file next to the library.
#
# Components:
#   Runtime        the library itself (.so.MAJOR.MINOR.PATCH and .so.MAJOR, or the DLL
#                  without its debug information, which goes to debug/)
#   Headers        the host header and the generated version header
#   Development    the .so link, the import library, the CMake package, the .pc file
#   Documentation  LICENSE, README.md and CHANGELOG.md in the doc directory
#   Distribution   LICENSE, README.md and CHANGELOG.md at the top of the prefix;
#                  only the distribution archive asks for these (see packaging.cmake)

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(pwc_package panasonic_wv_cs850_old)
set(pwc_driver_dir ${PROJECT_SOURCE_DIR}/descr/panasonic_wv_cs850_old)
set(pwc_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${pwc_package})

install(TARGETS panasonic_wv_cs850_old
  EXPORT ${pwc_package}-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/debug_info_apart.cmake)
  pwc_install_debug_info_apart($<TARGET_FILE_NAME:panasonic_wv_cs850_old>)
  # Import libraries for hosts that link the DLL at build time, in the
  # distribution zip's lib/: MinGW's (the build's own .dll.a) and MSVC's
  # (.lib), which dlltool makes from the DLL's .def file.
  set(pwc_msvc_import ${PROJECT_BINARY_DIR}/package/panasonic_wv_cs850_old.lib)
  add_custom_command(OUTPUT ${pwc_msvc_import}
    COMMAND ${CMAKE_DLLTOOL} --machine i386:x86-64 --input-def ${pwc_driver_dir}/exports.def
      --dllname panasonic_wv_cs850_old.dll --output-lib ${pwc_msvc_import}
    DEPENDS ${pwc_driver_dir}/exports.def
    COMMENT "MSVC import library panasonic_wv_cs850_old.lib from exports.def"
    VERBATIM)
  add_custom_target(panasonic_wv_cs850_old_msvc_import ALL DEPENDS ${pwc_msvc_import})
  install(FILES ${pwc_msvc_import} $<TARGET_LINKER_FILE:panasonic_wv_cs850_old>
    DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ImportLibraries)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.ptz
    DESTINATION examples COMPONENT Distribution EXCLUDE_FROM_ALL)
  # The pages the README links to, so that its links work in the zip too.
  file(GLOB pwc_pages ${PROJECT_SOURCE_DIR}/docs/*.md)
  install(FILES ${pwc_pages} DESTINATION docs COMPONENT Distribution EXCLUDE_FROM_ALL)
  file(GLOB pwc_images ${PROJECT_SOURCE_DIR}/docs/images/*.png)
  install(FILES ${pwc_images} DESTINATION docs/images COMPONENT Distribution EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md
    DESTINATION bench COMPONENT Distribution EXCLUDE_FROM_ALL)
endif()
install(FILES
    ${pwc_driver_dir}/include/panasonic_wv_cs850_old.h
    ${PROJECT_BINARY_DIR}/descr/panasonic_wv_cs850_old/include/panasonic_wv_cs850_old_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Headers
)

set(pwc_documents
  ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
)
install(FILES ${pwc_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)
install(FILES ${pwc_documents} DESTINATION . COMPONENT Distribution EXCLUDE_FROM_ALL)

# CMake package: imported target panasonic_wv_cs850_old::panasonic_wv_cs850_old.
# A newer minor version satisfies an older request; another major does not.
install(EXPORT ${pwc_package}-targets
  NAMESPACE ${pwc_package}::
  DESTINATION ${pwc_cmake_dir}
  COMPONENT Development
)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/${pwc_package}-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/${pwc_package}-config.cmake
  INSTALL_DESTINATION ${pwc_cmake_dir}
)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/${pwc_package}-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
)
install(FILES
    ${PROJECT_BINARY_DIR}/package/${pwc_package}-config.cmake
    ${PROJECT_BINARY_DIR}/package/${pwc_package}-config-version.cmake
  DESTINATION ${pwc_cmake_dir}
  COMPONENT Development
)

# pkg-config: the prefix is found from the .pc file's own directory, so the
# installed tree stays usable wherever it is installed or unpacked.
file(RELATIVE_PATH pwc_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pwc_pc_to_prefix "${pwc_pc_to_prefix}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(pwc_pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(pwc_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/${pwc_package}.pc.in
  ${PROJECT_BINARY_DIR}/package/${pwc_package}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/${pwc_package}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development
)
