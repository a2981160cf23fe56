# What the 32-bit ARM Linux (Debian armhf) toolchain files share: ARMv7-A,
# VFPv3-D16 for doubles unless the including file chose CPUBENCH_ARM_FPU,
# the hard-float calling convention, Debian's cross libraries as the
# sysroot, and qemu-arm to run the tests.
set(CPUBENCH_ARM_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)

set(CPUBENCH_ARM_ABI hard)
if(NOT CPUBENCH_ARM_FPU)
  set(CPUBENCH_ARM_FPU vfpv3-d16)
endif()
set(CMAKE_C_FLAGS_INIT
  "-march=armv7-a -mfpu=${CPUBENCH_ARM_FPU} -mfloat-abi=${CPUBENCH_ARM_ABI}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
