# project(VERSION) is the one version number. The public header spells it out as macros (a host
# compiles against the header alone, installed or cross-built), so the build stops here when the
# two differ rather than shipping a header that names another version than the library's.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/qorvane/qorvane.h qrv_version_lines
     REGEX "^#define QRV_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
set(qrv_header_version)
foreach(part MAJOR MINOR PATCH STRING)
  set(qrv_${part})
  foreach(line IN LISTS qrv_version_lines)
    if(line MATCHES "^#define QRV_VERSION_${part} +\"?([0-9.]+)\"?$")
      set(qrv_${part} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
if(NOT qrv_MAJOR STREQUAL PROJECT_VERSION_MAJOR OR NOT qrv_MINOR STREQUAL PROJECT_VERSION_MINOR
   OR NOT qrv_PATCH STREQUAL PROJECT_VERSION_PATCH OR NOT qrv_STRING STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "include/qorvane/qorvane.h gives version ${qrv_MAJOR}.${qrv_MINOR}.${qrv_PATCH} "
                      "(\"${qrv_STRING}\"), project() gives ${PROJECT_VERSION}: set the QRV_VERSION_* "
                      "macros to the project's version")
endif()
