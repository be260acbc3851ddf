# The Windows distribution zip: made by CPack from this build, it must hold
# exactly what docs/integrating.md says, with the DLL just built.
if(NOT WIN32)
  return()
endif()

add_test(NAME package.distribution_zip
  COMMAND ${CMAKE_COMMAND}
    -DCPACK_CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
    -DWORK_DIR=${PROJECT_BINARY_DIR}/distribution_check
    -DARCHIVE=${pwc_distribution_name}.zip
    -DTOP=${pwc_distribution_name}
    -DLAYOUT_DOC=${PROJECT_SOURCE_DIR}/docs/integrating.md
    -DLIBRARY=$<TARGET_FILE:panasonic_wv_cs850_old>
    -DOBJCOPY=${CMAKE_OBJCOPY}
    -DOBJDUMP=${CMAKE_OBJDUMP}
    -P ${CMAKE_CURRENT_LIST_DIR}/check_distribution.cmake
)
# It leaves the zip unpacked in distribution_check/unpacked, for tests of
# what it holds.
set_tests_properties(package.distribution_zip PROPERTIES FIXTURES_SETUP distribution_zip)
