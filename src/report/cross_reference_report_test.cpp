#include "report/cross_reference_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/sites.h"
#include "testing/paper_model.h"
#include "testing/recording_handler.h"
#include "testing/scripted_printer_port.h"
#include "testing/printed_lines.h"

namespace fxref {
namespace {

const std::vector<std::string> HEAD = {"\f", " CROSS REFERENCE LISTING ", " ", " "};

using test_support::numberField;
using test_support::RecordingHandler;

// The scripted printer, noting where the bytes of each send begin.
class OperationLog : public ScriptedPrinterPort {
 public:
  void send(std::string_view bytes) override {
    starts.push_back(printed().size());
    ScriptedPrinterPort::send(bytes);
  }
  std::vector<std::size_t> starts;
};

// A unit with its table and pool, printed through a scripted printer.
struct PageWorld {
  explicit PageWorld(int width = LISTING_WIDTH) {
    printer.setWidth(width);
    unit.lineNumber = 1;
  }

  void occurs(const std::string& name, const std::vector<int>& lines) {
    for (int line : lines) {
      table.record(name, line);
      unit.lineNumber = std::max(unit.lineNumber, line);
    }
  }
  void occursAt(const std::string& name, int first, int last) {
    for (int line = first; line <= last; ++line) occurs(name, {line});
  }

  std::vector<std::string> page() {
    EXPECT_EQ(report.print(), ReportOutcome::Printed);
    return test_support::printedLines(port.printed());
  }
  // The lines after the page head.
  std::vector<std::string> body() {
    std::vector<std::string> lines = page();
    const auto bodyStart = lines.begin() + std::min(lines.size(), HEAD.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), bodyStart), HEAD);
    return {bodyStart, lines.end()};
  }

  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};
  OperationLog port;
  PrinterChannel printer{port};
  RecordingHandler handler{Resolution::RetryStep};
  StepPerformer steps{handler};
  CrossReferenceReport report{unit, table, pool, printer, steps};
};

// A row of the numbers first to last, each followed by a comma but the last, or every
// one of them and then a blank when the row is full.
std::string row(const std::string& lead, int first, int last, bool full) {
  std::string text = lead;
  for (int n = first; n <= last; ++n) {
    text += numberField(n);
    if (n < last || full) text += ",";
  }
  return full ? text + " " : text;
}

const std::string INDENT(14, ' ');

TEST(CrossReferenceReportTest, AUnitWithoutANumberedLinePrintsNothing) {
  PageWorld world;
  world.occurs("X", {0});
  world.unit.lineNumber = 0;
  EXPECT_EQ(world.report.print(), ReportOutcome::Skipped);
  EXPECT_EQ(world.port.printed(), "");
}

TEST(CrossReferenceReportTest, APageWithoutNamesIsOnlyTheHead) {
  PageWorld world;
  EXPECT_EQ(world.page(), HEAD);
}

TEST(CrossReferenceReportTest, NamesFollowInTableOrderEachAfterASeparator) {
  PageWorld world;
  world.occurs("X", {1});
  world.occurs("ABC", {3, 12, 104});
  world.occurs("a", {2});
  std::vector<std::string> expected = HEAD;
  expected.insert(expected.end(), {" ", "ABC               3,   12,  104", " ",
                                   "X                 1", " ", "a                 2"});
  EXPECT_EQ(world.page(), expected);
}

TEST(CrossReferenceReportTest, RowsHoldEighteenNumbersAndCarryTheNineteenth) {
  struct Case {
    int numbers;
    std::vector<std::size_t> lengths;
  };
  const std::vector<Case> cases = {
      {1, {19}},
      {5, {43}},
      {6, {49}},
      {18, {121}},
      {19, {123, 19}},
      {20, {123, 25}},
      {36, {123, 121}},
      {37, {123, 123, 19}},
      {40, {123, 123, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numbers) + " numbers");
    PageWorld world;
    world.occursAt("X", 1, c.numbers);
    std::vector<std::string> lines = world.body();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), " ");
    lines.erase(lines.begin());

    std::vector<std::size_t> lengths;
    for (const std::string& line : lines) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lengths);

    std::vector<std::string> expected;
    for (int first = 1; first <= c.numbers; first += 18) {
      const int last = std::min(first + 17, c.numbers);
      const std::string lead = first == 1 ? "X" + std::string(13, ' ') : INDENT;
      expected.push_back(row(lead, first, last, last < c.numbers));
    }
    EXPECT_EQ(lines, expected);
  }
}

