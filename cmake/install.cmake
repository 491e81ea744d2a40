# Installation, the exported CMake package and the Debian packages.
#
# The layout below the prefix is cmake/layout.cmake's: bin/hvxhost; the host libraries and the
# plug-in in the private directory lib/<multiarch>/eventlog-collector/ (generic names without
# versioned sonames, so they stay out of the public library directory); the schema file in
# share/eventlog-collector/; include/host/ and lib/<multiarch>/cmake/HvxHost/ for development.
# hvxhost finds the private directory through its RPATH, $ORIGIN-relative, and its default
# plug-in and schema file at paths compiled in relative to itself.
#
# Components, one Debian package each: "runtime" (eventlog-collector: hvxhost and its manual
# page, the libraries, the plug-in, its schema file) and "development" (eventlog-collector-dev:
# headers and package configuration).

include(CMakePackageConfigHelpers)

set(HVX_PACKAGE_NAME eventlog-collector)
set(HVX_DEV_PACKAGE_NAME eventlog-collector-dev)
set(HVX_DEBIAN_RELEASE 1)
set(HVX_DEBIAN_VERSION ${PROJECT_VERSION}-${HVX_DEBIAN_RELEASE})
set(CPACK_PACKAGE_NAME ${HVX_PACKAGE_NAME})
set(CPACK_PACKAGE_CONTACT "Eventlog Collector maintainers <maintainers@eventlog-collector.invalid>")

# Consumers of the installed package see the headers at <prefix>/include, as "host/...".
target_include_directories(hvxcore PUBLIC $<INSTALL_INTERFACE:${HVX_INSTALL_INCLUDEDIR}>)

install(TARGETS hvxhost
  RUNTIME DESTINATION ${HVX_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS eventlog
  LIBRARY DESTINATION ${HVX_INSTALL_PRIVATELIBDIR} COMPONENT runtime)
install(FILES ${HVX_SCHEMA_FILE}
  DESTINATION ${HVX_INSTALL_DATADIR} COMPONENT runtime)
install(TARGETS hvxcore pluginmgr EXPORT HvxHostTargets
  LIBRARY DESTINATION ${HVX_INSTALL_PRIVATELIBDIR} COMPONENT runtime)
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

# Each package's documentation directory: the machine-readable copyright file, which refers to
# the licence that Debian ships, and the compressed changelog; and its lintian overrides.
set(HVX_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${HVX_DEBIAN_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${HVX_DEBIAN_DIR}/changelog.Debian
               @ONLY)
add_custom_command(OUTPUT ${HVX_DEBIAN_DIR}/changelog.Debian.gz
  COMMAND gzip -9nkf ${HVX_DEBIAN_DIR}/changelog.Debian
  DEPENDS ${HVX_DEBIAN_DIR}/changelog.Debian
  COMMENT "Compressing the Debian changelog")
add_custom_target(hvx_debian_docs ALL DEPENDS ${HVX_DEBIAN_DIR}/changelog.Debian.gz)
foreach(pair "${HVX_PACKAGE_NAME}:runtime" "${HVX_DEV_PACKAGE_NAME}:development")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 package)
  list(GET pair 1 component)
  install(FILES ${HVX_DEBIAN_DIR}/copyright ${HVX_DEBIAN_DIR}/changelog.Debian.gz
    DESTINATION share/doc/${package} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides
    DESTINATION share/lintian/overrides RENAME ${package} COMPONENT ${component})
endforeach()

# hvxhost(1), made from its --help and --version by help2man (scripts/bootstrap installs it).
find_program(HVX_HELP2MAN help2man)
if(HVX_HELP2MAN AND NOT HVX_SANITIZE)
  set(HVX_MANPAGE ${PROJECT_BINARY_DIR}/man/hvxhost.1)
  add_custom_command(OUTPUT ${HVX_MANPAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HVX_HELP2MAN} --no-info --section=1
            "--name=run an inventory plug-in's data request and print its instances"
            --output=${HVX_MANPAGE} $<TARGET_FILE:hvxhost>
    COMMAND gzip -9nf ${HVX_MANPAGE}
    DEPENDS hvxhost
    COMMENT "Writing the manual page hvxhost(1) from hvxhost --help"
    VERBATIM)
  add_custom_target(hvxhost_manpage ALL DEPENDS ${HVX_MANPAGE}.gz)
  install(FILES ${HVX_MANPAGE}.gz DESTINATION share/man/man1 COMPONENT runtime)
elseif(NOT HVX_SANITIZE)
  message(WARNING "help2man not found: no manual page for hvxhost (scripts/bootstrap installs it)")
endif()

# Debian packages, one per component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HVX_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${HVX_PACKAGE_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION admin)
# Each description's first line is the package's synopsis. (CPACK_PACKAGE_DESCRIPTION_SUMMARY
# stays unset: CPack would put it before every component's description.)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Event-log collector plug-in for system inventory, with a command-line host
The plug-in reports the system's message logs, from the syslog daemon's
configuration or the journal, and their newest records, rotated and
compressed files included, to an inventory host. The package also holds a
small host, hvxhost, that loads the plug-in and prints what it collects as
MOF, JSON Lines or tables.")
# The dependencies are derived from the shared libraries that the packaged binaries need, the
# package's own private libraries aside (dpkg-shlibdeps runs in the package's root, hence the
# relative directory).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${HVX_INSTALL_PRIVATELIBDIR})

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${HVX_DEV_PACKAGE_NAME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${HVX_PACKAGE_NAME} (= ${HVX_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Development files of the event-log collector's inventory host
The interface headers of the inventory host framework (host/*.h) and the
CMake package HvxHost, with the imported targets hvx::hvxcore and
hvx::pluginmgr, for building further plug-ins and host programs against the
host libraries of eventlog-collector.")

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")
include(CPack)
