// What the score means without the build: version, compiler, the flags of
// the benchmark units, architecture.
#pragma once

#include <string>

const char* build_version();
std::string build_compiler();
std::string build_flags();
std::string build_arch();
