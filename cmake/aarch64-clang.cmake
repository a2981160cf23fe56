# 64-bit ARM Linux (Debian arm64) with Clang, as the Android NDK builds
# arm64-v8a, using the libraries and the linker of Debian's GCC cross
# toolchain (g++-aarch64-linux-gnu).  Tests run under qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
