#include "scan/token_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "driver/sites.h"
#include "platform/failure_codes.h"
#include "platform/scripted_console.h"
#include "testing/random_text.h"
#include "testing/recording_handler.h"

namespace fxref {
namespace {

using test_support::RecordingHandler;

constexpr std::string_view DELIMITER_CHARACTERS = ",()'* -+/&=";

struct Case {
  std::string line;
  std::string scanned;
};

class TokenScannerTest : public ::testing::Test {
 protected:
  // What the line reader does with a line it hands on: shown on row 15, padded to six
  // characters with column 6 blanked, and the line's count and END mark cleared.
  void readLine(std::string line) {
    console.moveCursor(15, 1);
    console.echo(std::string(79, ' '));
    console.moveCursor(15, 1);
    console.echo(line);
    if (line.size() < 6) line.resize(6, ' ');
    line[5] = ' ';
    statement.assign(line);
    unit.tokenCount = 0;
    unit.unitEnded = false;
    unit.skipStatement = false;
  }

  // Scans the stored line as the run does, and renders the tokens and how the line
  // ended: "X A I 1 | LineExhausted", or "100 FORMAT | skip" when the rest is dropped.
  std::string scanLine() {
    unit.needLine = true;
    std::string tokens;
    for (int calls = 0; calls < 200; ++calls) {
      statement.prepare();
      const ScanOutcome outcome = scanner.next();
      if (outcome != ScanOutcome::Identifier) {
        EXPECT_TRUE(unit.needLine);
        return tokens + "| " +
               (outcome == ScanOutcome::UnitComplete ? "UnitComplete" : "LineExhausted");
      }
      tokens.append(scanner.token).append(" ");
      if (unit.skipStatement) return tokens + "| skip";
    }
    ADD_FAILURE() << "the line never ended";
    return tokens;
  }

  std::string scan(const std::string& line) {
    readLine(line);
    return scanLine();
  }

  void expectScans(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(scan(c.line), c.scanned) << "line: " << c.line;
  }

