# cmake -DSUITE=<test executable> -DSETTINGS=<layer settings file> -DLOG=<its log file>
#       -DMANIFEST=<layer manifest or NOTFOUND> -P RunUnderLayer.cmake
# Runs the suite with the Khronos validation layer enabled and fails when the suite fails or the
# layer logged anything (it logs errors only). Without the layer: skip, or fail in CI.
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "the Vulkan validation layer is not installed (vulkan-validationlayers)")
  endif()
  message("missing requirement: the Vulkan validation layer (vulkan-validationlayers)")
  cmake_language(EXIT 77)
endif()

file(REMOVE "${LOG}")
set(ENV{VK_INSTANCE_LAYERS} VK_LAYER_KHRONOS_validation)
set(ENV{VK_LAYER_SETTINGS_PATH} "${SETTINGS}")
execute_process(COMMAND "${SUITE}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "${SUITE} failed under the validation layer: ${status}")
endif()
# The layer opens its log when it starts: no file means it never ran, and proves nothing.
if(NOT EXISTS "${LOG}")
  message(FATAL_ERROR "the validation layer did not run (no ${LOG})")
endif()
file(READ "${LOG}" errors)
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "the validation layer reported errors:\n${errors}")
endif()
message("no validation errors")
