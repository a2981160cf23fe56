// cpubench-timed's build information: what the "Built with" line names.
#include "build_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildInfo, NamesCompilerAndArchitecture) {
  EXPECT_FALSE(build_compiler().empty());
  EXPECT_NE(build_compiler().find_first_of("0123456789"), std::string::npos);
  EXPECT_NE(build_arch(), "unknown architecture");
  EXPECT_NE(build_flags(), "unknown");
}

}  // namespace
