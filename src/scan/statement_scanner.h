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
#include "reading/default_reading.h"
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
  // lastColumn: the last column of the statement field (--columns).
  StatementScanner(Console& console, StepPerformer& steps,
                   int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN)
      : statement_(lastColumn),
        stripper_(statement_),
        scanner_(statement_, stripper_, console, steps) {}

  // Reads the lines of a unit with reader and scans each one it hands on, calling
  // identifier(token) for every identifier in order, until the END line that completes
  // the unit or the end of the file. After a line that began a FORMAT statement's
  // skip, the reader lists the statement's continuation lines without handing them
  // on. Failures come out as they come out of nextLine and next. The lines are read
  // and the END line told as reading says: the default reading by the line's first
  // token, the FORTRAN 77 reading by the whole line before its scan.
  // TRACED: the scan keeps where each token stood in the line handed on (place()).
  template <bool TRACED = false, typename Reading, typename Identifier>
  UnitEnd scanUnit(LineReader& reader, Reading& reading, Identifier identifier) {
    while (reader.nextLine(reading) == NextLineResult::LineReady) {
      switch (scanLine<Reading::END_BY_FIRST_TOKEN, TRACED>(reader.line(), reading.endsUnit(),
                                                             identifier)) {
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
  // In the default reading.
  template <typename Identifier>
  UnitEnd scanUnit(LineReader& reader, Identifier identifier) {
    DefaultReading reading;
    return scanUnit(reader, reading, identifier);
  }

  // Delivers the line and scans it to its end, calling identifier(token) for every
  // identifier in order (the token valid during the call only). endsUnit, and
  // END_BY_FIRST_TOKEN, as for deliver and next.
  template <bool END_BY_FIRST_TOKEN, bool TRACED = false, typename Identifier>
  LineEnd scanLine(std::string_view line, bool endsUnit, Identifier identifier) {
    deliver<TRACED>(line, endsUnit);
    ScanOutcome outcome;
    while ((outcome = next<END_BY_FIRST_TOKEN, TRACED>()) == ScanOutcome::Identifier) {
      identifier(token());
    }
    if (outcome == ScanOutcome::UnitComplete) return LineEnd::UnitComplete;
    return statementSkipped() ? LineEnd::StatementSkipped : LineEnd::Exhausted;
  }
  // In the default reading.
  template <typename Identifier>
  LineEnd scanLine(std::string_view line, Identifier identifier) {
    return scanLine<true>(line, false, identifier);
  }

  // Starts the scan of a line that the line reader handed on (at least six
  // characters, column 6 blank), wherever the scan of the line before stood. The
  // line is copied. endsUnit: the reading has told that the line completes the unit
  // (the FORTRAN 77 reading tells by the whole line).
  // TRACED: in the traced form, which keeps where each token stood (place()).
  template <bool TRACED = false>
  void deliver(std::string_view line, bool endsUnit = false);

  // The next token of the line: Identifier, with the token in token(); LineExhausted
  // when the line is used up, and also once a FORMAT statement's keyword has been
  // delivered (the rest of the line gives nothing, and statementSkipped() says so);
  // UnitComplete when the line whose first token was END is used up. A token cut at
  // a delimiter is first shown on the console (site 2791); a failing echo goes to
  // the error trap, and StopRunUnwind or AskAgainUnwind comes out of it when the trap
  // abandons the step. A dotted operator is not shown. END_BY_FIRST_TOKEN: a line
  // whose first token is END completes the unit (the default reading); without it
  // only deliver's endsUnit does (the FORTRAN 77 reading).
  template <bool END_BY_FIRST_TOKEN = true, bool TRACED = false>
  ScanOutcome next();

  // The token of the last Identifier; valid until the next call of next or deliver.
  std::string_view token() const { return scanner_.token; }
  // In a traced scan: where the token of the last Identifier stood in the line
  // delivered (a dotted operator too).
  WordPlace place() const { return statement_.placeOf(scanner_.token); }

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
