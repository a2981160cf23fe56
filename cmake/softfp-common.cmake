# What both 32-bit ARM softfp toolchain files share: the calling convention
# of Android's armeabi-v7a (ARMv7-A, Thumb-2, doubles in VFP instructions but
# passed in core registers), position-independent executables, Debian's
# armel cross libraries as the sysroot, and qemu-arm to run the tests.
set(CPUBENCH_ARM_TRIPLE arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)

# CPUBENCH_ARM_FPU is set by the including file: neon or vfpv3-d16.
set(CPUBENCH_ARM_ABI softfp)
set(CMAKE_C_FLAGS_INIT
  "-march=armv7-a -mthumb -mfpu=${CPUBENCH_ARM_FPU} -mfloat-abi=softfp")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pie")
