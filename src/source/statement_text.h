// The text of the source line under scan, reduced by prepare() to what can hold
// identifiers and consumed from the front by the operator stripper and the scanner.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/run_record.h"

namespace fxref {

class StatementText {
 public:
  // Columns 1 to 72 are scanned; 73 and beyond (sequence numbers) never are, unless
  // the run names another last column (--columns).
  static constexpr int STATEMENT_COLUMNS = 72;
  // Columns 1 to 6: the label field and the continuation column.
  static constexpr int LABEL_FIELD_WIDTH = 6;

  explicit StatementText(const UnitState& unit, int lastColumn = STATEMENT_COLUMNS)
      : unit_(unit), lastColumn_(static_cast<std::size_t>(lastColumn)) {}

  // On a fresh line (needLine): cut to the last column (72), append one blank, drop a
  // blank label field. Every time: remove double-quoted strings, then apostrophe
  // strings, and reduce each run of blanks to one. Afterwards the text is empty or ends with
  // a blank, holds no two adjacent blanks and at most one quote of each kind.
  // Works in place; cannot fail. Text that is what the last call left with only its
  // front cut off meets all of that already and is taken as it is.
  void prepare();

  // Bytes after the end of text() that may be read: they are zeros, which no scan
  // takes for a delimiter, a blank or a quote. Lets a scan take sixteen bytes at a time.
  static constexpr std::size_t READABLE_PAST_END = 16;

  // The text still to scan. Valid until the text next changes.
  std::string_view text() const { return {buffer_.data() + front_, end_ - front_}; }
  // Puts other text in place of it (a fresh line, say); allocates nothing once the
  // storage has grown to the longest text.
  void assign(std::string_view text) {
    front_ = 0;
    setEnd(text.size());
    std::memcpy(buffer_.data(), text.data(), text.size());
    prepared_ = false;
    mayHoldPeriod_ = true;
  }
  // Cuts count bytes off the front (a token and its delimiter): the bytes stay where
  // they were, so a view of them stays valid until the text next changes otherwise.
  void dropFront(std::size_t count) { front_ += count; }
  // Puts one blank in place of the count bytes at offset at of text().
  void replaceWithBlank(std::size_t at, std::size_t count);
  // False when text() is known to hold no period (the last prepare found none, and
  // only cuts have come since): then there is no dotted operator to look for.
  bool mayHoldPeriod() const { return mayHoldPeriod_; }

 private:
  void cutToStatementColumns();
  // Removes each pair of quotes (first with second, third with fourth, ...) with
  // everything between them; an odd last quote stays.
  void removeStrings(char quote);
  void joinBlanks();
  // removeStrings and joinBlanks at once for a text of up to 128 bytes without a
  // quote (nearly every text); false, with nothing done, for any other text.
  bool joinBlanksOfShortText();
  // Ends the text at offset end of the storage and zeros what may be read past it.
  // Here, with assign, so that every line reader inlines both.
  void setEnd(std::size_t end) {
    if (buffer_.size() < end + READABLE_PAST_END) buffer_.resize(end + READABLE_PAST_END);
    std::memset(buffer_.data() + end, 0, READABLE_PAST_END);
    end_ = end;
  }

  const UnitState& unit_;
  const std::size_t lastColumn_;
  // The text is buffer_ from front_ to end_: what the scanner cuts off stays in front.
  std::string buffer_ = std::string(READABLE_PAST_END, '\0');
  std::size_t front_ = 0;
  std::size_t end_ = 0;
  // The last prepare left the text as it is now but for what was cut off its front.
  // A tail of a prepared text is itself prepared, so there is nothing to do.
  bool prepared_ = false;
  bool mayHoldPeriod_ = true;
};

}  // namespace fxref
