# 64-bit ARM Linux (Debian arm64, Android's arm64-v8a instruction set) with
# Debian's GCC cross compiler (g++-aarch64-linux-gnu).  Tests run under
# qemu-aarch64.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-common.cmake)

set(CMAKE_C_COMPILER ${CPUBENCH_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CPUBENCH_ARM_TRIPLE}-g++)
