// cpubench-timed: what the build was.  The version and the flags come from
// the build system, which defines them for this unit alone.
#include "build_info.h"

const char* build_version() { return CPUBENCH_VERSION; }

std::string build_compiler() {
#if defined(__clang__)
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

std::string build_flags() { return CPUBENCH_BUILD_FLAGS; }

unsigned long build_layout_seed() { return CPUBENCH_LAYOUT_SEED; }

std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  std::string arch = "arm";
#if defined(__ARM_ARCH)
  arch += "v" + std::to_string(__ARM_ARCH);
#endif
#if defined(__ARM_PCS_VFP)
  arch += ", VFP, hard-float ABI";
#elif defined(__ARM_FP)
  arch += ", VFP, soft-float ABI";
#else
  arch += ", no FPU";
#endif
  return arch;
#elif defined(__i386__)
  return "x86";
#else
  return "unknown architecture";
#endif
}

const char* build_linking() {
#if defined(CPUBENCH_STATIC_LINK)
  return "static";
#else
  return "dynamic";
#endif
}
