# 32-bit ARM softfp with NEON, as the Android NDK builds armeabi-v7a by
# default, with Clang; Debian's armel GCC cross toolchain (g++-arm-linux-
# gnueabi) gives the libraries and the linker.  Tests run under qemu-arm.
set(CPUBENCH_ARM_FPU neon)
include(${CMAKE_CURRENT_LIST_DIR}/softfp-common.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
# Without it Clang links with the host's ld.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
  " --ld-path=/usr/bin/${CPUBENCH_ARM_TRIPLE}-ld")
