# Cross-building for another Debian architecture with Debian's own cross toolchain (g++-TRIPLET)
# and that architecture's multiarch -dev packages (dpkg --add-architecture ARCH, then for example
# apt-get install libsodium-dev:ARCH). cmake/toolchain-ARCH.cmake names the triplet and the
# processor, then includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TROTT_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${TROTT_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TROTT_CROSS_TRIPLET}-g++)
# Debian's cross compilers already search /usr/include and /usr/lib/TRIPLET; CMake's own searches
# (find_library, find_package) look there too through the library architecture. Programs, such
# as python3 for the tests' generators, are the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${TROTT_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the target architecture's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TROTT_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_STRIP ${TROTT_CROSS_TRIPLET}-strip CACHE FILEPATH "strip for the target architecture")
