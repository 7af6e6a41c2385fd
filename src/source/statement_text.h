// The text of the source line under scan, reduced by prepare() to what can hold
// identifiers and consumed from the front by the operator stripper and the scanner.
#pragma once

#include <string>

#include "driver/run_record.h"

namespace fxref {

class StatementText {
 public:
  // Columns 1 to 72 are scanned; 73 and beyond (sequence numbers) never are.
  static constexpr int STATEMENT_COLUMNS = 72;
  // Columns 1 to 6: the label field and the continuation column.
  static constexpr int LABEL_FIELD_WIDTH = 6;

  explicit StatementText(const UnitState& unit) : unit_(unit) {}

  // On a fresh line (needLine): cut to 72 columns, append one blank, drop a blank
  // label field. Every time: remove double-quoted strings, then apostrophe strings,
  // and reduce each run of blanks to one. Afterwards the text is empty or ends with
  // a blank, holds no two adjacent blanks and at most one quote of each kind.
  // Works in place; cannot fail.
  void prepare();

  std::string text;

 private:
  void cutToStatementColumns();
  // Removes each pair of quotes (first with second, third with fourth, ...) with
  // everything between them; an odd last quote stays.
  void removeStrings(char quote);
  void joinBlanks();

  const UnitState& unit_;
};

}  // namespace fxref
