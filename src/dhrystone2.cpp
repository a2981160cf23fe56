// Dhrystone procedures Proc_6 ... Proc_8 and Func_1 ... Func_3, kept in a
// unit of their own so that the run calls them across units.
#include <cstring>

#include "dhrystone.h"

CPUBENCH_PLACED_UNIT;

CPUBENCH_MEASURED void Proc_6(DS_DATA& d, Enumeration enum_val,
                              Enumeration* enum_ref) {
  *enum_ref = enum_val;
  if (!Func_3(enum_val)) *enum_ref = Ident_4;
  switch (enum_val) {
    case Ident_1:
      *enum_ref = Ident_1;
      break;
    case Ident_2:
      *enum_ref = d.Int_Glob > 100 ? Ident_1 : Ident_4;
      break;
    case Ident_3:
      *enum_ref = Ident_2;
      break;
    case Ident_4:
      break;
    case Ident_5:
      *enum_ref = Ident_3;
      break;
  }
}

CPUBENCH_MEASURED void Proc_7(int int_1, int int_2, int* int_ref) {
  *int_ref = int_2 + (int_1 + 2);
}

CPUBENCH_MEASURED void Proc_8(DS_DATA& d, int* arr_1, int (*arr_2)[50],
                              int int_1, int int_2) {
  const int loc = int_1 + 5;
  arr_1[loc] = int_2;
  arr_1[loc + 1] = arr_1[loc];
  arr_1[loc + 30] = loc;
  arr_2[loc][loc] = loc;
  arr_2[loc][loc + 1] = loc;
  // This element grows by one every run; wrap it in unsigned arithmetic so
  // that a long run stays well defined instead of overflowing an int.
  arr_2[loc][loc - 1] =
      static_cast<int>(static_cast<unsigned>(arr_2[loc][loc - 1]) + 1u);
  arr_2[loc + 20][loc] = arr_1[loc];
  d.Int_Glob = 5;
}

CPUBENCH_MEASURED Enumeration Func_1(DS_DATA& d, char ch_1, char ch_2) {
  if (ch_1 != ch_2) return Ident_1;
  d.Ch_1_Glob = ch_1;
  return Ident_2;
}

CPUBENCH_MEASURED bool Func_2(DS_DATA& d, char* str_1, char* str_2) {
  while (Func_1(d, str_1[2], str_2[3]) != Ident_1) {
  }
  if (std::strcmp(str_1, str_2) > 0) {
    d.Int_Glob = 10;
    return true;
  }
  return false;
}

CPUBENCH_MEASURED bool Func_3(Enumeration enum_val) {
  return enum_val == Ident_3;
}
