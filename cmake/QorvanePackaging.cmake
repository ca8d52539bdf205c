# Installation (header, shared library, command, CMake package, pkg-config file, documents) and
# the three Debian packages made of the same install, one per component:
#   Runtime     -> libqorvane0     the shared library (named after its SONAME, libqorvane.so.0)
#   Development -> libqorvane-dev  header, development link, CMake package, qorvane.pc, examples
#   Tools       -> qorvane-tools   qorvane-profile, its manual page, report schema, built-in configuration
# Linux only: the Windows DLL is shipped as it is built.
include(CMakePackageConfigHelpers)

set(QRV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvane)
set(QRV_RUNTIME_PACKAGE libqorvane${PROJECT_VERSION_MAJOR})
set(QRV_DEVELOPMENT_PACKAGE libqorvane-dev)
set(QRV_TOOLS_PACKAGE qorvane-tools)
set(QRV_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)

# The Debian changelog names the version too; a release bumps project() and adds an entry.
file(STRINGS ${QRV_DEBIAN_DIR}/changelog qrv_changelog_head LIMIT_COUNT 1)
if(NOT qrv_changelog_head MATCHES "^qorvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins '${qrv_changelog_head}', not version ${PROJECT_VERSION}: "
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

# The examples as sources to copy and build against the installed package.
# The configuration schema, for hosts that check their documents before shipping them.
install(FILES ${CMAKE_SOURCE_DIR}/src/config/qorvane-configuration.xsd
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/qorvane COMPONENT Development)
install(FILES ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/minimal_host.c
              ${CMAKE_SOURCE_DIR}/examples/first_launch.c ${CMAKE_SOURCE_DIR}/examples/example_host.h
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

# Each package carries the copyright file and the changelog in its own documentation directory,
# the changelog compressed without a time stamp so that rebuilds give the same bytes.
set(qrv_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${qrv_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND sh -c "gzip -9nc '${QRV_DEBIAN_DIR}/changelog' > '${qrv_changelog}'"
                   DEPENDS ${QRV_DEBIAN_DIR}/changelog VERBATIM)
add_custom_target(qorvane-package-documents ALL DEPENDS ${qrv_changelog})
foreach(component Runtime Development Tools)
  string(TOUPPER ${component} upper)
  set(package ${QRV_${upper}_PACKAGE})
  install(FILES ${QRV_DEBIAN_DIR}/copyright ${qrv_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QRV_DEVELOPMENT_PACKAGE}
        COMPONENT Development)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QRV_TOOLS_PACKAGE}
        COMPONENT Tools)

# Whoever publishes the packages names themselves here; the default address is a placeholder
# (example.org) that reaches nobody.
set(QRV_PACKAGE_MAINTAINER "Qorvane developers <qorvane@example.org>" CACHE STRING
    "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME qorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qorvane")
set(CPACK_PACKAGE_CONTACT "${QRV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qorvane)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime dependencies come from the binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(exact_version "${PROJECT_VERSION}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QRV_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The shlibs file tells dpkg-shlibdeps which package a host
# linking libqorvane.so.0 depends on.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs through dpkg's trigger, not from maintainer scripts: naming a postinst and a postrm
# that do not exist stops CPack from writing its own (which call ldconfig), and the package has
# no maintainer scripts at all.
# The symbols file names each exported function with the version it first appeared in.
configure_file(${QRV_DEBIAN_DIR}/${QRV_RUNTIME_PACKAGE}.triggers ${CMAKE_BINARY_DIR}/packaging/control/triggers COPYONLY)
configure_file(${QRV_DEBIAN_DIR}/${QRV_RUNTIME_PACKAGE}.symbols ${CMAKE_BINARY_DIR}/packaging/control/symbols COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/control/triggers
    ${CMAKE_BINARY_DIR}/packaging/control/symbols
    ${CMAKE_BINARY_DIR}/packaging/no-such-file/postinst ${CMAKE_BINARY_DIR}/packaging/no-such-file/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A Vulkan driver is not linked, so it is recommended: without one only the host groups run.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "mesa-vulkan-drivers | vulkan-icd")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [=[hardware profiling library for host applications
Qorvane profiles the machine it runs on for the program that loads it. The
host hands it an XML configuration, runs a named profile and gets back a
result name and mask, an XML report of everything measured and the raw
values.
.
The measurements are small real benchmarks: Direct3D 12 rendering and
compute tests on every usable display adapter (through vkd3d on Vulkan), a
parallel CPU test, a storage read-speed test and a system-memory probe,
each judged against the thresholds of the configuration.
.
This package contains the shared library.]=])

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${QRV_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QRV_RUNTIME_PACKAGE} (= ${exact_version})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION [=[hardware profiling library for host applications - development files
Qorvane profiles the machine it runs on for the program that loads it:
Direct3D 12, CPU, storage and memory benchmarks judged against the
thresholds of an XML configuration.
.
This package contains the C header, the CMake package (find_package
(Qorvane) gives Qorvane::qorvane), the pkg-config file qorvane.pc and two
example hosts in C: a minimal one and one that profiles on first launch
and again only when the hardware or its driver changes.]=])

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${QRV_TOOLS_PACKAGE})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# The command loads the library at run time, so no linked dependency names it.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${QRV_RUNTIME_PACKAGE} (= ${exact_version})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION [=[hardware profiling library for host applications - command
qorvane-profile runs a profile of an XML configuration on this machine with
the Qorvane library and prints the result, every group pass and every test
with its value, verdict, score and duration. It writes the report as XML,
JSON or one self-contained HTML page on request.
.
Without a configuration it uses its built-in one, which this package also
installs as a file (/usr/share/qorvane/DefaultConfiguration.xml), next to
the JSON schema of its reports.]=])

set(CPACK_GENERATOR DEB)
include(CPack)
