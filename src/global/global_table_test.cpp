/*
 * Checks the path from Fortran source to the joined table of a run. summarise() drives the
 * analyser over source text and collects one summary per unit; the first tests compare those
 * summaries, in their encoded text form, with expected strings and check that the text decodes
 * back to equal values. The later tests join the summaries of two small files into a GlobalTable
 * and turn its answers into strings, so that one comparison covers contents and order together.
 * Storage comparison is also tried directly on hand-made COMMON members.
 */
#include "global/global_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "global/unit_summary.h"
#include "testing/analyse_lines.h"

namespace fxref::global {
namespace {

// The summaries of a source's units (lines separated by "\n", numbered from 1), as the
// run makes them from the analyser.
std::vector<UnitSummary> summarise(std::string_view source, const std::string& file = "a.f") {
  // The builder receives what the analyser reports, so it is made first and outlives it. Its
  // summaries are read only after the whole source has gone through.
  UnitSummaryBuilder builder({file});
  analyser::StatementAnalyser analyser(builder);
  // A string stream needs a string of its own; the view cannot be handed to it directly.
  std::istringstream lines{std::string(source)};
  test_support::analyseLines(lines, analyser);
  return builder.summaries();
}

// A source and the text expected for all its units together, one record to a line.
struct SummaryCase {
  const char* source;
  const char* summary;  // as encode() writes it, tabs shown as blanks
};

// Replacing tabs loses no empty field: a name that is empty leaves two blanks side by side, as in
// "U 3  a.f 1" for the unnamed BLOCK DATA.
std::string shown(std::string text) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  return text;
}

// The digit after U is the unit's kind: 0 main program, 1 subroutine, 2 function, 3 block data.
// Below it stand its statement functions (F), ENTRYs (E), references (R) and COMMON blocks (C)
// with their members (M), whose last number is the size in bytes. D(2, 0:1) has 2 * 2 elements of
// 8 bytes, so 32; Z(N) with N = 3 has 3 * 8 = 24; V has 2 elements of 3 characters, so 6. Q(M) has
// no constant bound and gets -1.
const SummaryCase SUMMARY_CASES[] = {
    // A CALL through a dummy argument, an intrinsic function and a statement function
    // reference no external; a function reference and an EXTERNAL passed on do.
    {"      SUBROUTINE S(F, N)\n"
     "      EXTERNAL F, G\n"
     "      SQ(X) = X*X\n"
     "      CALL F(N)\n"
     "      Y = SQRT(SQ(2.0)) + H(Y)\n"
     "      CALL T(G, N)\n"
     "      END",
     "U 1 S a.f 1\nF SQ a.f 3\nR H 5\nR T 6\nR G 6\n"},
    // A procedure a USE statement brings from a module is no external.
    {"      INTEGER FUNCTION F(ONE)\n"
     "      USE, INTRINSIC :: IEEE_ARITHMETIC, ONLY:\n"
     "     &                  IEEE_SUPPORT_INF\n"
     "      IF (.NOT.IEEE_SUPPORT_INF(ONE)) F = G(ONE)\n"
     "      END",
     "U 2 F a.f 1\nR G 4\n"},
    // A main program without a PROGRAM statement, a function with an ENTRY.
    {"      X = 1\n      END\n"
     "      REAL FUNCTION F(X)\n      F = X\n      RETURN\n      ENTRY G(X)\n      G = 2\n      END",
     "U 0 MAIN__ a.f 1\nU 2 F a.f 3\nE G a.f 6\n"},
    // Labels come after the names: a call to a name that sorts after them is found.
    {"      SUBROUTINE S\n   10 CALL ZZ\n   20 CALL T\n   30 GO TO 10\n   40 END",
     "U 1 S a.f 1\nR ZZ 2\nR T 3\n"},
    {"      BLOCK DATA\n      COMMON /B/ K\n      DATA K /1/\n      END", "U 3  a.f 1\nC B a.f 2\nM K INTEGER 4\n"},
    // COMMON members in their order, with sizes from types, constant bounds and named
    // constants; an adjustable length or bound leaves the size unknown.
    {"      SUBROUTINE S(C)\n"
     "      PARAMETER (N = 3)\n"
     "      DOUBLE PRECISION D\n"
     "      CHARACTER*8 W\n"
     "      CHARACTER*(*) C\n"
     "      COMPLEX Z\n"
     "      INTEGER*2 H\n"
     "      COMMON /X/ D(2, 0:1), W, Z(N)\n"
     "      COMMON /X/ H, L, Q(M)\n"
     "      CHARACTER*(N) V(2)\n"
     "      COMMON I, V\n"
     "      END",
     "U 1 S a.f 1\nC X a.f 8\nM D DOUBLE PRECISION 32\nM W CHARACTER*8 8\nM Z COMPLEX 24\n"
     "M H INTEGER*2 2\nM L INTEGER 4\nM Q REAL -1\nC  a.f 11\nM I INTEGER 4\nM V CHARACTER*(N) 6\n"},
    // Each block where the unit first names it, blank COMMON where its first member
    // stands; an array element's assignment is no statement function, and a statement
    // function's reference of an external is one.
    {"      SUBROUTINE T\n"
     "      DIMENSION V(3)\n"
     "      COMMON /P/ A, // B\n"
     "      COMMON /Q/ C, /P/ D\n"
     "      V(1) = 0\n"
     "      F(X) = G(X) + 1\n"
     "      END",
     "U 1 T a.f 1\nF F a.f 6\nR G 6\nC P a.f 3\nM A REAL 4\nM D REAL 4\nC  a.f 3\nM B REAL 4\n"
     "C Q a.f 4\nM C REAL 4\n"},
};

// The summaries are compared as text, so a change of the encoding's field order or letters fails
// here as well as a change in the analysis.
TEST(UnitSummaryTest, EachUnitGivesItsDefinitionsReferencesAndCommonBlocks) {
  for (const SummaryCase& c : SUMMARY_CASES) {
    EXPECT_EQ(shown(encode(summarise(c.source))), c.summary) << "source:\n" << c.source;
  }
}

TEST(UnitSummaryTest, TheTextFormGivesBackTheSummaries) {
  // The file name holds a tab, which also separates the fields, and a backslash. Both have to come
  // back unchanged, so the encoding cannot write them as they are and split on tabs alone.
  std::vector<UnitSummary> summaries = summarise(SUMMARY_CASES[3].source, "dir/with\ttab\\x.f");
  for (const SummaryCase& c : SUMMARY_CASES) {
    // Appending the units of every case puts all record kinds into a single text, so the decoder
    // must also find where one unit ends and the next begins.
    for (UnitSummary& s : summarise(c.source)) summaries.push_back(std::move(s));
  }
  const std::string text = encode(summaries);
  EXPECT_EQ(decode(text), summaries);
  EXPECT_EQ(decode(""), std::vector<UnitSummary>{});
  // Malformed text is refused as a whole and gives no partial result. The cases in turn: a
  // reference before any unit, a unit kind of 9, a last line without its line end, a line number
  // that is no number, and a COMMON member with no block before it.
  for (const std::string_view bad : {"R\tX\t3\n", "U\t9\tS\ta.f\t1\n", "U\t1\tS\ta.f\t1",
                                     "U\t1\tS\ta.f\tx\n", "U\t1\tS\ta.f\t1\nM\tA\tREAL\t4\n"}) {
    EXPECT_EQ(decode(bad), std::nullopt) << bad;
  }
}

// A size of -1 means not known, and one unknown bound makes the whole count unknown, as in (N,*).
// The star length of COMPLEX*16 counts both parts, so it equals DOUBLE COMPLEX. (-1:1,2) has 3 * 2
// = 6 elements.
TEST(UnitSummaryTest, SizesComeFromTypesAndConstantBounds) {
  EXPECT_EQ(elementSize("INTEGER"), 4);
  EXPECT_EQ(elementSize("DOUBLE COMPLEX"), 16);
  EXPECT_EQ(elementSize("COMPLEX*16"), 16);
  EXPECT_EQ(elementSize("CHARACTER"), 1);
  EXPECT_EQ(elementSize("CHARACTER*(*)"), -1);
  EXPECT_EQ(elementCount("(10)"), 10);
  EXPECT_EQ(elementCount("(-1:1,2)"), 6);
  EXPECT_EQ(elementCount("(N,*)"), -1);
  const std::pair<std::string, long> constants[] = {{"N", 4}};
  // With N given as 4 the same kind of bound can be counted: 4 * 2 = 8.
  EXPECT_EQ(elementCount("(N,2)", constants), 8);
}

// Two files of units that call each other, share COMMON blocks, define a name twice
// and call a name nobody defines.
const char* const FIRST_FILE =
    "      PROGRAM MAIN\n"                      // 1
    "      EXTERNAL FCN\n"                      // 2
    "      COMMON /SAME/ D(218), K(37)\n"       // 3
    "      COMMON /LEN/ A(10)\n"                // 4
    "      COMMON /TYP/ B(2), X\n"              // 5
    "      DOUBLE PRECISION D\n"                // 6
    "      CALL SOLVE(FCN, 3)\n"                // 7
    "      Y = DIST(1.0)\n"                     // 8
    "      CALL NOWHERE\n"                      // 9
    "      END\n"                               // 10
    "      SUBROUTINE SOLVE(F, N)\n"            // 11
    "      DOUBLE PRECISION D1, D2\n"           // 12
    "      COMMON /SAME/ D1(209), D2(9), K1(30), K2, K3(6)\n"
    "      CALL F(N)\n"                         // 14
    "      CALL FCN2(N)\n"                      // 15
    "      END\n";
// The expected answers quote these line numbers as b.f:1, b.f:6, b.f:11 and b.f:13, so inserting a
// line here means changing them too.
const char* const SECOND_FILE =
    "      SUBROUTINE FCN(N)\n"                 // 1
    "      COMMON /LEN/ A(11)\n"                // 2
    "      COMMON /TYP/ B(2), I\n"              // 3
    "      CALL SOLVE(FCN, N)\n"                // 4
    "      RETURN\n"                            // 5
    "      ENTRY FCN2(N)\n"                     // 6
    "      END\n"                               // 7
    "      REAL FUNCTION DIST(X)\n"             // 8
    "      DIST = X\n"                          // 9
    "      END\n"                               // 10
    "      SUBROUTINE FCN(N)\n"                 // 11
    "      END\n"                               // 12
    "      SUBROUTINE LONELY\n"                 // 13
    "      COMMON /LEN/ A(10)\n"                // 14
    "      END\n";

// The order of joining fixes the unit numbers used by the tests: MAIN 0, SOLVE 1, the first FCN 2,
// DIST 3, the second FCN 4 and LONELY 5.
GlobalTable twoFiles() {
  GlobalTable table;
  for (UnitSummary& s : summarise(FIRST_FILE, "a.f")) table.add(std::move(s));
  for (UnitSummary& s : summarise(SECOND_FILE, "b.f")) table.add(std::move(s));
  return table;
}

// Units are shown by name, so the two FCNs look alike here; the order still tells which place each
// takes.
std::string names(const GlobalTable& table, const std::vector<std::size_t>& units) {
  std::string out;
  for (const std::size_t u : units) out += (out.empty() ? "" : " ") + table.units()[u].unit.name;
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Each definition reads NAME:KIND:FILE:LINE, which tells apart two definitions of one name.
std::string joined(const std::vector<const GlobalTable::Defined*>& defined) {
  std::string out;
  for (const GlobalTable::Defined* d : defined) {
    out += (out.empty() ? "" : " ") + d->name + ":" + std::string(d->kind) + ":" + d->file + ":" +
           std::to_string(d->line);
  }
  return out;
}

// MAIN passes FCN to SOLVE without calling it, and that counts as a reference. FCN passes itself
// on too, yet its own name is not among its calls. MAIN has no callers but is not reported as
// never called, being a PROGRAM.
TEST(GlobalTableTest, AnswersWhoDefinesAndWhoCalls) {
  const GlobalTable table = twoFiles();
  struct Question {
    std::string answer;
    const char* expected;
  };
  const Question questions[] = {
      {joined(table.definitionsOf("FCN")), "FCN:SUBROUTINE:b.f:1 FCN:SUBROUTINE:b.f:11"},
      {joined(table.definitionsOf("FCN2")), "FCN2:ENTRY:b.f:6"},
      {joined(table.definitionsOf("NOWHERE")), ""},
      {joined(table.calls(0)), "SOLVE FCN DIST NOWHERE"},
      {joined(table.calls(1)), "FCN2"},  // not F, its dummy argument
      {joined(table.calls(2)), "SOLVE"},
      {names(table, table.callers("SOLVE")), "MAIN FCN"},
      {names(table, table.callers("FCN2")), "SOLVE"},
      {names(table, table.callers("MAIN")), ""},
      {joined(table.undefined()), "NOWHERE"},
      {joined(table.neverCalled()), "LONELY:SUBROUTINE:b.f:13"},
      {joined(table.definedMoreThanOnce()), "FCN"},
  };
  for (const Question& q : questions) EXPECT_EQ(q.answer, q.expected);
  // Six units and the ENTRY FCN2 make seven definitions.
  EXPECT_EQ(table.definitions().size(), 7u);
}

// Gives the block's units, then one bracket per layout with the units that share it and the member
// names of that layout, then the note if there is one.
std::string layouts(const GlobalTable& table, const GlobalTable::CommonBlock& block) {
  std::string out = "/" + block.name + "/ " + names(table, block.units);
  for (const GlobalTable::Layout& layout : block.layouts) {
    out += " [" + names(table, layout.units) + ":";
    for (const CommonMember& m : layout.members) out += " " + m.name;
    out += "]";
  }
  if (!block.note.empty()) out += " " + block.note;
  return out;
}

// /SAME/ is split differently but agrees: 209 + 9 = 218 doubles, then 30 + 1 + 6 = 37 integers.
// /LEN/ has 10 * 4 = 40 bytes against 44, and LONELY joins MAIN's layout although FCN's came
// between. In /TYP/ both B(2) fill bytes 0 to 7, so the types first part at byte 8.
TEST(GlobalTableTest, CommonBlocksDifferOnlyInTheirStorage) {
  const GlobalTable table = twoFiles();
  std::vector<std::string> blocks;
  for (const GlobalTable::CommonBlock& block : table.commonBlocks()) {
    blocks.push_back(layouts(table, block) + (block.layoutsDiffer() ? " differ" : ""));
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "/SAME/ MAIN SOLVE [MAIN SOLVE: D K]",
                        "/LEN/ MAIN FCN LONELY [MAIN LONELY: A] [FCN: A] length 40 and 44 bytes "
                        "differ",
                        "/TYP/ MAIN FCN [MAIN: B X] [FCN: B I] at byte 8 REAL and INTEGER differ",
                    }));
}

