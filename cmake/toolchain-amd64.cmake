# Debian's amd64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-amd64.cmake (make dist|deb ARCH=amd64).
set(TROTT_CROSS_TRIPLET x86_64-linux-gnu)
set(TROTT_CROSS_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
