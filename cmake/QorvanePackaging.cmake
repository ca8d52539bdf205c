# Installation (header, shared library, command, CMake package, pkg-config file) and the
# Debian package made of the same files. Linux only: the Windows DLL is shipped as it is built.
include(CMakePackageConfigHelpers)

set(QRV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvane)

install(TARGETS qorvane EXPORT QorvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/qorvane/qorvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qorvane)
if(TARGET qorvane-profile)
  install(TARGETS qorvane-profile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT QorvaneTargets NAMESPACE Qorvane:: FILE QorvaneTargets.cmake DESTINATION ${QRV_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QorvaneConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/QorvaneConfig.cmake INSTALL_DESTINATION ${QRV_CMAKE_PACKAGE_DIR})
# Before 1.0 a minor version may change the package; the C interface itself is versioned by
# its records.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QorvaneConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QorvaneConfig.cmake ${CMAKE_BINARY_DIR}/QorvaneConfigVersion.cmake
        DESTINATION ${QRV_CMAKE_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own place, so an installation can be moved
# (cmake --install --prefix, a package unpacked anywhere).
file(RELATIVE_PATH QRV_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QRV_PC_PREFIX_FROM_PCDIR "${QRV_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/qorvane.pc.in ${CMAKE_BINARY_DIR}/qorvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qorvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_PACKAGE_NAME qorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qorvane")
set(CPACK_PACKAGE_CONTACT "Qorvane developers <qorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hardware profiling library for host applications, with qorvane-profile")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The runtime dependencies come from the binaries themselves (dpkg-shlibdeps); a Vulkan driver
# is not linked, so it is recommended: without one only the host groups run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mesa-vulkan-drivers")
set(CPACK_GENERATOR DEB)
include(CPack)
