# Debian's armhf: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake (make dist|deb ARCH=armhf).
set(TROTT_CROSS_TRIPLET arm-linux-gnueabihf)
set(TROTT_CROSS_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
