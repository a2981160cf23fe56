// The Dhrystone procedures, one by one.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "dhrystone.h"

namespace {

// The two strings have equal length and first differ at index 19, '1' against '2', so that byte
// decides their order.
char first[] = "DHRYSTONE PROGRAM, 1'ST STRING";
char second[] = "DHRYSTONE PROGRAM, 2'ND STRING";

struct Proc6Case {
  Enumeration from;
  int int_glob;
  Enumeration expected;
};

class Proc6 : public testing::TestWithParam<Proc6Case> {};

TEST_P(Proc6, MapsEachIdentifier) {
  const Proc6Case c = GetParam();
  DS_DATA d{};
  d.Int_Glob = c.int_glob;
  // Ident_5 is not an expected result in the table, so a call that left the output unwritten would
  // fail.
  Enumeration out = Ident_5;
  Proc_6(d, c.from, &out);
  EXPECT_EQ(out, c.expected);
}

// The two Ident_2 rows sit on either side of the threshold: an Int_Glob of 101 gives Ident_1, 100
// still gives Ident_4.
INSTANTIATE_TEST_SUITE_P(
    Table, Proc6,
    testing::Values(
        Proc6Case{Ident_1, 0, Ident_1}, Proc6Case{Ident_2, 101, Ident_1},
        Proc6Case{Ident_2, 100, Ident_4}, Proc6Case{Ident_3, 0, Ident_2},
        Proc6Case{Ident_4, 0, Ident_4}, Proc6Case{Ident_5, 0, Ident_3},
        // Outside the enumeration: Func_3 is false, so Ident_4.
        Proc6Case{static_cast<Enumeration>(7), 0, Ident_4}));

TEST(Func3, TrueOnlyForIdent3) {
  for (Enumeration e : {Ident_1, Ident_2, Ident_3, Ident_4, Ident_5}) {
    EXPECT_EQ(Func_3(e), e == Ident_3) << e;
  }
}

TEST(Func1, DifferentCharactersLeaveTheState) {
  DS_DATA d{};
  // 'x' is neither argument, so a store on the unequal path would show.
  d.Ch_1_Glob = 'x';
  EXPECT_EQ(Func_1(d, 'A', 'C'), Ident_1);
  EXPECT_EQ(d.Ch_1_Glob, 'x');
  EXPECT_EQ(Func_1(d, 'C', 'C'), Ident_2);
  EXPECT_EQ(d.Ch_1_Glob, 'C');
}

TEST(Func1, ComparesHighBytesWhateverCharIs) {
  DS_DATA d{};
  EXPECT_EQ(Func_1(d, '\xC9', '\xC9'), Ident_2);
  // The cast is needed where char is signed: the stored byte would read as -55 and not equal 0xC9,
  // which is 201.
  EXPECT_EQ(static_cast<unsigned char>(d.Ch_1_Glob), 0xC9);
  // 0x49 is 0xC9 without its top bit, so a seven-bit comparison would wrongly call them equal.
  EXPECT_EQ(Func_1(d, '\xC9', '\x49'), Ident_1);
}

TEST(Func2, FirstStringBeforeSecondIsFalse) {
  DS_DATA d{};
  d.Int_Glob = 3;
  EXPECT_FALSE(Func_2(d, first, second));
  EXPECT_EQ(d.Int_Glob, 3);
}

TEST(Func2, SecondStringBeforeFirstIsTrueAndSetsIntGlob) {
  DS_DATA d{};
  d.Int_Glob = 3;
  EXPECT_TRUE(Func_2(d, second, first));
  EXPECT_EQ(d.Int_Glob, 10);
}

TEST(Func2, EqualStringsAreFalse) {
  DS_DATA d{};
  d.Int_Glob = 3;
  // A separate array, so that equality has to come from the contents and not from the address.
  char copy[sizeof first];
  std::memcpy(copy, first, sizeof first);
  EXPECT_FALSE(Func_2(d, first, copy));
  EXPECT_EQ(d.Int_Glob, 3);
}

TEST(Func2, OrdersBytesAboveSevenBitAsUnsigned) {
  DS_DATA d{};
  // The escape ends at Y, which is no hex digit. At index 2, 0xC9 is 201 against 'R' at 82; as a
  // signed char it would be -55 and the order would flip.
  char high[] = "DH\xC9YSTONE";
  char low[] = "DHRYSTONE";
  EXPECT_TRUE(Func_2(d, high, low));
  EXPECT_EQ(d.Int_Glob, 10);
}

TEST(Proc8, SetsTheIndicesAroundIntOnePlusFive) {
  static DS_DATA d{};
  d.Int_Glob = 99;
  d.Arr_2_Glob[8][7] = 10;
  // The base index is 3 + 5 = 8. The other places follow from it: 9, 38 = 8 + 30, row 28 = 8 + 20
  // and column 7 = 8 - 1.
  Proc_8(d, d.Arr_1_Glob, d.Arr_2_Glob, 3, 7);
  EXPECT_EQ(d.Arr_1_Glob[8], 7);
  EXPECT_EQ(d.Arr_1_Glob[9], 7);
  EXPECT_EQ(d.Arr_1_Glob[38], 8);
  EXPECT_EQ(d.Arr_2_Glob[8][8], 8);
  EXPECT_EQ(d.Arr_2_Glob[8][9], 8);
  EXPECT_EQ(d.Arr_2_Glob[28][8], 7);
  EXPECT_EQ(d.Arr_2_Glob[8][7], 11);
  EXPECT_EQ(d.Int_Glob, 5);
}

// A long run increments this element past INT_MAX; that must wrap, not be
// undefined behaviour (the sanitizer build makes any overflow fatal).
TEST(Proc8, RunCounterElementWrapsAtIntMax) {
  static DS_DATA d{};
  d.Arr_2_Glob[8][7] = INT_MAX;
  Proc_8(d, d.Arr_1_Glob, d.Arr_2_Glob, 3, 7);
  EXPECT_EQ(d.Arr_2_Glob[8][7], INT_MIN);
}

// Two linked records as the run sets them up, with Ptr_Glob's Discr chosen.
struct TwoRecords {
  // The pointers in d and glob refer to members of this same object, so a copy would still point
  // into the original.
  DS_DATA d{};
  Record glob{};
  Record next{};
  explicit TwoRecords(Enumeration discr) {
    d.Ptr_Glob = &glob;
    d.Next_Ptr_Glob = &next;
    d.Int_Glob = 5;
    glob = Record{&next, discr, Ident_3, 40, "DHRYSTONE PROGRAM, SOME STRING"};
    next.Int_Comp = 99;
  }
};

TEST(Proc1, WithIdent1UpdatesTheNextRecord) {
  TwoRecords r(Ident_1);
  Proc_1(r.d, &r.glob);
  EXPECT_EQ(r.glob.Ptr_Comp, &r.next);
  EXPECT_EQ(r.glob.Int_Comp, 17);  // Proc_3: Proc_7(10, Int_Glob)
  // The whole record is copied into its successor, link included, so next ends up pointing at
  // itself.
  EXPECT_EQ(r.next.Ptr_Comp, &r.next);
  EXPECT_EQ(r.next.Discr, Ident_1);
  EXPECT_EQ(r.next.Enum_Comp, Ident_2);  // Proc_6 of Ident_3
  EXPECT_EQ(r.next.Int_Comp, 18);        // Proc_7(6, 10)
  EXPECT_STREQ(r.next.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
}

// The branch the run never takes: the record copies its successor back.
TEST(Proc1, WithAnotherDiscrCopiesTheNextRecordBack) {
  TwoRecords r(Ident_2);
  // Without the forward copy, the copy back would leave this text in both records.
  std::strcpy(r.next.Str_Comp, "stale");
  Proc_1(r.d, &r.glob);
  EXPECT_EQ(r.glob.Ptr_Comp, &r.next);
  EXPECT_EQ(r.glob.Discr, Ident_2);
  EXPECT_EQ(r.glob.Enum_Comp, Ident_3);
  EXPECT_EQ(r.glob.Int_Comp, 5) << "copied back over Proc_3's 17";
  EXPECT_EQ(r.next.Int_Comp, 5);
  EXPECT_EQ(r.next.Enum_Comp, Ident_3) << "Proc_6 not called";
  EXPECT_STREQ(r.glob.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
  EXPECT_STREQ(r.next.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
}

TEST(Proc3, TakesTheLinkOfPtrGlobAndSetsItsIntComp) {
  TwoRecords r(Ident_1);
  Record* link = nullptr;
  // Differs from the constructor's 5, so the sum is 10 + 2 + 7 = 19 and not 17.
  r.d.Int_Glob = 7;
  Proc_3(r.d, &link);
  EXPECT_EQ(link, &r.next);
  EXPECT_EQ(r.glob.Int_Comp, 19);
}

TEST(Proc7, AddsTwoToTheFirstAndTheSecond) {
  int r = 0;
  Proc_7(2, 3, &r);
  EXPECT_EQ(r, 7);
  Proc_7(6, 10, &r);
  EXPECT_EQ(r, 18);
}

TEST(Proc2, ChangesOnlyWhenCh1GlobIsA) {
  DS_DATA d{};
  d.Int_Glob = 5;
  d.Ch_1_Glob = 'A';
  int v = 1;
  // 1 + 10 - 1 - 5 = 5. With 'B' below the value stays 5, where another update would give 9.
  Proc_2(d, &v);
  EXPECT_EQ(v, 5);
  d.Ch_1_Glob = 'B';
  Proc_2(d, &v);
  EXPECT_EQ(v, 5);
}

TEST(Proc4And5, SetTheCharactersAndTheBoolean) {
  DS_DATA d{};
  d.Bool_Glob = true;
  Proc_5(d);
  EXPECT_EQ(d.Ch_1_Glob, 'A');
  EXPECT_FALSE(d.Bool_Glob);
  // Must follow Proc_5: Bool_Glob is false by now, so the true result comes from Ch_1_Glob being
  // 'A'.
  Proc_4(d);
  EXPECT_TRUE(d.Bool_Glob);
  EXPECT_EQ(d.Ch_2_Glob, 'B');
}

TEST(RunsValue, DoesNotWrapPastThirtyTwoBits) {
  EXPECT_EQ(dhrystone_runs(1), 16000.0);
  // 268436 passes are 4294976000 runs, just past 2^32.
  EXPECT_EQ(dhrystone_runs(268436), 4294976000.0);
  // The product is about 6.9e13, below 2^53, so a double holds it exactly and plain equality
  // works.
  EXPECT_EQ(dhrystone_runs(UINT_MAX), 4294967295.0 * 16000.0);
}

}  // namespace
