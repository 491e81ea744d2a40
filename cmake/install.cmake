# Installation, the exported CMake package and the Debian package.
#
# Layout below the prefix: bin/hvxhost, lib/ (the plug-in, its schema file and the host
# libraries), include/host/ (the interface headers) and lib/cmake/HvxHost/ (the package
# configuration). The directories are fixed rather than taken from GNUInstallDirs: hvxhost finds
# its libraries through the RPATH $ORIGIN/../lib, and its default plug-in and schema file at
# ../lib/libeventlog.pi.so and ../lib/eventlog.schema.json, so lib/ must sit beside bin/ whatever
# the platform's multiarch library directory is.
#
# Components: "runtime" (what runs: hvxhost, the plug-in and its schema file, the host
# libraries) and "development" (headers and package configuration). The Debian package carries
# both.

include(CMakePackageConfigHelpers)

set(HVX_INSTALL_BINDIR bin)
set(HVX_INSTALL_LIBDIR lib)
set(HVX_INSTALL_INCLUDEDIR include)
set(HVX_INSTALL_CMAKEDIR ${HVX_INSTALL_LIBDIR}/cmake/HvxHost)

# Consumers of the installed package see the headers at <prefix>/include, as "host/...".
target_include_directories(hvxcore PUBLIC $<INSTALL_INTERFACE:${HVX_INSTALL_INCLUDEDIR}>)

set_target_properties(hvxhost PROPERTIES INSTALL_RPATH "$ORIGIN/../${HVX_INSTALL_LIBDIR}")

install(TARGETS hvxhost
  RUNTIME DESTINATION ${HVX_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS eventlog
  LIBRARY DESTINATION ${HVX_INSTALL_LIBDIR} COMPONENT runtime)
# Beside the plug-in: a host builds its repository from it.
install(FILES ${HVX_SCHEMA_FILE}
  DESTINATION ${HVX_INSTALL_LIBDIR} COMPONENT runtime)
install(TARGETS hvxcore pluginmgr EXPORT HvxHostTargets
  LIBRARY DESTINATION ${HVX_INSTALL_LIBDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/host
  DESTINATION ${HVX_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.h")

install(EXPORT HvxHostTargets
  NAMESPACE hvx::
  FILE HvxHostTargets.cmake
  DESTINATION ${HVX_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/HvxHostConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/HvxHostConfig.cmake
  INSTALL_DESTINATION ${HVX_INSTALL_CMAKEDIR})
# Any 1.y package satisfies a request for 1.x: only a new major version marks an incompatible
# change of the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/HvxHostConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/cmake/HvxHostConfig.cmake
  ${PROJECT_BINARY_DIR}/cmake/HvxHostConfigVersion.cmake
  DESTINATION ${HVX_INSTALL_CMAKEDIR} COMPONENT development)

# Debian package. The host libraries have generic names and no versioned sonames, so the
# package keeps everything below its own prefix in /opt instead of placing them in /usr/lib.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eventlog-collector)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Event-log collector plug-in for system inventory, with a command-line host")
set(CPACK_PACKAGE_CONTACT "Eventlog Collector maintainers <maintainers@eventlog-collector.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/eventlog-collector)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The summary above is the package's one-line synopsis; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The plug-in (lib/libeventlog.pi.so) reports the system's message logs and their records
to an inventory host. The package also holds a small host (bin/hvxhost) that loads the
plug-in and prints what it collects, and the host's interface headers and CMake package
(find_package(HvxHost)) for building further plug-ins.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are derived from the shared libraries that the packaged binaries need, so
# they follow the code (Boost.Regex appears once the plug-in links it at run time).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")
include(CPack)
