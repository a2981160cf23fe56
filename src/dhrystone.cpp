// Dhrystone run and report, with Proc_1 ... Proc_5.
#include "dhrystone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prefault.h"

CPUBENCH_PLACED_UNIT;

CPUBENCH_MEASURED void Proc_1(DS_DATA& d, Record* ptr_val) {
  Record* next = ptr_val->Ptr_Comp;
  *next = *d.Ptr_Glob;
  ptr_val->Int_Comp = 5;
  next->Int_Comp = ptr_val->Int_Comp;
  next->Ptr_Comp = ptr_val->Ptr_Comp;
  Proc_3(d, &next->Ptr_Comp);
  if (next->Discr == Ident_1) {
    next->Int_Comp = 6;
    Proc_6(d, ptr_val->Enum_Comp, &next->Enum_Comp);
    next->Ptr_Comp = d.Ptr_Glob->Ptr_Comp;
    Proc_7(next->Int_Comp, 10, &next->Int_Comp);
  } else {
    *ptr_val = *ptr_val->Ptr_Comp;
  }
}

CPUBENCH_MEASURED void Proc_2(DS_DATA& d, int* int_ref) {
  if (d.Ch_1_Glob == 'A') *int_ref = *int_ref + 10 - 1 - d.Int_Glob;
}

CPUBENCH_MEASURED void Proc_3(DS_DATA& d, Record** ptr_ref) {
  if (d.Ptr_Glob != nullptr) *ptr_ref = d.Ptr_Glob->Ptr_Comp;
  Proc_7(10, d.Int_Glob, &d.Ptr_Glob->Int_Comp);
}

CPUBENCH_MEASURED void Proc_4(DS_DATA& d) {
  d.Bool_Glob = d.Ch_1_Glob == 'A' || d.Bool_Glob;
  d.Ch_2_Glob = 'B';
}

CPUBENCH_MEASURED void Proc_5(DS_DATA& d) {
  d.Ch_1_Glob = 'A';
  d.Bool_Glob = false;
}

DhrystoneFinal dhrystone_final;

CPUBENCH_PLACED double dhrystone_runs(unsigned passes) {
  return static_cast<double>(passes) * DHRYSTONE_RUNS_PER_PASS;
}

namespace {

// Faults in, before the clock starts, this program's code and writable
// pages, and the code of strcmp, whose first call (on pointers the
// compiler cannot see through) also binds it.  (The C library is too large
// to map whole.)
CPUBENCH_PLACED void warm_up(char* a, char* b) {
  map_readonly_pages_of(address_of(&Proc_1));
  write_writable_pages_of(address_of(&Proc_1));
  char* volatile x = a;
  char* volatile y = b;
  volatile int sink = std::strcmp(x, y);
  (void)sink;
}

// One pass of Dhrystone runs over the state d; returns the locals as the
// last run leaves them.
CPUBENCH_PLACED DhrystoneLocals pass(DS_DATA& d, char* Str_1_Loc,
                                     char* Str_2_Loc) {
  int Int_1_Loc = 0;
  int Int_2_Loc = 0;
  int Int_3_Loc = 0;
  Enumeration Enum_Loc = Ident_1;
  for (unsigned Run_Index = 0; Run_Index < DHRYSTONE_RUNS_PER_PASS;
       ++Run_Index) {
    Proc_5(d);
    Proc_4(d);
    Int_1_Loc = 2;
    Int_2_Loc = 3;
    std::strcpy(Str_2_Loc, "DHRYSTONE PROGRAM, 2'ND STRING");
    Enum_Loc = Ident_2;
    d.Bool_Glob = !Func_2(d, Str_1_Loc, Str_2_Loc);
    while (Int_1_Loc < Int_2_Loc) {
      Int_3_Loc = 5 * Int_1_Loc - Int_2_Loc;
      Proc_7(Int_1_Loc, Int_2_Loc, &Int_3_Loc);
      Int_1_Loc += 1;
    }
    Proc_8(d, d.Arr_1_Glob, d.Arr_2_Glob, Int_1_Loc, Int_3_Loc);
    Proc_1(d, d.Ptr_Glob);
    // Characters compare as unsigned bytes, whatever plain char is.
    for (char Ch_Index = 'A'; static_cast<unsigned char>(Ch_Index) <=
                              static_cast<unsigned char>(d.Ch_2_Glob);
         ++Ch_Index) {
      if (Enum_Loc == Func_1(d, Ch_Index, 'C')) {
        Proc_6(d, Ident_1, &Enum_Loc);
        std::strcpy(Str_2_Loc, "DHRYSTONE PROGRAM, 3'RD STRING");
        Int_2_Loc = static_cast<int>(Run_Index);
        d.Int_Glob = static_cast<int>(Run_Index);
      }
    }
    Int_2_Loc = Int_2_Loc * Int_1_Loc;
    Int_1_Loc = Int_2_Loc / Int_3_Loc;
    Proc_2(d, &Int_1_Loc);
  }
  return {Int_1_Loc, Int_2_Loc, Int_3_Loc, Enum_Loc};
}

CPUBENCH_PLACED void keep_final_state(const DS_DATA& d, unsigned passes,
                                      const DhrystoneLocals& locals,
                                      const char* Str_1_Loc,
                                      const char* Str_2_Loc) {
  DhrystoneFinal& f = dhrystone_final;
  f.passes = passes;
  f.d = d;
  f.glob = *d.Ptr_Glob;
  f.next = *d.Next_Ptr_Glob;
  f.glob_links_to_next = d.Ptr_Glob->Ptr_Comp == d.Next_Ptr_Glob;
  f.next_links_to_itself = d.Next_Ptr_Glob->Ptr_Comp == d.Next_Ptr_Glob;
  f.locals = locals;
  std::memcpy(f.Str_1_Loc, Str_1_Loc, sizeof f.Str_1_Loc);
  std::memcpy(f.Str_2_Loc, Str_2_Loc, sizeof f.Str_2_Loc);
}

}  // namespace

