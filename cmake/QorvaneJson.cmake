# nlohmann-json (Debian's nlohmann-json3-dev, header-only) for the command's JSON. A native build
# takes the installed package. A cross build looks for packages only in its own root, and the
# headers are plain C++: it takes the build machine's copy, through a folder that holds nothing
# but them, so that no other header of /usr/include reaches the cross compiler.
find_package(nlohmann_json 3.11 QUIET CONFIG)
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(QRV_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QRV_NLOHMANN_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann-json not found (Debian: apt-get install nlohmann-json3-dev; scripts/install-deps)")
  endif()
  set(qrv_json_include ${CMAKE_BINARY_DIR}/nlohmann-json/include)
  file(MAKE_DIRECTORY ${qrv_json_include})
  file(CREATE_LINK ${QRV_NLOHMANN_JSON_INCLUDE}/nlohmann ${qrv_json_include}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qrv_json_include})
endif()
