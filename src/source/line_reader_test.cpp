#include "source/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

TEST(FileLinesTest, TheRestOfALineCutAt255CharactersIsTheSameFileLine) {
  struct Case {
    std::vector<std::size_t> lengths;  // of the lines as read
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {{6, 72, 80}, {1, 2, 3}},
      {{255, 45, 10}, {1, 1, 2}},        // a line of 300 characters
      {{255, 255, 6, 7}, {1, 1, 1, 2}},  // of 510 and more
      {{255, 6}, {1, 1}},                // exactly 255 and its line end: an empty rest
      {{254, 255}, {1, 2}},
  };
  for (const Case& c : cases) {
    FileLines lines;
    std::vector<int> got;
    for (const std::size_t length : c.lengths) got.push_back(lines.next(length));
    EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.lengths);
  }
}

TEST(LineKind, DecidedByColumnsOneAndSix) {
  struct Row {
    std::string line;
    LineKind kind;
  };
  const Row rows[] = {
      {"C      ", LineKind::Comment},
      {"c     x", LineKind::Comment},
      {"C    1X", LineKind::Comment},  // a comment, whatever column 6 holds
      {"*     X", LineKind::Initial},
      {"      X", LineKind::Initial},
      {"     0X", LineKind::Initial},
      {"     1X", LineKind::Continuation},
      {"     +X", LineKind::Continuation},
      {"\tABCDEF", LineKind::Continuation},  // a tab is one column: column 6 is E
      {"\tABCD X", LineKind::Initial},
      {"      ", LineKind::Initial},
      {"10000 X", LineKind::Initial},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LineReader::classify(row.line), row.kind) << "[" << row.line << "]";
  }
}

class LineReaderTest : public ::testing::Test {
 protected:
  struct NeverCalled : FailureHandler {
    Answer handle(const Failure&) override {
      ADD_FAILURE() << "no failure expected";
      return Resolution::StopRun;
    }
  };

  void file(std::string bytes) {
    source.addFile("P.FOR", std::move(bytes));
    source.open("P.FOR");
  }
  // The lines handed on for scanning, and what the printer got.
  std::vector<std::string> scanned() {
    std::vector<std::string> lines;
    while (reader.nextLine() == NextLineResult::LineReady) lines.emplace_back(reader.line());
    return lines;
  }

  ScriptedConsole console;
  ScriptedPrinterPort port;
  PrinterChannel printer{port};
  ScriptedSourceFile source;
  NeverCalled handler;
  StepPerformer steps{handler};
  UnitState unit;
  LineReader reader{source, console, printer, steps, unit};
};

TEST_F(LineReaderTest, HandsOnStatementsAndContinuationsWithColumnSixBlanked) {
  file("C NOTE\n      X = 1\n     1+ 2\nAB\n");
  EXPECT_EQ(scanned(), (std::vector<std::string>{"      X = 1", "      + 2", "AB      "}));
  EXPECT_EQ(unit.lineNumber, 2);
  // The listing shows column 6 as it stood, and the blanks a short line got.
  EXPECT_EQ(port.printed(),
            "     C NOTE\r\n    1      X = 1\r\n          1+ 2\r\n    2AB      \r\n");
}

TEST_F(LineReaderTest, SkippedStatementKeepsItsContinuationsFromTheScanner) {
  file("     1A\n      B\n     1C\n      D\n     1E\nC NOTE\n     1F\n      G\n");
  reader.skipStatement();
  // Before any statement: the continuation belongs to the skipped one and is only
  // listed; the statement line then clears the skip, and its continuation is scanned.
  ASSERT_EQ(reader.nextLine(), NextLineResult::LineReady);
  EXPECT_EQ(reader.line(), "      B");
  ASSERT_EQ(reader.nextLine(), NextLineResult::LineReady);
  EXPECT_EQ(reader.line(), "      C");
  // Skipped from its first line: a comment between its continuations changes nothing.
  ASSERT_EQ(reader.nextLine(), NextLineResult::LineReady);
  EXPECT_EQ(reader.line(), "      D");
  reader.skipStatement();
  EXPECT_EQ(scanned(), (std::vector<std::string>{"      G"}));
  // Every line is listed, skipped or not.
  EXPECT_EQ(port.printed(),
            "          1A\r\n    1      B\r\n          1C\r\n    2      D\r\n          1E\r\n"
            "     C NOTE\r\n          1F\r\n    3      G\r\n");
}

TEST_F(LineReaderTest, ContinuationAtTheStartOfAUnitKeepsNumberZero) {
  file("     1X = Y\n");
  ASSERT_EQ(reader.nextLine(), NextLineResult::LineReady);
  EXPECT_EQ(unit.lineNumber, 0);
  EXPECT_EQ(reader.line(), "      X = Y");
}

TEST_F(LineReaderTest, EchoesEachLineOnRow15) {
  file("      FIRST LINE\n" + std::string(90, 'Q') + "\n      THIRD\n");
  reader.nextLine();
  EXPECT_EQ(console.row(15).substr(0, 17), "      FIRST LINE ");
  reader.nextLine();
  // A long line runs on into row 16; only row 15 is cleared before each line.
  EXPECT_EQ(console.row(15), std::string(80, 'Q'));
  EXPECT_EQ(console.row(16).substr(0, 11), std::string(10, 'Q') + " ");
  reader.nextLine();
  EXPECT_EQ(console.row(15).substr(0, 12), "      THIRD ");
  EXPECT_EQ(console.row(15).substr(12), std::string(67, ' ') + "Q");
  EXPECT_EQ(console.transcript(), "") << "the echo is progress, not dialogue";
}

TEST_F(LineReaderTest, HundredThousandthStatementGetsThePercentField) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "      X\n";
  file(bytes);
  while (unit.lineNumber < 99999) reader.nextLine();
  const std::size_t before = port.printed().size();
  reader.nextLine();
  EXPECT_EQ(port.printed().substr(before), "%100000      X\r\n");
}

}  // namespace
}  // namespace fxref
