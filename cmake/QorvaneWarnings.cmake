# Warnings as errors on our own code only. A distribution build turns the errors off (debian/rules):
# another compiler or its hardening flags warn where ours does not (GCC 12 reports -Wrestrict in
# std::string's operator+ at -O3 with _FORTIFY_SOURCE), which must not stop a package build.
option(QRV_WARNINGS_AS_ERRORS "Treat compiler warnings in our own code as errors" ON)
function(qrv_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${QRV_WARNINGS_AS_ERRORS}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${QRV_WARNINGS_AS_ERRORS}>:-Werror>
                           -Wno-unused-parameter)
    if(QRV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 reports std::regex internals as maybe-uninitialized under the sanitizers.
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()
