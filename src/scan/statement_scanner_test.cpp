#include "scan/statement_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/run_record.h"
#include "core/sites.h"
#include "platform/failure_codes.h"
#include "testing/random_text.h"
#include "testing/recording_handler.h"
#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

using test_support::RecordingHandler;

constexpr std::string_view DELIMITER_CHARACTERS = ",()'* -+/&=";

struct Case {
  std::string line;
  std::string scanned;
};

class StatementScannerTest : public ::testing::Test {
 protected:
  // What the line reader does with a line it hands on: shown on row 15, padded to six
  // characters with column 6 blanked.
  std::string handOn(std::string line) {
    console.moveCursor(15, 1);
    console.echo(std::string(79, ' '));
    console.moveCursor(15, 1);
    console.echo(line);
    if (line.size() < 6) line.resize(6, ' ');
    line[5] = ' ';
    return line;
  }

  void deliver(const std::string& line) { scanner.deliver(handOn(line)); }

  // Scans a line to its end as the run does, and renders the tokens and how the line
  // ended: "X A I 1 | LineExhausted", or "100 FORMAT | skip" when the rest of the
  // statement is skipped.
  std::string scan(const std::string& line) {
    std::string tokens;
    const LineEnd end = scanner.scanLine(
        handOn(line), [&](std::string_view token) { tokens.append(token).append(" "); });
    return tokens + "| " + rendered(end);
  }

  // The same for the rest of a delivered line, one next at a time: after a token that
  // began the skip, the next call ends the line.
  std::string scanRest() {
    std::string tokens;
    bool skipped = false;
    for (int calls = 0; calls < 200; ++calls) {
      const ScanOutcome outcome = scanner.next();
      if (outcome == ScanOutcome::Identifier) {
        EXPECT_FALSE(skipped) << "a token after the skip began";
        skipped = scanner.statementSkipped();
        tokens.append(scanner.token()).append(" ");
        continue;
      }
      EXPECT_EQ(scanner.statementSkipped(), skipped);
      if (skipped) {
        EXPECT_EQ(outcome, ScanOutcome::LineExhausted);
        return tokens + "| " + rendered(LineEnd::StatementSkipped);
      }
      return tokens + "| " +
             rendered(outcome == ScanOutcome::UnitComplete ? LineEnd::UnitComplete
                                                           : LineEnd::Exhausted);
    }
    ADD_FAILURE() << "the line never ended";
    return tokens;
  }

  static std::string rendered(LineEnd end) {
    switch (end) {
      case LineEnd::Exhausted:
        return "LineExhausted";
      case LineEnd::StatementSkipped:
        return "skip";
      case LineEnd::UnitComplete:
        return "UnitComplete";
    }
    return "?";
  }

  void expectScans(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(scan(c.line), c.scanned) << "line: " << c.line;
      // One next at a time gives the same.
      deliver(c.line);
      EXPECT_EQ(scanRest(), c.scanned) << "line: " << c.line;
    }
  }

  ScriptedConsole console;
  RecordingHandler handler{Resolution::StopRun};
  StepPerformer steps{handler};
  StatementScanner scanner{console, steps};
};

TEST_F(StatementScannerTest, CutsTokensAtDelimiters) {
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
      // Strings go before the cut, the one in double quotes first.
      {"      CALL F(\"A B\", X)", "CALL F X | LineExhausted"},
      {"      Q = 'X\"Y' Z\"W'", "Q | LineExhausted"},
      {"      " + std::string(66, 'W') + "SEQ", std::string(66, 'W') + " | LineExhausted"},
  };
  expectScans(cases);
}