CPUBENCH_PLACED int dhrystone(double& vax_mips, double& runs,
                              double& cpu_seconds, double /*min_seconds*/) {
  // Zeroed so that the arrays hold defined values and their pages are
  // touched before the clock starts.
  DS_DATA d{};
  // Aligned to a cache line, which holds them whole: no line or page end,
  // wherever the stack stands, cuts a string that strcmp reads every run.
  alignas(64) char Str_1_Loc[31];
  alignas(64) char Str_2_Loc[31] = {};

  d.Next_Ptr_Glob = static_cast<Record*>(std::malloc(sizeof(Record)));
  d.Ptr_Glob = static_cast<Record*>(std::malloc(sizeof(Record)));
  if (d.Next_Ptr_Glob == nullptr || d.Ptr_Glob == nullptr) {
    std::free(d.Next_Ptr_Glob);
    std::free(d.Ptr_Glob);
    return BENCH_NO_MEMORY;
  }
  *d.Next_Ptr_Glob = Record{};
  d.Ptr_Glob->Ptr_Comp = d.Next_Ptr_Glob;
  d.Ptr_Glob->Discr = Ident_1;
  d.Ptr_Glob->Enum_Comp = Ident_3;
  d.Ptr_Glob->Int_Comp = 40;
  std::strcpy(d.Ptr_Glob->Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
  std::strcpy(Str_1_Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
  d.Arr_2_Glob[8][7] = 10;
  warm_up(Str_1_Loc, d.Ptr_Glob->Str_Comp);

  double start = 0.0;
  double end = 0.0;
  benchmark_wait_to_start(BENCH_DHRYSTONE);
  const int started = vormi_calling_thread_cpu_time(start);
  unsigned n = 0;
  DhrystoneLocals locals;
  do {
    locals = pass(d, Str_1_Loc, Str_2_Loc);
    ++n;
  } while (benchmark_time_to_stop(BENCH_DHRYSTONE) == 0);
  const int stopped = vormi_calling_thread_cpu_time(end);

  int status = BENCH_NO_CLOCK;
  if (started == 0 && stopped == 0) {
    const double runs_value = dhrystone_runs(n);
    const double seconds = end - start;
    cpu_seconds = seconds;
    std::printf("%12.0f runs %6.2f seconds \n", runs_value, seconds);
    const double per_second = runs_value / seconds;
    vax_mips = per_second / DHRYSTONES_PER_VAX_MIPS;
    runs = runs_value;
    std::printf("Dhrystones per Second:                      ");
    std::printf("%10.0lf \n", per_second);
    std::printf("VAX  MIPS rating =                          ");
    std::printf("%12.2lf \n", vax_mips);
    keep_final_state(d, n, locals, Str_1_Loc, Str_2_Loc);
    status = BENCH_OK;
  }
  std::free(d.Next_Ptr_Glob);
  std::free(d.Ptr_Glob);
  return status;
}
