# Dependencies between the folders of the tree point one way. Every `#include "..."` in src/, cli/,
# bench/ and tests/ is resolved to the file it names (beside the including file first, then the
# include roots the build uses, so bare names like "ShaderCatalogue.h" are read too) and must be
# allowed by the row of the including file's folder: the longest row that is the folder or one of
# its parents. A folder may always include the files directly beside it.
#
# An entry ending in "/" allows that folder and everything below it; one ending in "/*" allows only
# the files directly in it (src/platform/* is the portable interface, never an operating system's
# half); any other entry allows that one file. So the GPU half stacks kit < imaging < instruments
# under the adapter group and the interface, and the two platform halves never see each other.
# A new folder of src/ or cli/ needs a row before it builds. cli/ is a host: besides the public
# header it may take only the header-only files listed, and read/ the headers of the library's XML
# reader, a static target of its own that the command links. Its folders stack text < read < explain,
# run < export < compare: explain/ and run/ never see each other, compare/ nothing of running,
# and nothing includes the top level (Main.cpp, the options, the profile command).
cmake_minimum_required(VERSION 3.25)

set(platform_api src/platform/*)
set(allowed_src/base "")
set(allowed_src/platform src/base/)
set(allowed_src/platform/linux src/base/ ${platform_api})
set(allowed_src/platform/windows src/base/ ${platform_api})
set(allowed_src/config src/base/ ${platform_api})
set(allowed_src/framework src/base/ src/config/ ${platform_api})
set(allowed_src/report src/base/ src/config/ src/framework/ ${platform_api})
set(allowed_src/host src/base/ src/config/ src/framework/ ${platform_api} src/report/)
# The adapter group and discovery: the kit below them; drivers from the host's inventory only.
set(allowed_src/gpu src/base/ src/config/ src/framework/ ${platform_api} src/report/
    src/host/DisplayDriverInventory.h src/gpu/kit/)
set(allowed_src/gpu/shaders src/base/)
set(allowed_src/gpu/kit src/base/ src/framework/ ${platform_api} src/gpu/AgsGpuInfo.h src/gpu/shaders/)
set(allowed_src/gpu/imaging src/base/ src/gpu/kit/ src/gpu/shaders/)
set(allowed_src/gpu/instruments src/base/ src/framework/ src/gpu/kit/ src/gpu/imaging/ src/gpu/shaders/)
set(allowed_src/interface src/base/ src/config/ src/framework/ ${platform_api} src/report/ src/host/ src/gpu/)
set(host include/ src/base/XmlStatus.h src/base/HostBinding.h src/base/Utf8.h src/base/UnitTexts.h)
set(allowed_cli ${host} cli/)
set(allowed_cli/text ${host})
# Reading uses the library's XML reader (the qorvane_xml target: the reader's interface and the
# text helpers it is built with), so that the command and the library read a document one way.
set(allowed_cli/read ${host} cli/text/ src/platform/XmlReader.h src/base/Text.h)
set(allowed_cli/explain ${host} cli/text/ cli/read/)
# The result store of --cached is the one the first-launch example keeps.
set(allowed_cli/run ${host} cli/text/ cli/read/ examples/result_store.h)
set(allowed_cli/export ${host} cli/text/ cli/read/ cli/explain/ cli/run/)
set(allowed_cli/compare ${host} cli/text/ cli/read/ cli/export/)
set(allowed_cli/table ${host} cli/text/ cli/read/ cli/explain/ cli/export/)
# The command's platform halves see the headers of running and text, never each other.
set(allowed_cli/linux ${host} cli/text/ cli/run/ cli/export/)
set(allowed_cli/windows ${host} cli/text/ cli/run/ cli/export/)
# Benchmarks and tests stand above the library; neither reaches into an operating system's half
# unless its folder is that half's.
set(library include/ src/base/ src/config/ src/framework/ ${platform_api} src/report/ src/host/ src/gpu/
    src/interface/)
set(allowed_bench ${library} tests/support/)
# The suites of the command's own parts may take its sources; those that drive the command as a
# program see only what it sees.
set(allowed_tests ${library} tests/support/ cli/)
set(allowed_tests/support ${library} src/platform/linux/ src/platform/windows/)
set(allowed_tests/support/linux ${library} tests/support/* src/platform/linux/)
set(allowed_tests/support/windows ${library} tests/support/* src/platform/windows/)
set(allowed_tests/gpu ${library} tests/support/ tests/gpu/)
set(allowed_tests/shaders ${library} tests/support/ tools/dxbc/)
set(allowed_tests/platform ${library} tests/support/ src/platform/linux/)
set(allowed_tests/windows ${library} tests/support/ src/platform/windows/)
set(allowed_tests/dxbc tests/support/ tools/dxbc/)
set(allowed_tests/cli include/ tests/support/ src/base/HostBinding.h src/base/XmlStatus.h cli/)
set(allowed_tests/fuzz ${library} tests/support/)

# Where a quoted include is looked for after the including file's own folder.
set(roots src src/gpu/shaders tests cli tests/support include tools/dxbc bench examples)
# Headers the build generates: what they stand for in the tree.
set(generated_ShaderNames.h src/gpu/shaders/ShaderNames.h)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/cli/*.h" "${SOURCE_DIR}/cli/*.cpp" "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp"
     "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp")
set(failures "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  # The longest row: the folder itself, else its nearest parent with a row.
  set(area "${folder}")
  while(NOT DEFINED allowed_${area} AND area MATCHES "/")
    get_filename_component(area "${area}" DIRECTORY)
  endwhile()
  # The command's top-level row is for its own files: a new folder of cli/ needs a row of its own.
  if(NOT DEFINED allowed_${area} OR (area STREQUAL "cli" AND NOT folder STREQUAL "cli"))
    string(APPEND failures "\n  ${file}: ${folder}/ has no row in the table")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" name "${line}")
    set(target "")
    foreach(root IN ITEMS "${folder}" ${roots})
      if(target STREQUAL "" AND EXISTS "${SOURCE_DIR}/${root}/${name}")
        file(RELATIVE_PATH target "${SOURCE_DIR}" "${SOURCE_DIR}/${root}/${name}")
      endif()
    endforeach()
    if(target STREQUAL "" AND DEFINED generated_${name})
      set(target "${generated_${name}}")
    endif()
    if(target STREQUAL "")
      string(APPEND failures "\n  ${file} includes \"${name}\", which names no file of the tree")
      continue()
    endif()
    get_filename_component(target_folder "${target}" DIRECTORY)
    set(ok FALSE)
    if(target_folder STREQUAL folder)
      set(ok TRUE)
    endif()
    foreach(entry IN LISTS allowed_${area})
      if(entry MATCHES "^(.*)/\\*$")
        if(target_folder STREQUAL CMAKE_MATCH_1)
          set(ok TRUE)
        endif()
      elseif(entry MATCHES "/$")
        string(FIND "${target}" "${entry}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      elseif(target STREQUAL entry)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      string(APPEND failures
             "\n  ${file} includes \"${name}\" (${target}); ${area}/ may include: ${allowed_${area}}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "include directions broken:${failures}")
endif()
list(LENGTH files count)
message(STATUS "include directions hold in ${count} files")
