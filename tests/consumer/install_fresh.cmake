# cmake -DBUILD_DIR=<driver build> -DPREFIX=<prefix> -DWORK_DIR=<dir> -P install_fresh.cmake
# Empties WORK_DIR (the prefix and the consumer builds live in it) and installs
# the driver build into PREFIX, so every run starts from nothing.
foreach(variable BUILD_DIR PREFIX WORK_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  COMMAND_ERROR_IS_FATAL ANY
)
