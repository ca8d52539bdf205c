# The configuration schema takes the built-in configuration and the canonical fixtures, and
# refuses what the reader would run with silent zeros (a misspelt test, a spaced quantity) or
# reads only because it walks any wrapper element.
find_program(XMLLINT xmllint)
if(NOT XMLLINT)
  message(FATAL_ERROR "xmllint not found (Debian package libxml2-utils)")
endif()
set(schema ${SOURCE}/src/config/qorvane-configuration.xsd)

function(validate file expect)
  execute_process(COMMAND ${XMLLINT} --noout --nonet --schema ${schema} ${SOURCE}/${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "valid" AND NOT rc EQUAL 0)
    message(SEND_ERROR "${file} should validate:\n${err}")
  elseif(expect STREQUAL "invalid" AND rc EQUAL 0)
    message(SEND_ERROR "${file} should not validate")
  endif()
endfunction()

foreach(file cli/DefaultConfiguration.xml examples/host-profile.xml
             tests/fixtures/report/golden-configuration.xml tests/fixtures/config/every-element.xml)
  validate(${file} valid)
endforeach()
foreach(file tests/fixtures/config/misspelt.xml tests/fixtures/cli/Profiles.xml)
  validate(${file} invalid)
endforeach()
