// The text of the source line under scan, reduced by prepare() to what can hold
// identifiers and consumed from the front by the operator stripper and the scanner.
#pragma once

#include <array>
#include <cstddef>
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
  // Works in place; cannot fail. Text that is still a tail of what the last call
  // left (the scanner only cuts tokens off the front) meets all of that already and
  // is taken as it is.
  void prepare();

  std::string text;

 private:
  void cutToStatementColumns();
  // Removes each pair of quotes (first with second, third with fourth, ...) with
  // everything between them; an odd last quote stays.
  void removeStrings(char quote);
  void joinBlanks();
  // True when text is a tail of the text the last complete prepare left.
  bool isTailOfPrepared() const;

  static constexpr std::size_t NOT_PREPARED = static_cast<std::size_t>(-1);

  const UnitState& unit_;
  // The text as the last complete prepare left it: a tail of it needs no work, since
  // a tail of a prepared text is itself prepared. Fixed storage, so that keeping it
  // never allocates.
  std::array<char, STATEMENT_COLUMNS + 1> prepared_;
  std::size_t preparedSize_ = NOT_PREPARED;
};

}  // namespace fxref
