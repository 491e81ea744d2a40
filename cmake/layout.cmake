# The installed layout, below any prefix, and the paths that hvxhost compiles in to find its
# default plug-in and schema file relative to itself.
#
#   bin/hvxhost
#   lib/<multiarch>/eventlog-collector/   the host libraries and the plug-in (private: generic
#                                         names, no versioned sonames)
#   share/eventlog-collector/             the plug-in's schema file
#   include/host/                         the interface headers
#   lib/<multiarch>/cmake/HvxHost/        the CMake package
#
# The build tree keeps bin/ and lib/; hvxhost takes the installed directory when it exists
# beside it, else ../lib (host/cli/main.cpp).
set(HVX_INSTALL_BINDIR bin)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(HVX_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(HVX_INSTALL_LIBDIR lib)
endif()
# In the cache too, for scripts/check-install.
set(HVX_INSTALL_PRIVATELIBDIR ${HVX_INSTALL_LIBDIR}/eventlog-collector CACHE INTERNAL
    "The private directory of the host libraries and the plug-in, below the prefix")
set(HVX_INSTALL_DATADIR share/eventlog-collector CACHE INTERNAL
    "The directory of the plug-in's schema file, below the prefix")
set(HVX_INSTALL_INCLUDEDIR include)
set(HVX_INSTALL_CMAKEDIR ${HVX_INSTALL_LIBDIR}/cmake/HvxHost)

file(RELATIVE_PATH HVX_PLUGIN_DIR_FROM_BIN /${HVX_INSTALL_BINDIR} /${HVX_INSTALL_PRIVATELIBDIR})
file(RELATIVE_PATH HVX_SCHEMA_DIR_FROM_BIN /${HVX_INSTALL_BINDIR} /${HVX_INSTALL_DATADIR})
