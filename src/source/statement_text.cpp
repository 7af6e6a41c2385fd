#include "source/statement_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace fxref {

namespace {

constexpr std::string_view BLANK_LABEL_FIELD = "      ";
static_assert(BLANK_LABEL_FIELD.size() == StatementText::LABEL_FIELD_WIDTH);

// The high bit of each byte of the word (in memory order) that is a blank; exact, no
// byte is marked by a borrow from its neighbour.
std::uint64_t blankBytes(const char* at) {
  constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7F;
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  const std::uint64_t zeroed = word ^ 0x2020202020202020;
  return ~(((zeroed & LOWS) + LOWS) | zeroed | LOWS);
}

// The offset of the first of the first two adjacent blanks in data[0, size), or size.
// Eight places at a time: a place counts when its byte and the next are blanks.
std::size_t firstBlankPair(const char* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 9 <= size; i += 8) {
    const std::uint64_t pairs = blankBytes(data + i) & blankBytes(data + i + 1);
    if (pairs != 0) {
      std::uint64_t first = pairs;
      if constexpr (std::endian::native == std::endian::big) first = __builtin_bswap64(first);
      return i + static_cast<std::size_t>(__builtin_ctzll(first)) / 8;
    }
  }
  for (; i + 1 < size; ++i) {
    if (data[i] == ' ' && data[i + 1] == ' ') return i;
  }
  return size;
}

}  // namespace

void StatementText::setEnd(std::size_t end) {
  if (buffer_.size() < end + READABLE_PAST_END) buffer_.resize(end + READABLE_PAST_END);
  std::memset(buffer_.data() + end, 0, READABLE_PAST_END);
  end_ = end;
}

void StatementText::assign(std::string_view text) {
  // One more byte than the text: the blank a fresh line gets appended.
  if (buffer_.size() < text.size() + 1 + READABLE_PAST_END) {
    buffer_.resize(text.size() + 1 + READABLE_PAST_END);
  }
  std::memcpy(buffer_.data(), text.data(), text.size());
  front_ = 0;
  setEnd(text.size());
  prepared_ = false;
}

void StatementText::replaceWithBlank(std::size_t at, std::size_t count) {
  char* const text = buffer_.data() + front_;
  text[at] = ' ';
  std::memmove(text + at + 1, text + at + count, end_ - front_ - at - count);
  setEnd(end_ - (count - 1));
  // The blank stands where a period stood: two blanks may stand together now.
  prepared_ = false;
}

void StatementText::prepare() {
  if (unit_.needLine) {
    cutToStatementColumns();
  } else if (prepared_) {
    // Cutting the front off a prepared text leaves no quote pair and no two adjacent
    // blanks, so there is nothing to do.
    return;
  }
  // Double-quoted strings go first, so that one takes the apostrophes inside it along
  // and the apostrophes are paired on what is left.
  removeStrings('"');
  removeStrings('\'');
  joinBlanks();
  prepared_ = true;
}

void StatementText::cutToStatementColumns() {
  if (end_ - front_ > STATEMENT_COLUMNS) end_ = front_ + STATEMENT_COLUMNS;
  // The appended blank ends the last word, so the scanner always finds a delimiter
  // after it.
  const std::size_t blank = end_;
  setEnd(blank + 1);
  buffer_[blank] = ' ';
  // Column 6 is already blank here, so this asks whether columns 1 to 5 hold a label.
  if (text().starts_with(BLANK_LABEL_FIELD)) front_ += LABEL_FIELD_WIDTH;
}

void StatementText::removeStrings(char quote) {
  const std::string_view text = this->text();
  std::size_t opening = text.find(quote);
  if (opening == std::string_view::npos) return;
  char* const data = buffer_.data() + front_;
  std::size_t kept = opening;
  while (opening != std::string_view::npos) {
    const std::size_t closing = text.find(quote, opening + 1);
    if (closing == std::string_view::npos) break;
    // Keep what stands between this string and the next opening quote.
    const std::size_t following = text.find(quote, closing + 1);
    const std::size_t end = following == std::string_view::npos ? text.size() : following;
    std::memmove(data + kept, data + closing + 1, end - closing - 1);
    kept += end - closing - 1;
    opening = following;
  }
  // An odd last quote and whatever follows it stay.
  if (opening != std::string_view::npos) {
    std::memmove(data + kept, data + opening, text.size() - opening);
    kept += text.size() - opening;
  }
  setEnd(front_ + kept);
}

void StatementText::joinBlanks() {
  // Deleting the second of every two adjacent blanks leaves each run as one blank; a
  // run at the end becomes the single final blank. Runs are few (indentation, the
  // label field), so the text between them moves as a whole.
  char* const data = buffer_.data() + front_;
  const std::size_t size = end_ - front_;
  std::size_t pair = firstBlankPair(data, size);
  if (pair == size) return;
  std::size_t kept = pair + 1;
  std::size_t from = pair + 1;
  for (;;) {
    // The blank before kept is kept: the rest of the run goes.
    while (from < size && data[from] == ' ') ++from;
    if (from == size) break;
    // Up to and with the first blank of the next run, or to the end.
    pair = from + firstBlankPair(data + from, size - from);
    const std::size_t end = std::min(pair + 1, size);
    std::memmove(data + kept, data + from, end - from);
    kept += end - from;
    from = end;
  }
  setEnd(front_ + kept);
}

}  // namespace fxref
