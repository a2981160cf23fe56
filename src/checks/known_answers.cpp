// Known answers of the Whetstone and Dhrystone runs, and their checks.
//
// The Whetstone values come from a model of the modules written apart from
// the program (tests/whetstone_model.py): IEEE double arithmetic for the
// exact modules, 50-digit decimal arithmetic for modules 5 and 8, rounded to
// the nearest double.  On glibc (x86-64 and 32-bit ARM) the program's values
// of modules 5 and 8 lie about 1e-14 from the exact ones; a maths library
// that erred by a whole unit in the same direction on every call would
// stray by about 4e-11, while one iteration more or less moves them by more
// than 1e-7.
#include "known_answers.h"

#include <cmath>
#include <cstring>

// clang-format off
const WhetstoneAnswer whetstone_answers[12] = {
    {/* extern_array[0] */ -0x1.50f41c9d104a6p-4, true},
    {/* extern_array[1] */ -0x1.b5d5a0086dab5p-2, true},
    {/* extern_array[2] */ -0x1.6535acf166c6fp-1, true},
    {/* extern_array[3] */ -0x1.0b00f7583eecbp+0, true},
    {/* extern_array[4] */ -0x1.1b946573e14c2p-4, true},
    {/* extern_array[5] */ 0x1.0000000000000p+0, true},
    {/* extern_array[6] */ 0x0.0p+0, true},
    {/* extern_array[7] */ 0x1.f62b251ded1e6p-2, false},
    {/* extern_array[8] */ 0x1.ffffedbce1f3ep-1, true},
    {/* extern_array[9] */ 0x1.8000000000000p+1, true},
    {/* extern_array[10] */ 0x1.850d5c9ed314cp-1, false},
    {/* extern_array[11] */ 0x1.0000000000000p+0, true},
};
// clang-format on

namespace {

void name(CheckFailure& f, const char* element) {
  std::snprintf(f.element, sizeof f.element, "%s", element);
}

bool fail_int(CheckFailure& f, const char* element, long long got,
              long long expected) {
  name(f, element);
  std::snprintf(f.got, sizeof f.got, "%lld", got);
  std::snprintf(f.expected, sizeof f.expected, "%lld", expected);
  return false;
}

// A string of at most 31 bytes, quoted, with every byte that is not
// printable ASCII shown as '?'.
template <std::size_t N>
void quote(char (&to)[N], const char* from) {
  static_assert(N >= 34, "room for 31 bytes and the quotes");
  std::size_t n = 0;
  to[n++] = '"';
  for (std::size_t i = 0; i < 31 && from[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(from[i]);
    to[n++] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  to[n++] = '"';
  to[n] = '\0';
}

bool fail_text(CheckFailure& f, const char* element, const char* got,
               const char* expected) {
  name(f, element);
  quote(f.got, got);
  quote(f.expected, expected);
  return false;
}

// The first 31 bytes of `s` are a terminated string.
bool same_text(const char* s, const char* expected) {
  return std::memchr(s, '\0', 31) != nullptr && std::strcmp(s, expected) == 0;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Ints {
  const char* element;
  long long got;
  long long expected;
};

struct Strings {
  const char* element;
  const char* got;
  const char* expected;
};

}  // namespace

bool check_whetstone(const double (&values)[12], CheckFailure& failure) {
  for (int i = 0; i < 12; ++i) {
    const WhetstoneAnswer& a = whetstone_answers[i];
    const double v = values[i];
    const bool ok = a.exact ? same_bits(v, a.value)
                            : std::fabs(v - a.value) <=
                                  whetstone_tolerance * std::fabs(a.value);
    if (ok) continue;
    std::snprintf(failure.element, sizeof failure.element, "extern_array[%d]",
                  i);
    std::snprintf(failure.got, sizeof failure.got, "%.17g", v);
    if (a.exact) {
      std::snprintf(failure.expected, sizeof failure.expected, "%.17g",
                    a.value);
    } else {
      std::snprintf(failure.expected, sizeof failure.expected,
                    "%.17g within a relative %g", a.value, whetstone_tolerance);
    }
    return false;
  }
  return true;
}

int dhrystone_run_counter_element(unsigned passes) {
  return static_cast<int>(10u + passes * DHRYSTONE_RUNS_PER_PASS);
}

bool check_dhrystone(const DhrystoneFinal& s, CheckFailure& failure) {
  const DS_DATA& d = s.d;
  const Ints ints[] = {
      {"Int_Glob", d.Int_Glob, 5},
      {"Bool_Glob", d.Bool_Glob, true},
      {"Ch_1_Glob", static_cast<unsigned char>(d.Ch_1_Glob), 'A'},
      {"Ch_2_Glob", static_cast<unsigned char>(d.Ch_2_Glob), 'B'},
      {"Arr_1_Glob[8]", d.Arr_1_Glob[8], 7},
      {"Arr_1_Glob[9]", d.Arr_1_Glob[9], 7},
      {"Arr_1_Glob[38]", d.Arr_1_Glob[38], 8},
      {"Arr_2_Glob[8][8]", d.Arr_2_Glob[8][8], 8},
      {"Arr_2_Glob[8][9]", d.Arr_2_Glob[8][9], 8},
      {"Arr_2_Glob[28][8]", d.Arr_2_Glob[28][8], 7},
      {"Arr_2_Glob[8][7]", d.Arr_2_Glob[8][7],
       dhrystone_run_counter_element(s.passes)},
      {"Ptr_Glob->Ptr_Comp is Next_Ptr_Glob", s.glob_links_to_next, true},
      {"Ptr_Glob->Discr", s.glob.Discr, Ident_1},
      {"Ptr_Glob->Enum_Comp", s.glob.Enum_Comp, Ident_3},
      {"Ptr_Glob->Int_Comp", s.glob.Int_Comp, 17},
      {"Next_Ptr_Glob->Ptr_Comp is itself", s.next_links_to_itself, true},
      {"Next_Ptr_Glob->Discr", s.next.Discr, Ident_1},
      {"Next_Ptr_Glob->Enum_Comp", s.next.Enum_Comp, Ident_2},
      {"Next_Ptr_Glob->Int_Comp", s.next.Int_Comp, 18},
      {"Int_1_Loc", s.locals.Int_1_Loc, 5},
      {"Int_2_Loc", s.locals.Int_2_Loc, 9},
      {"Int_3_Loc", s.locals.Int_3_Loc, 7},
      {"Enum_Loc", s.locals.Enum_Loc, Ident_2},
  };
  for (const Ints& c : ints) {
    if (c.got != c.expected) {
      return fail_int(failure, c.element, c.got, c.expected);
    }
  }
  const Strings strings[] = {
      {"Ptr_Glob->Str_Comp", s.glob.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING"},
      {"Next_Ptr_Glob->Str_Comp", s.next.Str_Comp,
       "DHRYSTONE PROGRAM, SOME STRING"},
      {"Str_1_Loc", s.Str_1_Loc, "DHRYSTONE PROGRAM, 1'ST STRING"},
      {"Str_2_Loc", s.Str_2_Loc, "DHRYSTONE PROGRAM, 2'ND STRING"},
  };
  for (const Strings& c : strings) {
    if (!same_text(c.got, c.expected)) {
      return fail_text(failure, c.element, c.got, c.expected);
    }
  }
  return true;
}

void print_check_failure(std::FILE* out, const char* program,
                         const char* benchmark, const CheckFailure& failure) {
  std::fprintf(
      out, "%s: %s benchmark gave a wrong result: %s = %s, expected %s\n",
      program, benchmark, failure.element, failure.got, failure.expected);
}
