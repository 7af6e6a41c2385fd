// Cuts the statement text into tokens at the eleven delimiters, one per call, shows
// each on the console, and recognises the END line that completes a unit and the
// FORMAT statement whose rest is skipped.
#pragma once

#include <array>
#include <string_view>

#include "core/step_performer.h"
#include "platform/console.h"
#include "scan/operator_stripper.h"
#include "source/statement_text.h"

namespace fxref {

enum class ScanOutcome { LineExhausted, UnitComplete, Identifier };

class TokenScanner {
 public:
  static constexpr int POSITION_TABLE_SIZE = 20;
  static constexpr int DELIMITER_ABSENT = 999;
  static constexpr int NO_DELIMITER_YET = 599;
  static constexpr int MAX_DELIMITER_POSITION = 99;

  TokenScanner(StatementText& statement, OperatorStripper& stripper, Console& console,
               StepPerformer& steps)
      : statement_(statement), stripper_(stripper), console_(console), steps_(steps) {}

  // A fresh source line is in the statement text: its tokens are counted from 0, and
  // no FORMAT has been seen on it. endsUnit: the reading has told by the whole line
  // that it completes the unit (the FORTRAN 77 reading); otherwise its first token
  // tells.
  void startLine(bool endsUnit = false);

  // Delivers the next dotted operator (not shown) or the next non-empty token before
  // the nearest delimiter (shown as four blanks and the token, site 2791), with
  // Identifier and the text in token; LineExhausted, or UnitComplete on a line whose
  // first token was END, when the text is used up. Empty tokens between adjacent
  // delimiters are dropped unseen. A failing echo goes to the error trap;
  // StopRunUnwind or AskAgainUnwind comes out of it when the trap abandons the step.
  // END_BY_FIRST_TOKEN: a first token END completes the unit (the default reading);
  // without it only startLine says so (the FORTRAN 77 reading). The choice is made at
  // compile time: no token asks it. TRACED: the statement text is in its traced form.
  template <bool END_BY_FIRST_TOKEN = true, bool TRACED = false>
  ScanOutcome next();

  // The token most recently delivered: a view of the statement text it was cut from
  // (or of the operator's own text), valid until the statement text next changes.
  std::string_view token;
  // Position of the first occurrence of each delimiter in the text the last token was
  // cut from (999 when absent, 0 past the eleventh), shifted by nearest when a token was
  // cut (entries 1 to 20 at indexes 0 to 19). Worked out when asked, from the statement
  // text as the cut left it: the cut itself needs only the nearest delimiter, and only
  // the FORMAT test reads the table, right after the cut. (Filling it at every cut
  // makes a whole run on a generated 100 MB file take 1.5 to 1.8 times as long.)
  std::array<int, POSITION_TABLE_SIZE> delimiterPositions() const;
  int nearest = NO_DELIMITER_YET;

  // Tokens delivered for the current line, operators included.
  int tokenCount() const { return tokenCount_; }
  // A FORMAT statement's keyword was delivered: the rest of the statement, this
  // line's rest and its continuation lines, is not scanned.
  bool skipStatement() const { return skipStatement_; }

 private:
  // Counts a token just cut and makes the END and FORMAT tests.
  template <bool END_BY_FIRST_TOKEN>
  void accept();
  // Drops the delimiters at the front (empty cuts), finds the nearest delimiter after
  // them and cuts the text before it off into token and the delimiter after it; false,
  // with the text as the empty cuts left it, when that holds no delimiter within the
  // first 99 positions.
  bool cutAtNearestDelimiter();

  StatementText& statement_;
  OperatorStripper& stripper_;
  Console& console_;
  StepPerformer& steps_;
  // The delimiter the last token was cut at.
  char cutDelimiter_ = ' ';
  bool shifted_ = false;
  int tokenCount_ = 0;
  // The first token of the current line was END.
  bool unitEnded_ = false;
  bool skipStatement_ = false;
};

}  // namespace fxref
