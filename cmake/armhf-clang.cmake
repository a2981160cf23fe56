# 32-bit ARM Linux (Debian armhf) with Clang, using the libraries and the
# linker of Debian's GCC cross toolchain: ARMv7-A, VFPv3-D16 for doubles,
# hard-float calling convention.  Tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CPUBENCH_ARM_TRIPLE arm-linux-gnueabihf)
set(CPUBENCH_ARM_SYSROOT /usr/${CPUBENCH_ARM_TRIPLE})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CPUBENCH_ARM_TRIPLE})
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

set(CMAKE_FIND_ROOT_PATH ${CPUBENCH_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${CPUBENCH_ARM_SYSROOT})
