# Installation: header, shared library, command, CMake package, pkg-config file, documents and
# examples. The Debian source package (debian/) splits one install into three packages by the
# paths in debian/*.install:
#   libqorvane0     the shared library (named after its SONAME, libqorvane.so.0)
#   libqorvane-dev  header, development link, CMake package, qorvane.pc, examples, README
#   qorvane-tools   qorvane-profile, its manual page, report schema, built-in configuration
# The components (Runtime, Development, Tools) allow `cmake --install --component` of one part.
# Linux only: the Windows DLL is shipped as it is built.
include(CMakePackageConfigHelpers)

set(QRV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvane)
set(QRV_RUNTIME_PACKAGE libqorvane${PROJECT_VERSION_MAJOR})
set(QRV_DEVELOPMENT_PACKAGE libqorvane-dev)

# The Debian changelog names the version too; a release bumps project() and adds an entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog qrv_changelog_head LIMIT_COUNT 1)
if(NOT qrv_changelog_head MATCHES "^qorvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins '${qrv_changelog_head}', not version ${PROJECT_VERSION}: "
                      "add an entry for the project's version")
endif()

install(TARGETS qorvane EXPORT QorvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${CMAKE_SOURCE_DIR}/include/qorvane/qorvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qorvane
        COMPONENT Development)

install(EXPORT QorvaneTargets NAMESPACE Qorvane:: FILE QorvaneTargets.cmake DESTINATION ${QRV_CMAKE_PACKAGE_DIR}
        COMPONENT Development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QorvaneConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/QorvaneConfig.cmake INSTALL_DESTINATION ${QRV_CMAKE_PACKAGE_DIR})
# Before 1.0 a minor version may change the package; the C interface itself is versioned by
# its records.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QorvaneConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QorvaneConfig.cmake ${CMAKE_BINARY_DIR}/QorvaneConfigVersion.cmake
        DESTINATION ${QRV_CMAKE_PACKAGE_DIR} COMPONENT Development)

# The pkg-config file finds the prefix from its own place, so an installation can be moved
# (cmake --install --prefix, a package unpacked anywhere).
file(RELATIVE_PATH QRV_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QRV_PC_PREFIX_FROM_PCDIR "${QRV_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/qorvane.pc.in ${CMAKE_BINARY_DIR}/qorvane.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qorvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# The configuration schema, for hosts that check their documents before shipping them.
install(FILES ${CMAKE_SOURCE_DIR}/src/config/qorvane-configuration.xsd
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/qorvane COMPONENT Development)
# The examples as sources to copy and build against the installed package.
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/minimal_host.c
              ${CMAKE_SOURCE_DIR}/examples/first_launch.c ${CMAKE_SOURCE_DIR}/examples/example_host.h
              ${CMAKE_SOURCE_DIR}/examples/result_store.h
              ${CMAKE_SOURCE_DIR}/examples/host-profile.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QRV_DEVELOPMENT_PACKAGE}/examples COMPONENT Development)

if(TARGET qorvane-profile)
  install(TARGETS qorvane-profile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  file(GLOB qrv_schemas CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cli/*/*.schema.json)
  install(FILES ${qrv_schemas} ${CMAKE_SOURCE_DIR}/cli/DefaultConfiguration.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/qorvane COMPONENT Tools)
  if(QRV_MANUAL_PAGE)
    install(FILES ${QRV_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Tools)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/cli/completion/qorvane-profile
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT Tools)
endif()

# The README once, with the development files; the licence with the library (the Debian packages
# carry it in their copyright files instead, see debian/not-installed).
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QRV_DEVELOPMENT_PACKAGE}
        COMPONENT Development)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QRV_RUNTIME_PACKAGE}
        COMPONENT Runtime)
