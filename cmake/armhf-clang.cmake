# 32-bit ARM Linux (Debian armhf) with Clang, using the libraries and the
# linker of Debian's GCC cross toolchain.  Tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-common.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
