// The scan of a source line, token by token, in the one order that works: the line is
// handed on, then before every token its text is prepared (StatementText::prepare),
// and the token is the next dotted operator (OperatorStripper::strip) or else the next
// word cut at a delimiter (TokenScanner::next). Holds all that the scan of a line
// keeps: its text, the count of its tokens, whether its first token was END and
// whether it began a FORMAT statement's skip. scanUnit and scanLine are the loops
// that every reader of tokens runs; next is the step they repeat.
#pragma once

#include <string_view>

#include "core/step_performer.h"
#include "platform/console.h"
#include "scan/operator_stripper.h"
#include "scan/token_scanner.h"
#include "source/line_reader.h"
#include "source/statement_text.h"

namespace fxref {

// How the scan of a line ended.
enum class LineEnd {
  Exhausted,         // the line is used up
  StatementSkipped,  // a FORMAT statement's keyword ended it: its continuation lines are
                     // not to be scanned
  UnitComplete,      // the line whose first token was END is used up
};

// How the scan of a unit's lines ended.
enum class UnitEnd { UnitComplete, EndOfFile };

class StatementScanner {
 public:
  StatementScanner(Console& console, StepPerformer& steps)
      : stripper_(statement_), scanner_(statement_, stripper_, console, steps) {}

  // Reads the lines of a unit with reader and scans each one it hands on, calling
  // identifier(token) for every identifier in order, until the END line that completes
  // the unit or the end of the file. After a line that began a FORMAT statement's
  // skip, the reader lists the statement's continuation lines without handing them
  // on. Failures come out as they come out of nextLine and next.
  template <typename Identifier>
  UnitEnd scanUnit(LineReader& reader, Identifier identifier) {
    while (reader.nextLine() == NextLineResult::LineReady) {
      switch (scanLine(reader.line(), identifier)) {
        case LineEnd::UnitComplete:
          return UnitEnd::UnitComplete;
        case LineEnd::StatementSkipped:
          reader.skipStatement();
          break;
        case LineEnd::Exhausted:
          break;
      }
    }
    return UnitEnd::EndOfFile;
  }

  // Delivers the line and scans it to its end, calling identifier(token) for every
  // identifier in order (the token valid during the call only).
  template <typename Identifier>
  LineEnd scanLine(std::string_view line, Identifier identifier) {
    deliver(line);
    ScanOutcome outcome;
    while ((outcome = next()) == ScanOutcome::Identifier) identifier(token());
    if (outcome == ScanOutcome::UnitComplete) return LineEnd::UnitComplete;
    return statementSkipped() ? LineEnd::StatementSkipped : LineEnd::Exhausted;
  }

  // Starts the scan of a line that the line reader handed on (at least six
  // characters, column 6 blank), wherever the scan of the line before stood. The
  // line is copied.
  void deliver(std::string_view line);

  // The next token of the line: Identifier, with the token in token(); LineExhausted
  // when the line is used up, and also once a FORMAT statement's keyword has been
  // delivered (the rest of the line gives nothing, and statementSkipped() says so);
  // UnitComplete when the line whose first token was END is used up. A token cut at
  // a delimiter is first shown on the console (site 2791); a failing echo goes to
  // the error trap, and StopRunUnwind or AskAgainUnwind comes out of it when the trap
  // abandons the step. A dotted operator is not shown.
  ScanOutcome next();

  // The token of the last Identifier; valid until the next call of next or deliver.
  std::string_view token() const { return scanner_.token; }

  // The line began the skip of a FORMAT statement: its continuation lines are not to
  // be scanned.
  bool statementSkipped() const { return scanner_.skipStatement(); }

  // Tokens delivered for the line, operators included.
  int tokenCount() const { return scanner_.tokenCount(); }
  // What is left of the line's text to scan.
  std::string_view text() const { return statement_.text(); }

 private:
  StatementText statement_;
  OperatorStripper stripper_;
  TokenScanner scanner_;
};

}  // namespace fxref