TEST_F(StatementScannerTest, ATracedScanPlacesEachTokenWhereItStoodInTheLine) {
  // Each token as TOKEN@COLUMN (offset in the line) or TOKEN@- when its bytes did not
  // stand together there.
  struct Placed {
    std::string line;
    std::string placed;
  };
  const std::vector<Placed> cases = {
      {"      X = A(I) + 1", "X@6 A@10 I@12 1@17"},
      {"  100 CONTINUE", "100@2 CONTINUE@6"},
      {"      X   =    Y", "X@6 Y@15"},
      // The operators first, where they stood; the blank left in their place cuts.
      {"      IF (X.EQ.Y.AND.Z) GOTO 10", ".EQ.@11 .AND.@16 IF@6 X@10 Y@15 Z@21 GOTO@24 10@29"},
      // What follows a string stands after it; a word joined across one stands nowhere.
      {"      CALL F('A B', \"C\", X)", "CALL@6 F@11 X@25"},
      {"      AB'x'CD = 'S'  E", "ABCD@- E@21"},
      {"      A = .E'x'Q. + B", ".EQ.@- A@6 B@20"},
      // Beyond the last column nothing is read.
      {"      Z = " + std::string(62, 'W') + "SEQ", "Z@6 " + std::string(62, 'W') + "@10"},
  };
  for (const Placed& c : cases) {
    std::string placed;
    scanner.scanLine<true, true>(c.line, false, [&](std::string_view token) {
      const WordPlace place = scanner.place();
      if (!placed.empty()) placed += ' ';
      placed += std::string(token) + "@" +
                (place.known() ? std::to_string(place.column) : std::string("-"));
      if (place.known()) {
        EXPECT_EQ(c.line.substr(static_cast<std::size_t>(place.column),
                                static_cast<std::size_t>(place.length)),
                  token)
            << c.line;
      }
    });
    EXPECT_EQ(placed, c.placed) << c.line;
    // The traced scan delivers what the plain one does.
    std::string plain, traced;
    scanner.scanLine<true, false>(c.line, false, [&](std::string_view t) { plain += t; plain += ' '; });
    scanner.scanLine<true, true>(c.line, false, [&](std::string_view t) { traced += t; traced += ' '; });
    EXPECT_EQ(traced, plain) << c.line;
  }
}

TEST_F(StatementScannerTest, DeliversDottedOperatorsFirst) {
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
      // A string is gone before the operators are looked for.
      {"      X = '.EQ.' // A.OR.B", ".OR. X A B | LineExhausted"},
  };
  expectScans(cases);
}

TEST_F(StatementScannerTest, OnlyAnEndThatIsTheFirstTokenCompletesTheUnit) {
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
      // A FORMAT statement's skip ends the line before it is used up: the next line
      // is read, and the unit goes on.
      {"      END FORMAT(1)", "END FORMAT | skip"},
  };
  expectScans(cases);
}

TEST_F(StatementScannerTest, EachDeliveredLineCountsItsTokensAfresh) {
  EXPECT_EQ(scan("      CALL F(A,"), "CALL F A | LineExhausted");
  EXPECT_EQ(scanner.tokenCount(), 3);
  // A continuation line whose first token is END completes the unit too.
  EXPECT_EQ(scan("     1END)"), "END | UnitComplete");
  EXPECT_EQ(scanner.tokenCount(), 1);
  EXPECT_EQ(scan("      X = 1.5.EQ.A"), ".EQ. X 1.5 A | LineExhausted");
  EXPECT_EQ(scanner.tokenCount(), 4);
  // A line left halfway: the next one starts from its own beginning, its END and its
  // label field seen as those of a fresh line.
  deliver("      A = B(1) + C");
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  EXPECT_EQ(scan("      END"), "END | UnitComplete");
  EXPECT_EQ(scanner.tokenCount(), 1);
  // A used-up line stays used up.
  EXPECT_EQ(scanner.next(), ScanOutcome::UnitComplete);
  EXPECT_EQ(scanner.tokenCount(), 1);
}

TEST_F(StatementScannerTest, FormatFollowedByItsParenthesisSkipsTheStatement) {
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
      {"      FORMATS(1)", "FORMATS 1 | LineExhausted"},
      {"      FORMA(1)", "FORMA 1 | LineExhausted"},
  };
  expectScans(cases);
  // The skip belongs to the line that began it.
  EXPECT_EQ(scan("      FORMAT(1)"), "FORMAT | skip");
  EXPECT_EQ(scan("      X(1) = 2"), "X 1 2 | LineExhausted");
}

