# GoogleTest for a cross build: Debian's libgtest-dev holds Linux libraries
# only, so the framework is built for the target from Debian's googletest
# source package, as static libraries, under the same GTest:: names that
# find_package(GTest) gives a native build.
set(PWC_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources to build for the target (Debian package googletest)")
if(NOT EXISTS ${PWC_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${PWC_GOOGLETEST_SOURCE_DIR}: install the googletest package")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${PWC_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

foreach(library gtest gtest_main gmock gmock_main)
  # Third-party code: our warning flags and warnings-as-errors are not its rules.
  set_target_properties(${library} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_compile_options(${library} PRIVATE -w)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
