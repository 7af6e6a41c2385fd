#include "scan/token_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/recording_handler.h"
#include "testing/scripted_console.h"

namespace fxref {
namespace {

using test_support::RecordingHandler;

constexpr std::string_view DELIMITER_CHARACTERS = ",()'* -+/&=";

// The scanner on its own, over text put in place as the rest of a line under scan;
// the scan of whole lines is the statement scanner's.
class TokenScannerTest : public ::testing::Test {
 protected:
  void startLine(std::string_view text) {
    statement.assignRest(text);
    stripper.startLine();
    scanner.startLine();
  }

  StatementText statement;
  OperatorStripper stripper{statement};
  ScriptedConsole console;
  RecordingHandler handler{Resolution::StopRun};
  StepPerformer steps{handler};
  TokenScanner scanner{statement, stripper, console, steps};
};

TEST_F(TokenScannerTest, EveryByteIsADelimiterOrPartOfAWordWhereverItStands) {
  // Each byte value in each place of the first bytes of the text (the scan takes many
  // bytes at a time), between two words, and also as the text's very last byte.
  for (int code = 1; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    const bool delimiter = DELIMITER_CHARACTERS.find(byte) != std::string_view::npos;
    for (int before = 1; before <= 34; ++before) {
      for (const std::string tail : {"B ", ""}) {
        const std::string text = std::string(static_cast<std::size_t>(before), 'A') + byte + tail;
        SCOPED_TRACE("byte " + std::to_string(code) + " after " + std::to_string(before) +
                     (tail.empty() ? " at the end" : ""));
        startLine(text);
        if (delimiter) {
          ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
          ASSERT_EQ(scanner.token, text.substr(0, static_cast<std::size_t>(before)));
          ASSERT_EQ(scanner.nearest, before + 1);
        } else {
          // A word without a delimiter after it stays, and the line is used up.
          const ScanOutcome outcome = scanner.next();
          if (tail.empty()) {
            ASSERT_EQ(outcome, ScanOutcome::LineExhausted);
            ASSERT_EQ(statement.text(), text);
          } else {
            ASSERT_EQ(outcome, ScanOutcome::Identifier);
            ASSERT_EQ(scanner.token, text.substr(0, text.size() - 1));
          }
        }
      }
    }
  }
}

TEST_F(TokenScannerTest, PositionsAreRelativeToTheDelimiterThatEndedTheToken) {
  startLine("X = A(I) + 1 ");
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  ASSERT_EQ(scanner.token, "X");
  // In "X = A(I) + 1 " the first blank is at 2, so 2 has come off every entry.
  EXPECT_EQ(scanner.nearest, 2);
  const std::array<int, TokenScanner::POSITION_TABLE_SIZE> cut = {
      997, 4, 6, 997, 997, 0, 997, 8, 997, 997, 1, -2, -2, -2, -2, -2, -2, -2, -2, -2};
  EXPECT_EQ(scanner.delimiterPositions(), cut);
  EXPECT_EQ(statement.text(), "= A(I) + 1 ");

  startLine("");
  ASSERT_EQ(scanner.next(), ScanOutcome::LineExhausted);
  EXPECT_EQ(scanner.nearest, TokenScanner::NO_DELIMITER_YET);
  const std::array<int, TokenScanner::POSITION_TABLE_SIZE> nothing = {
      999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(scanner.delimiterPositions(), nothing);
}

}  // namespace
}  // namespace fxref
