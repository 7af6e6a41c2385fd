/*
 * Checks the printed global cross reference line by line, for a fixture table, an empty table and
 * a table made for a narrow page. One list, FIXTURE_SECTION, holds each expected text together
 * with the site that prints it, so it serves both the plain comparison and the runs in which a
 * line fails. Each run gets its own World, which joins a scripted printer port and a recording
 * handler to the report. The tests then compare what reached the port and which failures the
 * handler saw.
 */
#include "report/global_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sites.h"
#include "testing/global_fixture.h"
#include "testing/printed_lines.h"
#include "testing/recording_handler.h"
#include "testing/scripted_printer_port.h"

namespace fxref {
namespace {

using test_support::RecordingHandler;

// A printed line and the site of the step that prints it.
struct Line {
  std::string text;
  int site;
};

// Must stay above FIXTURE_SECTION: objects in one source file are initialized in order, and that
// list copies this string.
const std::string KEY(GlobalReport::KEY);

// A line's index also picks the operation made to fail, so a new line needs its exact place and
// site. FCN is defined in both b.f and sub/c.f, and as a caller it carries its file: FCN (b.f).
// MAIN and INIT, a program and block data, have no CALLED BY row and are left out of the units
// never called, while LONELY gets NONE and is listed. /LEN/ has 40 bytes in MAIN and INIT but 44
// in FCN, so its layouts print in two groups.
const std::vector<Line> FIXTURE_SECTION = {
    {"\f", REPORT_HEAD_SITE},
    {" GLOBAL CROSS REFERENCE", REPORT_HEAD_SITE},
    {" ", REPORT_BLANK_LINE_SITE},
    {KEY, REPORT_HEAD_SITE},
    {" ", REPORT_NAME_SITE},
    {"FCN           SUBROUTINE b.f LINE 5", REPORT_NAME_SITE},
    {"              SUBROUTINE sub/c.f LINE 1", FULL_ROW_NUMBER_SITE},
    {"              CALLED BY:  MAIN", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {"FCN2          ENTRY OF FCN b.f LINE 9", REPORT_NAME_SITE},
    {"              CALLED BY:  SOLVE", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {"INIT          BLOCK DATA b.f LINE 16", REPORT_NAME_SITE},
    {" ", REPORT_NAME_SITE},
    {"LONELY        FUNCTION b.f LINE 12", REPORT_NAME_SITE},
    {"              CALLED BY: NONE", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {"MAIN          PROGRAM a.f LINE 1", REPORT_NAME_SITE},
    {" ", REPORT_NAME_SITE},
    {"NOWHERE       DEFINED NOWHERE", REPORT_NAME_SITE},
    {"              CALLED BY:  MAIN  FCN (b.f)", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {"SOLVE         SUBROUTINE b.f LINE 1", REPORT_NAME_SITE},
    {"              CALLED BY:  MAIN", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {" COMMON BLOCKS", REPORT_NAME_SITE},
    {" ", REPORT_NAME_SITE},
    {"//            DECLARED BY:  MAIN  FCN (b.f)", REPORT_NAME_SITE},
    {" ", REPORT_NAME_SITE},
    {"/LEN/         DECLARED BY:  MAIN  FCN (b.f)  INIT", REPORT_NAME_SITE},
    {"              LAYOUTS DIFFER: length 40 and 44 bytes", REPORT_NAME_SITE},
    {"              LAYOUT OF  MAIN  INIT:  A REAL 40", FULL_ROW_NUMBER_SITE},
    {"              LAYOUT OF  FCN (b.f):  A REAL 44", FULL_ROW_NUMBER_SITE},
    {" ", REPORT_NAME_SITE},
    {" EXTERNALS DEFINED NOWHERE:", REPORT_NAME_SITE},
    {" NOWHERE", REPORT_NAME_SITE},
    {" ", REPORT_NAME_SITE},
    {" UNITS NEVER CALLED:", REPORT_NAME_SITE},
    {" LONELY", REPORT_NAME_SITE},
};

// Keeps the order, so an index into the result is also an index into lines.
std::vector<std::string> texts(const std::vector<Line>& lines) {
  std::vector<std::string> out;
  for (const Line& line : lines) out.push_back(line.text);
  return out;
}

// A printer of the width, a handler that answers each failure with RetryStep, and the
// section of a table printed on them.
struct World {
  // Printer and report get the same width: the printer breaks a line that is too long for it,
  // while the report breaks its rows before they get there.
  explicit World(int width = LISTING_WIDTH) : width(width) { printer.setWidth(width); }
  std::vector<std::string> print(const global::GlobalTable& table) {
    GlobalReport report{table, printer, steps, width};
    report.print();
    return test_support::printedLines(port.printed());
  }
  // Members are built in this order and destroyed in reverse, so port must stand before printer
  // and handler before steps, which are made from them.
  int width;
  ScriptedPrinterPort port;
  PrinterChannel printer{port};
  RecordingHandler handler{Resolution::RetryStep};
  StepPerformer steps{handler};
};

TEST(GlobalReportTest, TheSectionOfThreeFiles) {
  World world;
  EXPECT_EQ(world.print(test_support::globalTableOf(test_support::globalFixture())),
            texts(FIXTURE_SECTION));
  EXPECT_TRUE(world.handler.seen.empty());
  // Column 0 shows that the section ended its last line.
  EXPECT_EQ(world.printer.column(), 0);
}

TEST(GlobalReportTest, AnEmptyRunSaysThereIsNothing) {
  World world;
  // With no common blocks the COMMON BLOCKS heading is left out, while the two closing lists
  // remain and say NONE on the heading's own line.
  EXPECT_EQ(world.print(global::GlobalTable{}),
            (std::vector<std::string>{"\f", " GLOBAL CROSS REFERENCE", " ", KEY, " ",
                                      " EXTERNALS DEFINED NOWHERE: NONE", " ",
                                      " UNITS NEVER CALLED: NONE"}));
}

// On a narrow page: a name that fills its field stands alone, rows of callers, of a
// layout's members and of the lists break before the last column.
TEST(GlobalReportTest, RowsBreakBeforeTheLastColumn) {
  global::GlobalTable table;
  const auto add = [&](global::UnitKind kind, const std::string& name,
                       std::vector<global::ExternalReference> calls,
                       std::vector<global::CommonUse> commons) {
    global::UnitSummary s;
    s.kind = kind;
    s.unit = {name, "x.f", 1};
    s.references = std::move(calls);
    s.commons = std::move(commons);
    table.add(std::move(s));
  };
  // DDDD has no type and length -1, which print as "? ?". Against narrow the first difference is
  // at byte 0, INTEGER against DOUBLE PRECISION.
  const global::CommonUse wide{
      "B",
      {{"AAAA", "INTEGER", 4}, {"BBBB", "INTEGER", 4}, {"CCCC", "REAL", 4}, {"DDDD", "", -1}},
      "x.f",
      2};
  const global::CommonUse narrow{"B", {{"E", "DOUBLE PRECISION", 8}}, "x.f", 2};
  // Added before its callers, yet printed after them, because the entries come out sorted by name.
  // The units declaring /B/ keep the order of adding, so there this name comes first.
  add(global::UnitKind::Subroutine, "LONGNAME_OF_14", {}, {wide});
  for (const char* caller : {"CALLER1", "CALLER2", "CALLER3", "CALLER4"}) {
    add(global::UnitKind::Subroutine, caller,
        {{"LONGNAME_OF_14", 3}, {"NOWHERE_ONE", 4}, {"NOWHERE_TWO", 5}, {"NOWHERE_THREE", 6}},
        {narrow});
  }
  World world(40);
  const std::vector<std::string> printed = world.print(table);
  // Rows stay under 40 characters. " NOWHERE_ONE  NOWHERE_THREE" has 27; two blanks and
  // NOWHERE_TWO would make exactly 40, so that name moves to the next row. The indented row of
  // CALLER2 to CALLER4 has 39 and stays whole. The name field is 14 wide: NOWHERE_THREE, with 13
  // characters, shares its line, but LONGNAME_OF_14 does not.
  const std::vector<std::string> expected = {
      "\f", " GLOBAL CROSS REFERENCE", " ",
      // The key is longer than the page: the printer breaks it.
      KEY.substr(0, 40), KEY.substr(40, 40), KEY.substr(80), " ",
      "CALLER1       SUBROUTINE x.f LINE 1", "              CALLED BY: NONE", " ",
      "CALLER2       SUBROUTINE x.f LINE 1", "              CALLED BY: NONE", " ",
      "CALLER3       SUBROUTINE x.f LINE 1", "              CALLED BY: NONE", " ",
      "CALLER4       SUBROUTINE x.f LINE 1", "              CALLED BY: NONE", " ", "LONGNAME_OF_14",
      "              SUBROUTINE x.f LINE 1", "              CALLED BY:  CALLER1",
      "              CALLER2  CALLER3  CALLER4", " ", "NOWHERE_ONE   DEFINED NOWHERE",
      "              CALLED BY:  CALLER1", "              CALLER2  CALLER3  CALLER4", " ",
      "NOWHERE_THREE DEFINED NOWHERE", "              CALLED BY:  CALLER1",
      "              CALLER2  CALLER3  CALLER4", " ", "NOWHERE_TWO   DEFINED NOWHERE",
      "              CALLED BY:  CALLER1", "              CALLER2  CALLER3  CALLER4", " ",
      " COMMON BLOCKS", " ", "/B/           DECLARED BY:", "              LONGNAME_OF_14  CALLER1",
      "              CALLER2  CALLER3  CALLER4", "              LAYOUTS DIFFER: at byte 0",
      "              INTEGER and DOUBLE", "              PRECISION", "              LAYOUT OF",
      "              LONGNAME_OF_14:", "              AAAA INTEGER 4,",
      "              BBBB INTEGER 4,", "              CCCC REAL 4,  DDDD ? ?",
      "              LAYOUT OF  CALLER1", "              CALLER2  CALLER3",
      "              CALLER4:", "              E DOUBLE PRECISION 8", " ",
      " EXTERNALS DEFINED NOWHERE:", " NOWHERE_ONE  NOWHERE_THREE", " NOWHERE_TWO", " ",
      " UNITS NEVER CALLED:", " CALLER1  CALLER2  CALLER3  CALLER4"};
  // Entries 3 to 5 are the pieces of the key, so the length check starts at 6.
  EXPECT_EQ(printed, expected);
  // Only the key, longer than the page, reaches the printer's width.
  for (std::size_t i = 6; i < printed.size(); ++i) EXPECT_LT(printed[i].size(), 40u) << printed[i];
}

// Every line of the section failed in turn, the operator putting it right: the
// handler is told of the failure at the line's site, and the line is printed again
// whole, the rest of the section as it was. Operation 1 is the printer's connection.
TEST(GlobalReportTest, EachLineRepeatsAloneAtItsSite) {
  const global::GlobalTable table = test_support::globalTableOf(test_support::globalFixture());
  for (std::size_t failing = 0; failing < FIXTURE_SECTION.size(); ++failing) {
    SCOPED_TRACE("line " + std::to_string(failing));
    World world;
    // Index 0 is operation 2, and index 5, the first name's line, is operation 7. This holds while
    // each line is one operation of the port.
    world.port.failOnce(static_cast<int>(failing) + 2, OUT_OF_PAPER);
    std::vector<std::string> expected = texts(FIXTURE_SECTION);
    // The text of the failed attempt stays in the port's record, so the line is expected twice in
    // a row.
    expected.insert(expected.begin() + static_cast<long>(failing), expected[failing]);
    EXPECT_EQ(world.print(table), expected);
    // An ASSERT, so that the test stops before seen[0] is read from an empty list.
    ASSERT_EQ(world.handler.seen.size(), 1u);
    EXPECT_EQ(world.handler.seen[0].site, FIXTURE_SECTION[failing].site);
    EXPECT_EQ(world.handler.seen[0].code, OUT_OF_PAPER);
  }
}

TEST(GlobalReportTest, AFaultNotRepairedEndsTheSectionAtTheFailingStep) {
  World world;
  world.handler.answer = Resolution::StopRun;
  world.port.failOnce(7, DEVICE_FAULT);  // the first name's line
  const global::GlobalTable table = test_support::globalTableOf(test_support::globalFixture());
  // Built here because World::print would throw before it could return the printed lines.
  GlobalReport report{table, world.printer, world.steps};
  EXPECT_THROW(report.print(), StopRunUnwind);
  // The FCN line appears although its operation failed, and once only, since StopRun does not
  // repeat the step. Nothing of the section follows it.
  EXPECT_EQ(world.port.printed(), "\f\r\n GLOBAL CROSS REFERENCE\r\n \r\n" + KEY +
                                      "\r\n \r\nFCN           SUBROUTINE b.f LINE 5\r\n");
}

}  // namespace
}  // namespace fxref
