# What both 32-bit ARM Linux (Debian armhf) toolchain files share: ARMv7-A,
# VFPv3-D16 for doubles, the hard-float calling convention, Debian's cross
# libraries as the sysroot, and qemu-arm to run the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CPUBENCH_ARM_TRIPLE arm-linux-gnueabihf)
set(CPUBENCH_ARM_SYSROOT /usr/${CPUBENCH_ARM_TRIPLE})

set(CPUBENCH_ARM_ABI hard)
set(CPUBENCH_ARM_FPU vfpv3-d16)
set(CMAKE_C_FLAGS_INIT
  "-march=armv7-a -mfpu=${CPUBENCH_ARM_FPU} -mfloat-abi=${CPUBENCH_ARM_ABI}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

set(CMAKE_FIND_ROOT_PATH ${CPUBENCH_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${CPUBENCH_ARM_SYSROOT})