TEST(CrossReferenceReportTest, TheNameFieldCutsOrPadsToFourteen) {
  struct Case {
    std::string name;
    std::vector<int> lines;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ABCDEFGHIJKLMNOP", {12345}, "ABCDEFGHIJKLMN12345"},
      {"ABCDEFGHIJKLMN", {7}, "ABCDEFGHIJKLMN    7"},
      {"ABCDEFGHIJKLM", {7}, "ABCDEFGHIJKLM     7"},
      // Recorded only under line number 0: the chain holds no number.
      {"K", {0}, "K                 0"},
      // Twice in one statement: printed twice.
      {"D", {4, 4}, "D                 4,    4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWorld world;
    world.occurs(c.name, c.lines);
    EXPECT_EQ(world.body(), (std::vector<std::string>{" ", c.expected}));
  }
}

// Names of every length from 1 to 17, each the start of the next one, so that they
// come in the order of their lengths.
TEST(CrossReferenceReportTest, ANameOfEveryLengthIsCutOrPaddedToFourteen) {
  const std::string letters = "ABCDEFGHIJKLMNOPQ";
  PageWorld world;
  std::vector<std::string> expected;
  for (std::size_t length = 1; length <= letters.size(); ++length) {
    const std::string name = letters.substr(0, length);
    world.occurs(name, {static_cast<int>(length)});
    std::string field = name.substr(0, 14);
    field.resize(14, ' ');
    expected.push_back(" ");
    expected.push_back(field + numberField(static_cast<int>(length)));
  }
  EXPECT_EQ(world.body(), expected);
}

TEST(CrossReferenceReportTest, SixDigitNumbersAreBrokenByThePrinterAfterColumn132) {
  PageWorld world;
  world.occursAt("N", 100000, 100018);
  const std::string fullRow = row("N" + std::string(13, ' '), 100000, 100017, true);
  ASSERT_EQ(fullRow.size(), 159u);
  EXPECT_EQ(world.body(), (std::vector<std::string>{" ", fullRow.substr(0, 132),
                                                    fullRow.substr(132), INDENT + "%100018"}));
}

TEST(CrossReferenceReportTest, WhatCouldNotBeRecordedIsNoticedAfterTheLastName) {
  PageWorld world;
  world.occurs("A", {1});
  world.occurs("B", {2});
  world.unit.notRecordedCount = 50;
  EXPECT_EQ(world.body(),
            (std::vector<std::string>{" ", "A                 1", " ", "B                 2", " ",
                                      " REFERENCES NOT RECORDED, TABLE FULL:   50"}));
}

// Printer faults, each repaired by the operator: the failing step is printed again
// whole and the page goes on where it stood. Operation 1 is the printer's connection,
// so the title is operation 3 and the first name field operation 7.
TEST(CrossReferenceReportTest, ARepairedFaultRepeatsOnlyTheFailingStep) {
  struct Case {
    const char* what;
    int numbers;  // the name N occurs at lines 1 to numbers
    int operation;
    int code;
    int site;
    std::vector<std::string> page;
  };
  const std::string title = HEAD[1];
  const std::string lead = "N" + std::string(13, ' ');
  const std::vector<Case> cases = {
      {"title",
       3,
       3,
       OUT_OF_PAPER,
       REPORT_HEAD_SITE,
       {"\f", title, title, " ", " ", " ", "N                 1,    2,    3"}},
      {"name field",
       3,
       7,
       DEVICE_FAULT,
       REPORT_NAME_SITE,
       {"\f", title, " ", " ", " ", "N             N                 1,    2,    3"}},
      {"second number of a full row",
       19,
       10,
       OUT_OF_PAPER,
       FULL_ROW_NUMBER_SITE,
       {"\f", title, " ", " ", " ", lead + "    1,    2    2," + row("", 3, 18, true),
        row(INDENT, 19, 19, false)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageWorld world;
    world.occursAt("N", 1, c.numbers);
    world.port.failOnce(c.operation, c.code);
    EXPECT_EQ(world.page(), c.page);
    ASSERT_EQ(world.handler.seen.size(), 1u);
    EXPECT_EQ(world.handler.seen[0].code, c.code);
    EXPECT_EQ(world.handler.seen[0].site, c.site);
  }
}

TEST(CrossReferenceReportTest, AFaultNotRepairedEndsThePageAtTheFailingStep) {
  PageWorld world;
  world.occurs("ABC", {3, 12, 104});
  world.occurs("X", {1});
  world.handler.answer = Resolution::StopRun;
  world.port.failOnce(7, DEVICE_FAULT);
  EXPECT_THROW(world.report.print(), StopRunUnwind);
  EXPECT_EQ(world.port.printed(),
            "\f\r\n CROSS REFERENCE LISTING \r\n \r\n \r\n \r\nABC           ");
}

// Every printer operation of a page, failed in turn: each belongs to the step of its
// site, and the page is the fault-free one with what that step had printed once more.
// A wide printer, so that a step printed twice never reaches the width and breaks a line.
TEST(CrossReferenceReportTest, EveryStepRepeatsAloneAtItsSite) {
  const auto build = [](PageWorld& world) {
    world.occurs("ABC", {3, 12, 104});
    world.occursAt("LONG", 1001, 1040);
    world.unit.notRecordedCount = 2;
  };
  struct Step {
    int site;
    int operations;
  };
  std::vector<Step> steps = {{REPORT_HEAD_SITE, 1},
                             {REPORT_HEAD_SITE, 1},
                             {REPORT_BLANK_LINE_SITE, 1},
                             {REPORT_BLANK_LINE_SITE, 1}};
  const auto add = [&steps](int site, int times) {
    for (int i = 0; i < times; ++i) steps.push_back({site, 1});
  };
  add(REPORT_NAME_SITE, 2);  // ABC: separator, name field
  add(LAST_ROW_NUMBER_SITE, 4);
  add(FINAL_NUMBER_SITE, 1);
  add(REPORT_NAME_SITE, 2);  // LONG
  add(FULL_ROW_NUMBER_SITE, 36);
  add(FULL_ROW_END_SITE, 1);
  add(FULL_ROW_INDENT_SITE, 1);
  add(FULL_ROW_NUMBER_SITE, 36);
  add(FULL_ROW_END_SITE, 1);
  add(LAST_ROW_INDENT_SITE, 1);
  add(LAST_ROW_NUMBER_SITE, 6);
  add(FINAL_NUMBER_SITE, 1);
  add(NOT_RECORDED_NOTICE_SITE, 1);
  steps.push_back({NOT_RECORDED_NOTICE_SITE, 2});  // the notice text, then its count

  PageWorld clean(200);
  build(clean);
  ASSERT_EQ(clean.report.print(), ReportOutcome::Printed);
  const std::string page = clean.port.printed();
  std::vector<std::size_t> starts = clean.port.starts;
  int total = 0;
  for (const Step& step : steps) total += step.operations;
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(total));
  starts.push_back(page.size());

  int send = 0;  // index of the first send of the step
  for (const Step& step : steps) {
    for (int k = 0; k < step.operations; ++k) {
      const int failing = send + k;
      SCOPED_TRACE("send " + std::to_string(failing) + " at site " + std::to_string(step.site));
      PageWorld world(200);
      build(world);
      world.port.failOnce(failing + 2, OUT_OF_PAPER);
      EXPECT_EQ(world.report.print(), ReportOutcome::Printed);
      const std::size_t stepStart = starts[send];
      const std::size_t failedEnd = starts[failing + 1];
      const std::string expected = page.substr(0, failedEnd) +
                                   page.substr(stepStart, failedEnd - stepStart) +
                                   page.substr(failedEnd);
      EXPECT_EQ(world.port.printed(), expected);
      ASSERT_EQ(world.handler.seen.size(), 1u);
      EXPECT_EQ(world.handler.seen[0].site, step.site);
      EXPECT_EQ(world.handler.seen[0].code, OUT_OF_PAPER);
    }
    send += step.operations;
  }
}

}  // namespace
}  // namespace fxref
