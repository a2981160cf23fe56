# 32-bit ARM softfp with VFPv3-D16 (no NEON, 16 double registers), for
# cores without NEON, with Debian's armel GCC cross compiler
# (g++-arm-linux-gnueabi).  Tests run under qemu-arm.
set(CPUBENCH_ARM_FPU vfpv3-d16)
include(${CMAKE_CURRENT_LIST_DIR}/softfp-common.cmake)

set(CMAKE_C_COMPILER ${CPUBENCH_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CPUBENCH_ARM_TRIPLE}-g++)
