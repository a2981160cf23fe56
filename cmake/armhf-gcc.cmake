# 32-bit ARM Linux (Debian armhf) with Debian's GCC cross compiler
# (g++-arm-linux-gnueabihf).  Tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-common.cmake)

set(CMAKE_C_COMPILER ${CPUBENCH_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CPUBENCH_ARM_TRIPLE}-g++)
