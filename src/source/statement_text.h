// The text of the source line under scan, reduced by prepare() to what can hold
// identifiers and consumed from the front by the operator stripper and the scanner.
//
// In its traced form (the TRACED operations, which a run uses when a listener wants to
// know where each word stands) the text also keeps, for each of its bytes, where it
// stood in the line assigned, so that a token can be placed in that line (placeOf).
// The untraced operations keep nothing of the kind and cost what they always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/word_place.h"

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
  template <bool TRACED = false>
  void prepare();

  // Bytes after the end of text() that may be read: they are zeros, which no scan
  // takes for a delimiter, a blank or a quote. Lets a scan take sixteen bytes at a time.
  static constexpr std::size_t READABLE_PAST_END = 16;

  // The text still to scan. Valid until the text next changes.
  std::string_view text() const { return {buffer_.data() + front_, end_ - front_}; }
  // Puts a fresh line in place of the text: a source line handed on for scanning,
  // which the next prepare cuts to the statement columns. Allocates nothing once the
  // storage has grown to the longest line.
  template <bool TRACED = false>
  void assign(std::string_view line) {
    assignRest(line);
    freshLine_ = true;
    if constexpr (TRACED) {
      origins_.resize(buffer_.size());
      for (std::size_t i = 0; i < line.size(); ++i) origins_[i] = static_cast<std::uint16_t>(i);
    }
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
  template <bool TRACED = false>
  void replaceWithBlank(std::size_t at, std::size_t count);

  // In the traced form, after a prepare: where the token stood in the line assigned.
  // The token is a view of text(), or what the last replaceWithBlank replaced (a view
  // of other storage, the operator's own text).
  WordPlace placeOf(std::string_view token) const {
    const char* const begin = buffer_.data();
    if (std::less<const char*>()(token.data(), begin) ||
        !std::less<const char*>()(token.data(), begin + end_)) {
      return replaced_;
    }
    return placeAt(static_cast<std::size_t>(token.data() - begin), token.size());
  }

 private:
  template <bool TRACED>
  void cutToStatementColumns();
  // Removes each pair of quotes (first with second, third with fourth, ...) with
  // everything between them; an odd last quote stays.
  template <bool TRACED>
  void removeStrings(char quote);
  template <bool TRACED>
  void joinBlanks();
  // joinBlanks for a text of up to 128 bytes without a quote (nearly every text: a
  // prepared line holds at most 73), in one pass over it sixteen bytes at a time;
  // false, with nothing done, for any other text. (Against removeStrings and
  // joinBlanks, it takes a whole run on a generated 100 MB file 9 to 13% less time.)
  template <bool TRACED>
  bool joinBlanksOfShortText();
  // Moves the origins of count bytes as the text's bytes are moved, offsets in text();
  // in the traced form only.
  template <bool TRACED>
  void moveOrigins(std::size_t to, std::size_t from, std::size_t count) {
    if constexpr (TRACED) {
      if (origins_.size() < buffer_.size()) origins_.resize(buffer_.size());
      std::memmove(origins_.data() + front_ + to, origins_.data() + front_ + from,
                   count * sizeof(std::uint16_t));
    }
  }
  // The place of count bytes at offset at of the storage: together when the first and
  // the last stood as far apart in the line as they stand here (the origins only grow).
  WordPlace placeAt(std::size_t at, std::size_t count) const {
    if (count == 0) return {};
    const int first = origins_[at];
    const int last = origins_[at + count - 1];
    if (last - first != static_cast<int>(count) - 1) return {};
    return {first, static_cast<int>(count)};
  }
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

  // In the traced form: for each byte of the storage, its offset in the line assigned
  // (the blank appended counts as standing after the line's last column).
  std::vector<std::uint16_t> origins_;
  // What the last traced replaceWithBlank replaced.
  WordPlace replaced_;
};

}  // namespace fxref
