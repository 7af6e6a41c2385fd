// The text of the source line under scan, reduced by prepare() to what can hold
// identifiers and consumed from the front by the operator stripper and the scanner.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "reading/reading_options.h"

namespace fxref {

class StatementText {
 public:
  // Columns 1 to 72 are scanned; 73 and beyond (sequence numbers) never are, unless
  // the run names another last column (--columns).
  explicit StatementText(int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN)
      : lastColumn_(static_cast<std::size_t>(lastColumn)) {}

  // The first call after assign (a fresh line): cut to the last column (72), append
  // one blank, drop a blank label field. Every call: remove double-quoted strings, then
  // apostrophe strings, and reduce each run of blanks to one. Afterwards the text is
  // empty or ends with a blank, holds no two adjacent blanks and at most one quote of
  // each kind. Works in place; cannot fail. Text that is what the last call left with
  // only its front cut off meets all of that already and is taken as it is.
  void prepare();

  // Bytes after the end of text() that may be read: they are zeros, which no scan
  // takes for a delimiter, a blank or a quote. Lets a scan take sixteen bytes at a time.
  static constexpr std::size_t READABLE_PAST_END = 16;

  // The text still to scan. Valid until the text next changes.
  std::string_view text() const { return {buffer_.data() + front_, end_ - front_}; }
  // Puts a fresh line in place of the text: a source line handed on for scanning,
  // which the next prepare cuts to the statement columns. Allocates nothing once the
  // storage has grown to the longest line.
  void assign(std::string_view line) {
    assignRest(line);
    freshLine_ = true;
  }
  // Puts text in place of the text as the rest of a line under scan, which prepare
  // takes as it stands: no cut, no blank appended, no label field dropped.
  void assignRest(std::string_view text) {
    front_ = 0;
    setEnd(text.size());
    std::memcpy(buffer_.data(), text.data(), text.size());
    prepared_ = false;
    freshLine_ = false;
  }
  // Cuts count bytes off the front (a token and its delimiter): the bytes stay where
  // they were, so a view of them stays valid until the text next changes otherwise.
  void dropFront(std::size_t count) { front_ += count; }
  // Puts one blank in place of the count bytes at offset at of text().
  void replaceWithBlank(std::size_t at, std::size_t count);

 private:
  void cutToStatementColumns();
  // Removes each pair of quotes (first with second, third with fourth, ...) with
  // everything between them; an odd last quote stays.
  void removeStrings(char quote);
  void joinBlanks();
  // joinBlanks for a text of up to 128 bytes without a quote (nearly every text: a
  // prepared line holds at most 73), in one pass over it sixteen bytes at a time;
  // false, with nothing done, for any other text. (Against removeStrings and
  // joinBlanks, it takes a whole run on a generated 100 MB file 9 to 13% less time.)
  bool joinBlanksOfShortText();
  // Ends the text at offset end of the storage and zeros what may be read past it.
  // Here, with assign, so that the line reader of each reading inlines both.
  void setEnd(std::size_t end) {
    if (buffer_.size() < end + READABLE_PAST_END) buffer_.resize(end + READABLE_PAST_END);
    std::memset(buffer_.data() + end, 0, READABLE_PAST_END);
    end_ = end;
  }

  std::size_t lastColumn_;

  // The text is buffer_ from front_ to end_: what the scanner cuts off stays in front.
  std::string buffer_ = std::string(READABLE_PAST_END, '\0');
  std::size_t front_ = 0;
  std::size_t end_ = 0;
  // The last prepare left the text as it is now but for what was cut off its front.
  // A tail of a prepared text is itself prepared, so there is nothing to do.
  bool prepared_ = false;
  // The text is a line that assign put there and no prepare has seen yet.
  bool freshLine_ = false;
};

}  // namespace fxref
