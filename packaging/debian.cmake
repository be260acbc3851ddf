# Debian packages, made by CPack from an install under /usr:
#
#   cmake -S . -B build/package -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build/package
#   cpack --config build/package/CPackConfig.cmake -G DEB -B build/package/debian
#
# (scripts/package-test.sh does this, lints the packages and, as root under
# CI, installs and tries them.) Four packages, each from its components:
#
#   libpanasonic-wv-cs850-old1     Runtime                 the driver library
#   libpanasonic-wv-cs850-old-dev  Headers, Development    header, CMake package, .pc
#   ptz-tools                      Tools                   ptzhost, ptzmon
#   ptzonvif                       Gateway                 ptzonvif and its systemd unit
#
# and each its copyright file and changelog in /usr/share/doc/PACKAGE (the
# Deb* components, which only the packages install).
include(GNUInstallDirs)

set(PWC_PACKAGE_MAINTAINER "The panasonic_wv_cs850_old driver developers <ptz-drivers@example.org>"
  CACHE STRING "Maintainer field of the Debian packages: NAME <ADDRESS>")
# The date of the release in the packages' changelogs (RFC 5322), so that the
# same version always makes the same packages.
set(PWC_RELEASE_DATE "Thu, 24 Dec 2026 12:00:00 +0000")

set(pwc_library_package libpanasonic-wv-cs850-old${PROJECT_VERSION_MAJOR})
set(pwc_deb_groups library dev)
set(pwc_deb_library_package ${pwc_library_package})
set(pwc_deb_library_components Runtime)
set(pwc_deb_dev_package libpanasonic-wv-cs850-old-dev)
set(pwc_deb_dev_components Headers Development)
if(PWC_BUILD_TOOLS)
  list(APPEND pwc_deb_groups tools gateway)
  set(pwc_deb_tools_package ptz-tools)
  set(pwc_deb_tools_components Tools)
  set(pwc_deb_gateway_package ptzonvif)
  set(pwc_deb_gateway_components Gateway)
endif()

set(pwc_deb_components "")
set(pwc_deb_group_lines "")
foreach(group IN LISTS pwc_deb_groups)
  set(PWC_DEB_PACKAGE ${pwc_deb_${group}_package})
  set(doc_dir ${PROJECT_BINARY_DIR}/debian_files/${PWC_DEB_PACKAGE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc_dir}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc_dir}/changelog @ONLY)
  execute_process(COMMAND gzip -9nfk ${doc_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
  set(doc_component Deb_${group})
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PWC_DEB_PACKAGE}
    COMPONENT ${doc_component} EXCLUDE_FROM_ALL)
  foreach(component IN LISTS pwc_deb_${group}_components ITEMS ${doc_component})
    list(APPEND pwc_deb_components ${component})
    string(TOUPPER ${component} COMPONENT)
    string(APPEND pwc_deb_group_lines "  set(CPACK_COMPONENT_${COMPONENT}_GROUP ${group})\n")
  endforeach()
  string(TOUPPER ${group} GROUP)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_NAME ${PWC_DEB_PACKAGE})
  set(CPACK_DEBIAN_${GROUP}_FILE_NAME DEB-DEFAULT)
endforeach()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PWC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "Pan-tilt-zoom driver for the Panasonic WV-CS850 (old protocol)
A plug-in library that a video host loads to steer Panasonic WV-CS850
domes on an RS-422 line with the camera's old protocol: pan, tilt and zoom
at the camera's speed steps, focus, presets and the on-screen menu.

This package holds the shared library.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${pwc_library_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "Pan-tilt-zoom driver for the Panasonic WV-CS850 (development files)
A plug-in library that a video host loads to steer Panasonic WV-CS850
domes on an RS-422 line with the camera's old protocol.

This package holds what a host is built against: the header, the version
header, the CMake package and the pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# SDL2 is loaded at run time, for --joystick only: dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "${pwc_library_package}, libsdl2-2.0-0")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "ptzonvif, ser2net")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Reference video host and line monitor for pan-tilt-zoom drivers
ptzhost loads a pan-tilt-zoom driver library as a video host does and runs
a session script or a keyboard (and joystick) mode on it, writing the
telegrams to a serial line, a serial device server or a capture file.

ptzmon watches a camera line, decodes every telegram, keeps each camera's
state and tells why a camera does not move; it is also a virtual camera on
a pseudo-terminal or a TCP port.")

set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_RECOMMENDS "${pwc_library_package}")
set(CPACK_DEBIAN_GATEWAY_DESCRIPTION "ONVIF gateway for the pan-tilt-zoom cameras of a serial line
ptzonvif loads a pan-tilt-zoom driver library and makes the cameras on
one serial line one ONVIF device with PTZ (Device, Media and PTZ services,
WS-UsernameToken digest authentication), for video management software
that speaks ONVIF.

The systemd template unit ptzonvif@NAME.service runs one gateway a line,
configured by /etc/ptzonvif/NAME.toml, as an unprivileged user in the
serial group.")

# CPack's DEB generator calls ldconfig from a postinst and a postrm of its
# own; Debian activates the ldconfig trigger instead. debian_ldconfig.cmake
# puts the trigger in place of the scripts once the library package is made.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_ldconfig.cmake)
set(CPACK_PWC_DEB_LIBRARY_PACKAGE ${pwc_library_package})

# The archives keep their own component list (packaging.cmake); only the
# DEB generator takes the packages' components and groups.
set(pwc_deb_project_config ${PROJECT_BINARY_DIR}/debian_files/cpack_project.cmake)
file(WRITE ${pwc_deb_project_config} "# Written by packaging/debian.cmake.
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENTS_ALL ${pwc_deb_components})
  if(NOT \"${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    message(FATAL_ERROR \"Debian packages install under /usr: configure this build with \"
      \"-DCMAKE_INSTALL_PREFIX=/usr (it has ${CMAKE_INSTALL_PREFIX})\")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Each package's synopsis is the first line of its own description.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Debian's binaries carry no debug information (lintian: unstripped-binary-or-object).
  set(CPACK_STRIP_FILES ON)
${pwc_deb_group_lines}endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${pwc_deb_project_config})
