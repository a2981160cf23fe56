# 32-bit ARM Linux hard-float with NEON and VFPv4 (Cortex-A7, A15 and
# later), whose FPU has fused multiply-add instructions, with Debian's GCC
# cross compiler.  Tests run under qemu-arm.
set(CPUBENCH_ARM_FPU neon-vfpv4)
include(${CMAKE_CURRENT_LIST_DIR}/armhf-gcc.cmake)
