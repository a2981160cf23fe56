// What the score means without the build: version, compiler, the flags of
// the benchmark units, the order its functions were linked in,
// architecture, and whether it needs a dynamic linker.
#pragma once

#include <string>

const char* build_version();
std::string build_compiler();
std::string build_flags();
// The seed of the shuffled function order (CPUBENCH_LAYOUT_SEED), or 0 for
// the linker's own order.
unsigned long build_layout_seed();
std::string build_arch();
// "static" for a build that CPUBENCH_STATIC linked statically, "dynamic"
// otherwise.
const char* build_linking();
