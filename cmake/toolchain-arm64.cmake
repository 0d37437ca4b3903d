# Debian's arm64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake (make dist|deb ARCH=arm64).
set(TROTT_CROSS_TRIPLET aarch64-linux-gnu)
set(TROTT_CROSS_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