TEST_F(StatementScannerTest, EchoesEachCutTokenAfterTheLineOnRow15) {
  EXPECT_EQ(scan("      X = A(I) + 1"), "X A I 1 | LineExhausted");
  std::string row = "      X = A(I) + 1    X    A    I    1";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  EXPECT_EQ(console.row(16), std::string(Console::COLUMNS, ' '));
  // The echo is progress display, which a script's transcript leaves out.
  EXPECT_EQ(console.transcript(), "");
}

TEST_F(StatementScannerTest, DoesNotEchoDottedOperators) {
  EXPECT_EQ(scan("      IF (A.EQ.B) GOTO 10"), ".EQ. IF A B GOTO 10 | LineExhausted");
  std::string row = "      IF (A.EQ.B) GOTO 10    IF    A    B    GOTO    10";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  // Two writes for the line, two for each of the five cut tokens.
  EXPECT_EQ(console.calls(ScriptedConsole::Operation::Write), 2 + 2 * 5);
}

TEST_F(StatementScannerTest, AnEchoItemThatDoesNotFitBeginsOnTheNextRow) {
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
    StatementScanner echoing{fresh, steps};
    std::string line = "      ABCDEFGH";
    line.resize(fit.lineLength - 1, ' ');
    line += 'Z';
    fresh.moveCursor(15, 1);
    fresh.echo(line);
    echoing.deliver(line);
    ASSERT_EQ(echoing.next(), ScanOutcome::Identifier);
    ASSERT_EQ(echoing.token(), "ABCDEFGH");
    EXPECT_EQ(fresh.row(15).substr(fit.lineLength - 1), fit.row15Tail)
        << "line length " << fit.lineLength;
    EXPECT_EQ(fresh.row(16).substr(0, 12), fit.row16Head) << "line length " << fit.lineLength;
  }
}

TEST_F(StatementScannerTest, AFailedEchoGoesToTheTrapWithSite2791) {
  deliver("      X = 1");
  // Writes 1 and 2 showed the line; 3 is the four blanks before X.
  console.failOn(ScriptedConsole::Operation::Write, 3, DEVICE_UNAVAILABLE);
  EXPECT_THROW(scanner.next(), StopRunUnwind);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].site, TOKEN_ECHO_SITE);
  EXPECT_EQ(handler.seen[0].code, DEVICE_UNAVAILABLE);
}

TEST_F(StatementScannerTest, ARetriedEchoIsWrittenAgainWhole) {
  deliver("      X = 1");
  // Write 4, the token itself, fails once after its four blanks have been shown.
  console.failOn(ScriptedConsole::Operation::Write, 4, DEVICE_FAULT);
  handler.answer = Resolution::RetryStep;
  ASSERT_EQ(scanner.next(), ScanOutcome::Identifier);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].site, TOKEN_ECHO_SITE);
  std::string row = "      X = 1" + std::string(8, ' ') + "X";
  row.resize(Console::COLUMNS, ' ');
  EXPECT_EQ(console.row(15), row);
  // The retry repeats the writing, not the counting.
  EXPECT_EQ(scanner.tokenCount(), 1);
  EXPECT_EQ(scanRest(), "1 | LineExhausted");
}

// The lines of whole units, read by the line reader and scanned as the run does.
struct UnitScan {
  // Renders each unit of the file as its identifiers with their line numbers and how
  // it ended: "X@1 1@1 END@2 | UnitComplete", one entry per unit.
  std::vector<std::string> scanUnits(std::string bytes) {
    source.addFile("P.FOR", std::move(bytes));
    source.open("P.FOR");
    std::vector<std::string> units;
    for (;;) {
      std::string rendering;
      const UnitEnd end = scanner.scanUnit(reader, [&](std::string_view token) {
        rendering.append(token).append("@").append(std::to_string(unit.lineNumber)).append(" ");
      });
      const bool complete = end == UnitEnd::UnitComplete;
      units.push_back(rendering + (complete ? "| UnitComplete" : "| EndOfFile"));
      if (!complete) return units;
    }
  }