  UnitState unit;
  StatementText statement{unit};
  OperatorStripper stripper{statement, unit};
  ScriptedConsole console;
  RecordingHandler handler{Resolution::StopRun};
  StepPerformer steps{handler};
  TokenScanner scanner{statement, unit, stripper, console, steps};
};

TEST_F(TokenScannerTest, CutsTokensAtDelimiters) {
  const std::vector<Case> cases = {
      {"      X = A(I) + 1", "X A I 1 | LineExhausted"},
      {"      GO TO (10,20), K", "GO TO 10 20 K | LineExhausted"},
      {"      CALL F(A*B/C-D&E)", "CALL F A B C D E | LineExhausted"},
      // Periods, digits and dollar signs are not delimiters.
      {"      X = 1.5E+3", "X 1.5E 3 | LineExhausted"},
      {"      Y = X$1", "Y X$1 | LineExhausted"},
      {"      A(1.5, 2.5) = .5", "A 1.5 2.5 .5 | LineExhausted"},
      {"      ", "| LineExhausted"},
      {"", "| LineExhausted"},
      {"  100 CONTINUE", "100 CONTINUE | LineExhausted"},
      // An unpaired double quote is ordinary text; an unpaired apostrophe a delimiter.
      {"      X = \"ABC", "X \"ABC | LineExhausted"},
      {"      X = 'ABC", "X ABC | LineExhausted"},
      {"      " + std::string(66, 'W') + "SEQ", std::string(66, 'W') + " | LineExhausted"},
  };
  expectScans(cases);
}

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
        statement.assign(text);
        unit.needLine = false;
        unit.tokenCount = 0;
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

TEST_F(TokenScannerTest, DeliversDottedOperatorsFirst) {
  const std::vector<Case> cases = {
      {"      IF (A.EQ.B) GOTO 10", ".EQ. IF A B GOTO 10 | LineExhausted"},
      {"      IF (A .EQ. B) GOTO 10", ".EQ. IF A B GOTO 10 | LineExhausted"},
      {"      L = X.GT.Y.AND.Z", ".GT. .AND. L X Y Z | LineExhausted"},
      {"      L = A.AND..NOT.B", ".AND. .NOT. L A B | LineExhausted"},
      {"      L = 1.5.EQ.A", ".EQ. L 1.5 A | LineExhausted"},
      {"      IF(.NOT.X) Y=.TRUE.", ".NOT. .TRUE. IF X Y | LineExhausted"},
      {"      X = 1.5+Y.Z", "X 1.5 Y.Z | LineExhausted"},
      {"      L = A.eq.B", "L A.eq.B | LineExhausted"},
      {"      X = A. EQ .B", "X A. EQ .B | LineExhausted"},
  };
  expectScans(cases);
}

TEST_F(TokenScannerTest, OnlyAnEndThatIsTheFirstTokenCompletesTheUnit) {
  const std::vector<Case> cases = {
      {"      END", "END | UnitComplete"},
      {"      END IF", "END IF | UnitComplete"},
      {"      END = 5", "END 5 | UnitComplete"},
      {"      end", "end | LineExhausted"},
      {"      End", "End | LineExhausted"},
      {"      CALL END", "CALL END | LineExhausted"},
      {"      ENDX", "ENDX | LineExhausted"},
      // The label comes first, and so does a dotted operator.
      {"  999 END", "999 END | LineExhausted"},
      {"      END.OR.X", ".OR. END X | LineExhausted"},
  };
  expectScans(cases);
}

TEST_F(TokenScannerTest, EachSourceLineCountsItsTokensAfresh) {
  EXPECT_EQ(scan("      CALL F(A,"), "CALL F A | LineExhausted");
  EXPECT_EQ(unit.tokenCount, 3);
  // A continuation line whose first token is END completes the unit too.
  EXPECT_EQ(scan("     1END)"), "END | UnitComplete");
  EXPECT_EQ(unit.tokenCount, 1);
  EXPECT_EQ(scan("      X = 1.5.EQ.A"), ".EQ. X 1.5 A | LineExhausted");
  EXPECT_EQ(unit.tokenCount, 4);
}

TEST_F(TokenScannerTest, FormatFollowedByItsParenthesisSkipsTheStatement) {
  const std::vector<Case> cases = {
      // The string went with its equals sign before the scan.
      {"  100 FORMAT(I5,'X=',F6.2)", "100 FORMAT | skip"},
      {"      FORMAT = 1", "FORMAT 1 | LineExhausted"},
      {"      FORMAT(1) = 2", "FORMAT | skip"},
      // The equals sign is gone by the time FORMAT is cut.
      {"      X = FORMAT(1)", "X FORMAT | skip"},
      {"      format (1x)", "format | skip"},
      {"      Format (1x)", "Format 1x | LineExhausted"},
      {"      FORMAT", "FORMAT | skip"},
      {"      FORMAT X = 1", "FORMAT X 1 | LineExhausted"},
  };
  expectScans(cases);
}

TEST_F(TokenScannerTest, PositionsAreRelativeToTheDelimiterThatEndedTheToken) {
  readLine("      X = A(I) + 1");
  statement.prepare();
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  ASSERT_EQ(scanner.token, "X");
  // In "X = A(I) + 1 " the first blank is at 2, so 2 has come off every entry.
  EXPECT_EQ(scanner.nearest, 2);
  const std::array<int, TokenScanner::POSITION_TABLE_SIZE> cut = {
      997, 4, 6, 997, 997, 0, 997, 8, 997, 997, 1, -2, -2, -2, -2, -2, -2, -2, -2, -2};
  EXPECT_EQ(scanner.delimiterPositions(), cut);
  EXPECT_EQ(statement.text(), "= A(I) + 1 ");

  statement.assign("");
  ASSERT_EQ(scanner.next(), ScanOutcome::LineExhausted);
  EXPECT_EQ(scanner.nearest, TokenScanner::NO_DELIMITER_YET);
  const std::array<int, TokenScanner::POSITION_TABLE_SIZE> nothing = {
      999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(scanner.delimiterPositions(), nothing);
}

TEST_F(TokenScannerTest, EchoesEachCutTokenAfterTheLineOnRow15) {
  EXPECT_EQ(scan("      X = A(I) + 1"), "X A I 1 | LineExhausted");
  std::string row = "      X = A(I) + 1    X    A    I    1";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  EXPECT_EQ(console.row(16), std::string(Console::COLUMNS, ' '));
  // The echo is progress display, which a script's transcript leaves out.
  EXPECT_EQ(console.transcript(), "");
}

TEST_F(TokenScannerTest, DoesNotEchoDottedOperators) {
  EXPECT_EQ(scan("      IF (A.EQ.B) GOTO 10"), ".EQ. IF A B GOTO 10 | LineExhausted");
  std::string row = "      IF (A.EQ.B) GOTO 10    IF    A    B    GOTO    10";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  // Two writes for the line, two for each of the five cut tokens.
  EXPECT_EQ(console.calls(ScriptedConsole::Operation::Write), 2 + 2 * 5);
}

TEST_F(TokenScannerTest, AnEchoItemThatDoesNotFitBeginsOnTheNextRow) {
  struct Fit {
    int lineLength;
    std::string row15Tail;  // from the line's last column, Z, to column 80
    std::string row16Head;  // columns 1 to 12
  };
  const std::vector<Fit> fits = {
      // The four blanks fit in columns 71 to 74; ABCDEFGH does not fit in 75 to 80.
      {70, "Z" + std::string(10, ' '), "ABCDEFGH    "},
      // Not even the four blanks fit in columns 79 and 80.
      {78, "Z  ", "    ABCDEFGH"},
  };
  for (const Fit& fit : fits) {
    ScriptedConsole fresh;
    TokenScanner echoing{statement, unit, stripper, fresh, steps};
    std::string line = "      ABCDEFGH";
    line.resize(fit.lineLength - 1, ' ');
    line += 'Z';
    fresh.moveCursor(15, 1);
    fresh.echo(line);
    statement.assign(line);
    unit.needLine = true;
    statement.prepare();
    ASSERT_EQ(echoing.next(), ScanOutcome::Identifier);
    ASSERT_EQ(echoing.token, "ABCDEFGH");
    EXPECT_EQ(fresh.row(15).substr(fit.lineLength - 1), fit.row15Tail)
        << "line length " << fit.lineLength;
    EXPECT_EQ(fresh.row(16).substr(0, 12), fit.row16Head) << "line length " << fit.lineLength;
  }
}

TEST_F(TokenScannerTest, AFailedEchoGoesToTheTrapWithSite2791) {
  readLine("      X = 1");
  // Writes 1 and 2 showed the line; 3 is the four blanks before X.
  console.failOn(ScriptedConsole::Operation::Write, 3, DEVICE_UNAVAILABLE);
  statement.prepare();
  EXPECT_THROW(scanner.next(), StopRunUnwind);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].site, SITE_TOKEN_ECHO);
  EXPECT_EQ(handler.seen[0].code, DEVICE_UNAVAILABLE);
}

TEST_F(TokenScannerTest, ARetriedEchoIsWrittenAgainWhole) {
  readLine("      X = 1");
  // Write 4, the token itself, fails once after its four blanks have been shown.
  console.failOn(ScriptedConsole::Operation::Write, 4, DEVICE_FAULT);
  handler.answer = Resolution::RetryStep;
  statement.prepare();
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].site, SITE_TOKEN_ECHO);
  std::string row = "      X = 1" + std::string(8, ' ') + "X";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  // The retry repeats the writing, not the counting.
  EXPECT_EQ(unit.tokenCount, 1);
}

