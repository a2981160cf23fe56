# What both 64-bit ARM Linux (Debian arm64) toolchain files share: ARMv8-A,
# whose FP and SIMD unit every core has and whose calling convention passes
# doubles in its registers, so no FPU or ABI is chosen here; Debian's cross
# libraries as the sysroot, and qemu-aarch64 to run the tests.
set(CPUBENCH_ARM_TRIPLE aarch64-linux-gnu)
set(CPUBENCH_ARM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-common.cmake)
