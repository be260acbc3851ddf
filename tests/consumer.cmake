# The driver as an integrator sees it: install into a prefix inside the build
# tree, then build and run the host project in consumer/ against it, once
# found by find_package and once by pkg-config; and once more with the
# driver's sources built inside the host project (add_subdirectory).
if(CMAKE_CROSSCOMPILING)
  return()
endif()

set(consumer_work ${PROJECT_BINARY_DIR}/consumer)
set(consumer_prefix ${consumer_work}/prefix)

add_test(NAME package.install
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR} -DPREFIX=${consumer_prefix} -DWORK_DIR=${consumer_work}
    -P ${CMAKE_CURRENT_LIST_DIR}/consumer/install_fresh.cmake
)
set_tests_properties(package.install PROPERTIES FIXTURES_SETUP installed_package)

foreach(find_with find_package pkg-config add_subdirectory)
  set(build ${consumer_work}/${find_with})
  add_test(NAME package.consumer.${find_with}
    COMMAND ${CMAKE_CTEST_COMMAND}
      --build-and-test ${CMAKE_CURRENT_LIST_DIR}/consumer ${build}
      --build-generator ${CMAKE_GENERATOR}
      --build-makeprogram ${CMAKE_MAKE_PROGRAM}
      --build-options
        -DFIND_WITH=${find_with}
        -DEXPECTED_VERSION=${PROJECT_VERSION}
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}"
        "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS}"
        -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
        $<$<STREQUAL:${find_with},find_package>:-DCMAKE_PREFIX_PATH=${consumer_prefix}>
        $<$<STREQUAL:${find_with},add_subdirectory>:-DDRIVER_SOURCE_DIR=${PROJECT_SOURCE_DIR}>
      --test-command ${build}/host
  )
  # package.install empties consumer/ first: every build here starts afresh.
  set_tests_properties(package.consumer.${find_with} PROPERTIES FIXTURES_REQUIRED installed_package)
endforeach()
set_tests_properties(package.consumer.pkg-config PROPERTIES
  ENVIRONMENT "PKG_CONFIG_PATH=${consumer_prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
