# The distribution archive, made by CPack from an installed tree holding only
# what a host needs to load the driver: the library, the two headers, and
# LICENSE, README.md and CHANGELOG.md at the top. From the windows build this
# is panasonic_wv_cs850_old-<version>-win64.zip:
#
#   cpack --preset windows
#
# Its layout is described in docs/integrating.md ("Windows distribution zip").

if(WIN32)
  set(pwc_platform win64)
  set(CPACK_GENERATOR ZIP)
else()
  set(pwc_platform "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The panasonic_wv_cs850_old driver developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(pwc_distribution_name ${PROJECT_NAME}-${PROJECT_VERSION}-${pwc_platform})
set(CPACK_PACKAGE_FILE_NAME ${pwc_distribution_name})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

# One archive of the components a host needs; the CMake package, the .pc file
# and the import library (Development) are for builds against an installed
# tree, not for dropping the driver into a host.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Runtime Headers Distribution)
if(WIN32)
  list(APPEND CPACK_COMPONENTS_ALL ImportLibraries)
endif()

# Debian packages (cpack -G DEB): their names, fields and components.
if(NOT WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/debian.cmake)
endif()

include(CPack)