// Comparison never reports a difference that rests on an unknown size. Names play no part, and two
// spellings of one type, such as REAL*8 and DOUBLE PRECISION, count as equal.
TEST(GlobalTableTest, StorageOfUnknownSizeIsComparedAsFarAsItIsKnown) {
  const std::vector<CommonMember> known = {{"A", "REAL", 8}, {"B", "INTEGER", 4}};
  const std::vector<CommonMember> open = {{"C", "REAL*4", 4}, {"D", "REAL", -1}};
  const std::vector<CommonMember> clash = {{"E", "INTEGER", -1}};
  EXPECT_EQ(storageDifference(known, open, true), "");
  EXPECT_EQ(storageDifference(known, clash, true), "");  // E's size is not known
  EXPECT_EQ(storageDifference({{"X", "REAL*8", 8}}, {{"Y", "DOUBLE PRECISION", 8}}, true), "");
  EXPECT_EQ(storageDifference({{"X", "REAL", 8}}, {{"Y", "REAL", 4}}, true), "length 8 and 4 bytes");
  // With compareLength false the shorter layout need only match the start of the longer one.
  EXPECT_EQ(storageDifference({{"X", "REAL", 8}}, {{"Y", "REAL", 4}}, false), "");
}

}  // namespace
}  // namespace fxref::global
