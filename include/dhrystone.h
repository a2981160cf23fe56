// Dhrystone state, records and procedures.
//
// All benchmark state lives in one DS_DATA record that the run owns and
// passes by reference, instead of program-wide globals.
#pragma once

#include "benchmarks.h"

static_assert(sizeof(int) == 4, "Dhrystone integers are 32-bit");

enum Enumeration : int { Ident_1, Ident_2, Ident_3, Ident_4, Ident_5 };

struct Record {
  Record* Ptr_Comp;
  Enumeration Discr;
  Enumeration Enum_Comp;
  int Int_Comp;
  char Str_Comp[31];
};

struct DS_DATA {
  Record* Ptr_Glob;
  Record* Next_Ptr_Glob;
  int Int_Glob;
  bool Bool_Glob;
  char Ch_1_Glob;
  char Ch_2_Glob;
  int Arr_1_Glob[50];
  int Arr_2_Glob[50][50];
};

// The locals of the run as its last run leaves them.
struct DhrystoneLocals {
  int Int_1_Loc;
  int Int_2_Loc;
  int Int_3_Loc;
  Enumeration Enum_Loc;
};

// What a run leaves behind, copied after its second clock reading so that
// the caller can check it against the known answers.  The records are
// copies: their Ptr_Comp links are told by the two flags instead.
struct DhrystoneFinal {
  unsigned passes;
  DS_DATA d;
  Record glob;  // *d.Ptr_Glob
  Record next;  // *d.Next_Ptr_Glob
  bool glob_links_to_next;
  bool next_links_to_itself;
  DhrystoneLocals locals;
  char Str_1_Loc[31];
  char Str_2_Loc[31];
};

// The state of the latest run that returned BENCH_OK.
extern DhrystoneFinal dhrystone_final;

// Dhrystone runs in one pass.
constexpr unsigned DHRYSTONE_RUNS_PER_PASS = 16000;

// Dhrystones per second of the VAX 11/780, the machine of one VAX MIPS.
constexpr double DHRYSTONES_PER_VAX_MIPS = 1757.0;

// The runs value reported for n passes, computed so that it cannot wrap.
double dhrystone_runs(unsigned passes);

void Proc_1(DS_DATA& d, Record* ptr_val);
void Proc_2(DS_DATA& d, int* int_ref);
void Proc_3(DS_DATA& d, Record** ptr_ref);
void Proc_4(DS_DATA& d);
void Proc_5(DS_DATA& d);
void Proc_6(DS_DATA& d, Enumeration enum_val, Enumeration* enum_ref);
void Proc_7(int int_1, int int_2, int* int_ref);
void Proc_8(DS_DATA& d, int* arr_1, int (*arr_2)[50], int int_1, int int_2);
Enumeration Func_1(DS_DATA& d, char ch_1, char ch_2);
bool Func_2(DS_DATA& d, char* str_1, char* str_2);
bool Func_3(Enumeration enum_val);
