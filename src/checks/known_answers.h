// Known answers: what every correct run leaves behind, checked after its
// second clock reading.  A run whose check fails did other work than the
// benchmark's, however fast it was, and its score is not to be used.
#pragma once

#include <cstdio>

#include "dhrystone.h"

// Relative tolerance for the Whetstone elements that go through the maths
// library (modules 5 and 8); every other element must match bit for bit.
constexpr double whetstone_tolerance = 1e-10;

struct WhetstoneAnswer {
  double value;
  bool exact;  // bit for bit, or within whetstone_tolerance
};

// extern_array as every pass leaves it.
extern const WhetstoneAnswer whetstone_answers[12];

// The first element that differs from its known answer.
struct CheckFailure {
  char element[40];
  char got[48];
  char expected[72];
};

// True when every element matches; otherwise false, with `failure` naming
// the first element that does not.
bool check_whetstone(const double (&values)[12], CheckFailure& failure);
bool check_dhrystone(const DhrystoneFinal& final_state, CheckFailure& failure);

// Arr_2_Glob[8][7] after `passes` passes: 10 plus one for every run, in
// 32-bit unsigned arithmetic.
int dhrystone_run_counter_element(unsigned passes);

// One line on `out`: "<program>: <benchmark> benchmark gave a wrong result:
// <element> = <got>, expected <expected>".
void print_check_failure(std::FILE* out, const char* program,
                         const char* benchmark, const CheckFailure& failure);
