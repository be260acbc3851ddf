# The header-only libraries of the tools, taken from the build machine's
# Debian packages on every platform:
#
#   boost/     Boost.Asio (libboost-dev)        the tools' event loop
#   rapidxml/  rapidxml (librapidxml-dev)       the capabilities XML
#   CLI/       CLI11 (libcli11-dev)             command-line options
#   nlohmann/  nlohmann-json (nlohmann-json3-dev) --json output
#   toml++/    toml++ (libtomlplusplus-dev)     ptzonvif's configuration file
#
# A native build finds them where Debian puts them. A MinGW-w64 build must
# not search /usr/include itself: its C library and system headers are the
# build machine's, not Windows'. So it reaches these directories, and
# nothing else of /usr/include, through links in one directory of the build
# tree, made at configure time.
#
# Defines the targets CLI11::CLI11, nlohmann_json::nlohmann_json (as their
# packages do), ptz::rapidxml, ptz::boost_headers and ptz::tomlplusplus.

set(pwc_host_include /usr/include)
set(pwc_header_libraries
  "boost|boost/version.hpp|libboost-dev"
  "rapidxml|rapidxml/rapidxml.hpp|librapidxml-dev"
  "CLI|CLI/CLI.hpp|libcli11-dev"
  "nlohmann|nlohmann/json.hpp|nlohmann-json3-dev"
  "toml++|toml++/toml.h|libtomlplusplus-dev")

if(CMAKE_CROSSCOMPILING)
  set(pwc_header_dir ${PROJECT_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${pwc_header_dir})
  foreach(library IN LISTS pwc_header_libraries)
    string(REPLACE "|" ";" fields "${library}")
    list(GET fields 0 directory)
    list(GET fields 1 probe)
    list(GET fields 2 package)
    if(NOT EXISTS ${pwc_host_include}/${probe})
      message(FATAL_ERROR "${pwc_host_include}/${probe} not found (Debian package ${package})")
    endif()
    file(CREATE_LINK ${pwc_host_include}/${directory} ${pwc_header_dir}/${directory} SYMBOLIC)
  endforeach()
else()
  set(pwc_header_dir "")
  foreach(library IN LISTS pwc_header_libraries)
    string(REPLACE "|" ";" fields "${library}")
    list(GET fields 1 probe)
    list(GET fields 2 package)
    find_path(pwc_found_${package} ${probe})
    if(NOT pwc_found_${package})
      message(FATAL_ERROR "${probe} not found (Debian package ${package})")
    endif()
    list(APPEND pwc_header_dir ${pwc_found_${package}})
  endforeach()
  list(REMOVE_DUPLICATES pwc_header_dir)
endif()

if(CMAKE_CROSSCOMPILING)
  set(pwc_header_targets ptz::rapidxml ptz::boost_headers ptz::tomlplusplus CLI11::CLI11
    nlohmann_json::nlohmann_json)
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  set(pwc_header_targets ptz::rapidxml ptz::boost_headers ptz::tomlplusplus)
endif()
foreach(target IN LISTS pwc_header_targets)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${pwc_header_dir}")
endforeach()