std::string randomLine(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "A", "X",  "B",   "1",   "5",    " ",  " ",    "  ",  "'",      "\"",
      ".", ".",  ",",   "(",   ")",    "*",  "-",    "+",   "/",      "&",
      "=", "EQ", "AND", "NOT", "TRUE", "OR", ".EQ.", "END", "FORMAT", "format"};
  return test_support::randomText(random, pieces, 45);
}

// Whether a strip of the current text would remove an operator, asked of a copy.
bool wouldStrip(const std::string& text) {
  UnitState unit;
  StatementText copy{unit};
  copy.assign(text);
  OperatorStripper peek{copy, unit};
  return !peek.strip().empty();
}

TEST_F(TokenScannerTest, RandomLinesGiveCleanTokensAndAlwaysEnd) {
  std::mt19937 random(1977);
  for (int n = 0; n < 3000; ++n) {
    const std::string line = randomLine(random);
    SCOPED_TRACE("line: [" + line + "]");
    readLine(line);
    unit.needLine = true;
    bool operatorsDone = false;
    bool ended = false;
    for (int calls = 0; calls < 200 && !ended; ++calls) {
      statement.prepare();
      const std::string text(statement.text());
      ASSERT_TRUE(text.empty() || text.back() == ' ') << "text: [" << text << "]";
      ASSERT_EQ(text.find("  "), std::string::npos) << "text: [" << text << "]";
      const bool strips = wouldStrip(text);
      ASSERT_FALSE(operatorsDone && strips) << "an operator came back: [" << text << "]";
      operatorsDone = !strips;
      const ScanOutcome outcome = scanner.next();
      if (outcome != ScanOutcome::Identifier) {
        ended = true;
        ASSERT_TRUE(statement.text().empty());
        break;
      }
      ASSERT_FALSE(scanner.token.empty());
      ASSERT_EQ(scanner.token.find_first_of(DELIMITER_CHARACTERS), std::string::npos)
          << "token: [" << scanner.token << "]";
      ended = unit.skipStatement;
    }
    ASSERT_TRUE(ended) << "the line was never used up";
  }
}

}  // namespace
}  // namespace fxref
