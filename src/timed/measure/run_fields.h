// cpubench-timed: what a run measured, field by field, in one table; a copy
// sends its run to its parent through a pipe in the table's order, so that
// a new field is one line of the table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run.h"

// Where one field is in a run: exactly one of these is set.
struct FieldPlace {
  double* real = nullptr;
  std::optional<double>* maybe = nullptr;  // "-" where it has none
  int* integer = nullptr;
  unsigned long* count = nullptr;
  bool* flag = nullptr;
  RunStatus* status = nullptr;
  std::string* text = nullptr;
  std::vector<double>* reals = nullptr;
};

struct RunField {
  const char* name;  // as the JSON names it, where it gives the field
  FieldPlace (*in)(TimedRun& run);
};

// The fields that the process that ran a run measured: all but its
// benchmark, its place among the runs and copies, its CPU and what the
// parent reads around it (time_in_state).
const std::vector<RunField>& run_fields();

// The fields of the table in one line, each double in hex so that it
// arrives unchanged, and each text with its length; and back, into a run.
// False, with the run part written, for a line that is not such a run.
std::string encode_run(TimedRun run);
bool decode_run(const std::string& line, TimedRun& run);