  ScriptedConsole console;
  ScriptedPrinterPort port;
  PrinterChannel printer{port};
  ScriptedSourceFile source;
  RecordingHandler handler{Resolution::StopRun};
  StepPerformer steps{handler};
  UnitState unit;
  LineReader reader{source, console, printer, steps, unit};
  StatementScanner scanner{console, steps};
};

TEST(UnitScanTest, ScansEachUnitToItsEndLine) {
  struct UnitCase {
    std::string file;
    std::vector<std::string> units;
  };
  const std::vector<UnitCase> cases = {
      {"", {"| EndOfFile"}},
      {"      X = 1\nC NOTE\n      END\n      Y\n",
       {"X@1 1@1 END@2 | UnitComplete", "Y@3 | EndOfFile"}},
      // A FORMAT statement's continuation lines are listed, not scanned; the next
      // statement is scanned again, its own continuations too.
      {"  100 FORMAT(I5,\n     1  A, B)\n      Y = F(1,\n     1  Z)\n      END\n",
       {"100@1 FORMAT@1 Y@2 F@2 1@2 Z@2 END@3 | UnitComplete", "| EndOfFile"}},
      // A continuation line whose first token is END completes the unit.
      {"      CALL F(A,\n     1END)\n      Z\n",
       {"CALL@1 F@1 A@1 END@1 | UnitComplete", "Z@2 | EndOfFile"}},
      // Not when it continues a FORMAT statement: it is never scanned.
      {"      FORMAT(1,\n     1END)\n      END\n",
       {"FORMAT@1 END@2 | UnitComplete", "| EndOfFile"}},
  };
  for (const UnitCase& c : cases) {
    UnitScan scan;
    EXPECT_EQ(scan.scanUnits(c.file), c.units) << "file: " << c.file;
  }
}

std::string randomLine(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "A", "X",  "B",   "1",   "5",    " ",  " ",    "  ",  "'",      "\"",
      ".", ".",  ",",   "(",   ")",    "*",  "-",    "+",   "/",      "&",
      "=", "EQ", "AND", "NOT", "TRUE", "OR", ".EQ.", "END", "FORMAT", "format"};
  return test_support::randomText(random, pieces, 45);
}

TEST_F(StatementScannerTest, RandomLinesGiveCleanTokensAndAlwaysEnd) {
  std::mt19937 random(1977);
  for (int n = 0; n < 3000; ++n) {
    const std::string line = randomLine(random);
    SCOPED_TRACE("line: [" + line + "]");
    deliver(line);
    bool cutOne = false;
    bool ended = false;
    for (int calls = 0; calls < 200 && !ended; ++calls) {
      const int writes = console.calls(ScriptedConsole::Operation::Write);
      const ScanOutcome outcome = scanner.next();
      const std::string_view rest = scanner.text();
      ASSERT_TRUE(rest.empty() || rest.back() == ' ') << "text: [" << rest << "]";
      if (outcome != ScanOutcome::Identifier) {
        ended = true;
        if (!scanner.statementSkipped()) {
          ASSERT_TRUE(rest.empty());
        }
        break;
      }
      const std::string_view token = scanner.token();
      ASSERT_FALSE(token.empty());
      ASSERT_EQ(token.find_first_of(DELIMITER_CHARACTERS), std::string::npos)
          << "token: [" << token << "]";
      // Dotted operators are delivered unseen, and all of them before the first token
      // cut at a delimiter, which is seen.
      const bool cut = console.calls(ScriptedConsole::Operation::Write) != writes;
      ASSERT_FALSE(cutOne && !cut) << "an operator after a cut token: [" << token << "]";
      cutOne = cut;
    }
    ASSERT_TRUE(ended) << "the line was never used up";
  }
}

}  // namespace
}  // namespace fxref
