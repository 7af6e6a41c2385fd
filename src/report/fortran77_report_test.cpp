/*
 * Checks the printed FORTRAN 77 page line by line against pages written out by hand. A table of
 * cases feeds printed, which records the uses in a fresh table, describes and sorts it, runs the
 * report through a scripted printer port and returns the lines that came out. The expected side
 * comes from page, which puts the common head before a body, and from unmarked, which builds runs
 * of numbers. A second test covers the unit that is skipped without printing.
 */
#include "report/fortran77_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/recording_handler.h"
#include "testing/scripted_printer_port.h"
#include "testing/printed_lines.h"

namespace fxref {
namespace {

using analyser::NameClass;
using analyser::Role;
using test_support::RecordingHandler;

// Written out instead of taken from Fortran77Report::KEY, so that a change to that constant makes
// the pages fail.
const std::string KEY = " $ DECLARED  * INITIALIZED  @ SET  & ARGUMENT  > CALLED  : LABEL DEFINED";
// As wide as the report's name field. If that width changes, this and the names padded by hand in
// the expected lines must change too.
const std::string INDENT(14, ' ');

// One reference of a word: its text, whether it is a label, its number and its role.
struct Use {
  std::string word;
  // Keeps label 10 apart from the integer constant 10: the same text with the other flag is
  // another word of the table.
  bool label;
  int number;
  Role role;
};

// One of the unit's names as the analyser describes it at the unit's end.
struct Name {
  std::string name;
  NameClass nameClass;
  // When empty, the report gives the class alone, without a comma.
  std::string type;
  // Adds (IMPLICIT) after the type; without a type it has no effect.
  bool implicitType;
};

// Cases are brace-initialized in field order, so printerWidth stands last with a default and a
// case may leave it out.
struct Case {
  std::string what;
  std::string heading;
  bool namesOnly;
  int width;
  // The order counts: a word's numbers are expected as they were recorded, not sorted, so label 10
  // recorded at 7 and then at 3 gives 7: before 3.
  std::vector<Use> uses;
  std::vector<Name> names;
  std::vector<std::string> expected;
  // The printer's line width when it is narrower than the page; 0: the page's.
  int printerWidth = 0;
};

// Table, printer and report are made anew for each call, so no column, row or word carries over
// from one case to the next.
std::vector<std::string> printed(const Case& c) {
  Fortran77Table table;
  table.clear();
  for (const Use& use : c.uses) {
    table.record(use.word, use.label, use.number, {use.word, use.role, 0, use.number, 7, 1});
  }
  std::vector<analyser::UnitName> names;
  for (const Name& name : c.names) {
    names.push_back({name.name, name.nameClass, name.type, name.implicitType, {}});
  }
  // Supplies the class and type that the names-only form prints; the other cases pass an empty
  // list.
  table.describe(names);
  table.sort();

  UnitState unit;
  // Any number but 0 will do: at 0 print returns Skipped and there is no page to compare.
  unit.lineNumber = 1;
  ScriptedPrinterPort port;
  PrinterChannel printer{port};
  // The report still gets c.width below. A narrower printer makes printRow give up printing a row
  // whole and send its numbers one by one.
  printer.setWidth(c.printerWidth > 0 ? c.printerWidth : c.width);
  RecordingHandler handler{Resolution::RetryStep};
  StepPerformer steps{handler};
  ReadingOptions options;
  options.fortran77 = true;
  options.namesOnly = c.namesOnly;
  Fortran77Report report{unit, table, printer, steps, options, c.width};
  // EXPECT, not ASSERT, because the function returns a value; the lines are still compared when
  // this fails.
  EXPECT_EQ(report.print(c.heading), ReportOutcome::Printed);
  return test_support::printedLines(port.printed());
}

std::vector<std::string> page(const std::string& heading, std::vector<std::string> body) {
  std::vector<std::string> lines = {"\f", " CROSS REFERENCE LISTING  " + heading, " ", KEY};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// The entries "    n " of the numbers first to last, used and so unmarked.
std::string unmarked(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) {
    const std::string digits = std::to_string(n);
    // Five columns and a blank mark: 7 gives four blanks, the digit and a blank. The test on the
    // size keeps the unsigned subtraction from wrapping for numbers of more than five digits.
    text += std::string(digits.size() < 5 ? 5 - digits.size() : 0, ' ') + digits + " ";
  }
  return text;
}

std::vector<Use> usedAt(const std::string& word, int first, int last) {
  std::vector<Use> uses;
  for (int n = first; n <= last; ++n) uses.push_back({word, false, n, Role::Used});
  return uses;
}

// In the names-only case UNUSED has just a declaration and an initialization, neither of which
// counts as a use, while N is kept off the list by its use at 7. Label 10 is defined but not
// referenced; label 20 is referenced at 4, and it does not matter that its definition at 6 comes
// later.
TEST(Fortran77ReportTest, PagesOfSmallTables) {
  // The rows follow from a field of 14 columns and 6 columns a number. On 80 columns ten numbers
  // end at 14 + 60 = 74 and an eleventh would reach 80, so it starts a new row; on 132 nineteen
  // end at 128 and a twentieth would pass the width. With a page of 132 on a printer of 80, the
  // printer breaks the row of nineteen after the eleventh, at 14 + 66 = 80, and 12 to 19 follow
  // without an indent because the report did not start that line.
  const std::vector<Case> cases = {
      {"each number is followed by the mark of its role; labels come last, apart from "
       "the integer constant of their digits",
       "SUBROUTINE S",
       false,
       132,
       {{"X", false, 1, Role::Declared},
        {"X", false, 2, Role::Set},
        {"X", false, 3, Role::Used},
        {"X", false, 4, Role::Argument},
        {"F", false, 5, Role::Called},
        {"F", false, 6, Role::Initialized},
        {"10", true, 7, Role::LabelDefined},
        {"10", true, 3, Role::LabelReferenced},
        {"10", false, 8, Role::Constant},
        {"GO", false, 3, Role::Keyword}},
       {},
       page("SUBROUTINE S", {" ", "10                8 ", " ", "F                 5>    6*", " ",
                             "GO                3 ", " ", "X                 1$    2@    3     4&",
                             " ", " LABELS", " ", "10                7:    3 "})},
      {"a name is printed whole; one that leaves no blank in its field stands alone",
       "PROGRAM P",
       false,
       132,
       {{"ABCDEFGHIJKLM", false, 1, Role::Used},
        {"ABCDEFGHIJKLMN", false, 2, Role::Used},
        {"LWORK_CGEBRD_M", false, 3, Role::Set},
        {"LWORK_CGEBRD_MN", false, 4, Role::Set}},
       {},
       page("PROGRAM P",
            {" ", "ABCDEFGHIJKLM     1 ", " ", "ABCDEFGHIJKLMN", INDENT + "    2 ", " ",
             "LWORK_CGEBRD_M", INDENT + "    3@", " ", "LWORK_CGEBRD_MN", INDENT + "    4@"})},
      {"as many numbers a row as fit before the last column of a narrow page",
       "FUNCTION F(X)",
       false,
       80,
       usedAt("X", 1, 25),
       {},
       page("FUNCTION F(X)", {" ", "X             " + unmarked(1, 10), INDENT + unmarked(11, 20),
                              INDENT + unmarked(21, 25)})},
      {"a row wider than the printer's line: the printer ends its line where its numbers "
       "reach its width, and the next row begins with its indent",
       "FUNCTION F(X)",
       false,
       132,
       usedAt("X", 1, 22),
       {},
       page("FUNCTION F(X)", {" ", "X             " + unmarked(1, 11), unmarked(12, 19),
                              INDENT + unmarked(20, 22)}),
       80},
      {"nineteen numbers a row on a page of 132 columns",
       "SUBROUTINE DGESVD",
       false,
       132,
       usedAt("X", 1, 20),
       {},
       page("SUBROUTINE DGESVD",
            {" ", "X             " + unmarked(1, 19), INDENT + unmarked(20, 20)})},
      {"a number of six digits keeps all of them",
       "SUBROUTINE S",
       false,
       132,
       {{"Y", false, 123456, Role::Set}, {"Y", false, 1234567, Role::Used}},
       {},
       page("SUBROUTINE S", {" ", "Y             123456@1234567 "})},
      {"names only: the unit's names with class and type, its labels, and what is "
       "never used",
       "FUNCTION F",
       true,
       132,
       {{"FUNCTION", false, 1, Role::Keyword},
        {"F", false, 1, Role::Set},
        {"N", false, 2, Role::Declared},
        {"UNUSED", false, 3, Role::Declared},
        {"UNUSED", false, 4, Role::Initialized},
        {"20", true, 4, Role::LabelReferenced},
        {"10", true, 5, Role::LabelDefined},
        {"1", false, 5, Role::Constant},
        {"20", true, 6, Role::LabelDefined},
        {"+", false, 7, Role::Operator},
        {"N", false, 7, Role::Used}},
       {{"F", NameClass::Function, "REAL", true},
        {"N", NameClass::Variable, "INTEGER", true},
        {"UNUSED", NameClass::Variable, "INTEGER", false},
        {"10", NameClass::Label, "", false},
        {"20", NameClass::Label, "", false}},
       page("FUNCTION F", {" ",
                           "F             FUNCTION, REAL (IMPLICIT)",
                           INDENT + "    1@",
                           " ",
                           "N             VARIABLE, INTEGER (IMPLICIT)",
                           INDENT + "    2$    7 ",
                           " ",
                           "UNUSED        VARIABLE, INTEGER",
                           INDENT + "    3$    4*",
                           " ",
                           " LABELS",
                           " ",
                           "10                5:",
                           " ",
                           "20                4     6:",
                           " ",
                           " NAMES DECLARED AND NEVER USED:",
                           " UNUSED",
                           " ",
                           " LABELS DEFINED AND NEVER REFERENCED:",
                           " 10"})},
      {"names only, with nothing left unused",
       "BLOCK DATA",
       true,
       132,
       {{"A", false, 1, Role::Declared}, {"A", false, 2, Role::Argument}},
       {{"A", NameClass::Array, "CHARACTER*8", false}},
       page("BLOCK DATA", {" ", "A             ARRAY, CHARACTER*8", INDENT + "    1$    2&", " ",
                           " NAMES DECLARED AND NEVER USED: NONE", " ",
                           " LABELS DEFINED AND NEVER REFERENCED: NONE"})},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, including one raised inside printed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printed(c), c.expected);
  }
}

TEST(Fortran77ReportTest, AUnitWithoutANumberedLinePrintsNothing) {
  Fortran77Table table;
  // Gives the table a word, so that the empty output is due to the unit and not to an empty table.
  table.record("X", false, 1, {"X", Role::Used, 0, 1, 7, 1});
  table.sort();
  // lineNumber is left as constructed, which print must see as 0 to skip the page.
  UnitState unit;
  ScriptedPrinterPort port;
  PrinterChannel printer{port};
  printer.setWidth(132);
  RecordingHandler handler{Resolution::RetryStep};
  StepPerformer steps{handler};
  Fortran77Report report{unit, table, printer, steps, ReadingOptions{}, 132};
  EXPECT_EQ(report.print("PROGRAM P"), ReportOutcome::Skipped);
  // Not even the form feed may come out, since print returns before the head.
  EXPECT_EQ(port.printed(), "");
}

}  // namespace
}  // namespace fxref
