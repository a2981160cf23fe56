// cpubench-timed's command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run_settings.h"

struct ParsedOptions {
  bool ok = false;
  TimedOptions options;
  std::string error;  // one line naming the option and the problem
};

ParsedOptions parse_timed_options(const std::vector<std::string>& args);

std::string timed_usage();  // the usage line, without its line end
void print_timed_help(std::FILE* out);
