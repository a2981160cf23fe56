# 32-bit ARM Linux (Debian armhf) with Debian's GCC cross compiler
# (g++-arm-linux-gnueabihf), in Thumb-2 (Debian's GCC default, said here
# so that the flags name it).  Tests run under qemu-arm.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-common.cmake)

set(CMAKE_C_COMPILER ${CPUBENCH_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CPUBENCH_ARM_TRIPLE}-g++)
string(APPEND CMAKE_C_FLAGS_INIT " -mthumb")
string(APPEND CMAKE_CXX_FLAGS_INIT " -mthumb")
