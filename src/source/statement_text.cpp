#include "source/statement_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/byte_words.h"

namespace fxref {

namespace {

constexpr std::string_view BLANK_LABEL_FIELD = "      ";
// Columns 1 to 6: the label field and the continuation column.
static_assert(BLANK_LABEL_FIELD.size() == CONTINUATION_COLUMN);

// A short text's bytes of one kind as bits, byte i's in bit i % 64 of word i / 64.
constexpr std::size_t SHORT_TEXT = 128;
using ShortBits = std::array<std::uint64_t, SHORT_TEXT / 64>;

// The first set bit from bit from on, or SHORT_TEXT.
std::size_t firstSet(const ShortBits& bits, std::size_t from) {
  for (; from < SHORT_TEXT; from = (from / 64 + 1) * 64) {
    const std::uint64_t rest = bits[from / 64] >> (from % 64);
    if (rest != 0) return from + static_cast<std::size_t>(std::countr_zero(rest));
  }
  return SHORT_TEXT;
}

}  // namespace

template <bool TRACED>
void StatementText::replaceWithBlank(std::size_t at, std::size_t count) {
  char* const text = buffer_.data() + front_;
  if constexpr (TRACED) replaced_ = placeAt(front_ + at, count);
  text[at] = ' ';
  std::memmove(text + at + 1, text + at + count, end_ - front_ - at - count);
  // The blank stands where the first byte replaced stood.
  moveOrigins<TRACED>(at + 1, at + count, end_ - front_ - at - count);
  setEnd(end_ - (count - 1));
  // The blank stands where a period stood: two blanks may stand together now.
  prepared_ = false;
}

template <bool TRACED>
void StatementText::prepare() {
  if (freshLine_) {
    freshLine_ = false;
    cutToStatementColumns<TRACED>();
  } else if (prepared_) {
    // Cutting the front off a prepared text leaves no quote pair and no two adjacent
    // blanks, so there is nothing to do. (Preparing every token's text again makes a
    // whole run on a generated 100 MB file take 4 to 7% more time.)
    return;
  }
  if (!joinBlanksOfShortText<TRACED>()) {
    // Double-quoted strings go first, so that one takes the apostrophes inside it along
    // and the apostrophes are paired on what is left.
    removeStrings<TRACED>('"');
    removeStrings<TRACED>('\'');
    joinBlanks<TRACED>();
  }
  prepared_ = true;
}

template <bool TRACED>
void StatementText::cutToStatementColumns() {
  if (end_ - front_ > lastColumn_) end_ = front_ + lastColumn_;
  // The appended blank ends the last word, so the scanner always finds a delimiter
  // after it.
  const std::size_t blank = end_;
  setEnd(blank + 1);
  buffer_[blank] = ' ';
  if constexpr (TRACED) {
    if (origins_.size() < buffer_.size()) origins_.resize(buffer_.size());
    origins_[blank] = static_cast<std::uint16_t>(blank);  // a fresh line: front_ is 0
  }
  // Column 6 is already blank here, so this asks whether columns 1 to 5 hold a label.
  if (text().starts_with(BLANK_LABEL_FIELD)) front_ += CONTINUATION_COLUMN;
}

template <bool TRACED>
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
    moveOrigins<TRACED>(kept, closing + 1, end - closing - 1);
    kept += end - closing - 1;
    opening = following;
  }
  // An odd last quote and whatever follows it stay.
  if (opening != std::string_view::npos) {
    std::memmove(data + kept, data + opening, text.size() - opening);
    moveOrigins<TRACED>(kept, opening, text.size() - opening);
    kept += text.size() - opening;
  }
  setEnd(front_ + kept);
}

template <bool TRACED>
bool StatementText::joinBlanksOfShortText() {
  char* const data = buffer_.data() + front_;
  const std::size_t size = end_ - front_;
  if (size > SHORT_TEXT) return false;
  // One pass, sixteen bytes at a time, on past the end into the zeros there (neither
  // blanks nor quotes): the blanks as bits, and whether there is a quote at all.
  using byte_words::Block;
  static_assert(READABLE_PAST_END >= Block::SIZE && 64 % Block::SIZE == 0);
  ShortBits blanks{};
  std::uint32_t quotes = 0;
  for (std::size_t i = 0; i < size; i += Block::SIZE) {
    const Block block(data + i);
    quotes |= block.equal('"') | block.equal('\'');
    blanks[i / 64] |= std::uint64_t{block.equal(' ')} << (i % 64);
  }
  if (quotes != 0) return false;
  // Bit i: bytes i and i + 1 are blanks.
  const ShortBits pairs = {blanks[0] & (blanks[0] >> 1 | blanks[1] << 63),
                           blanks[1] & blanks[1] >> 1};
  const ShortBits others = {~blanks[0], ~blanks[1]};
  std::size_t kept = 0;
  std::size_t from = 0;
  for (std::size_t run = firstSet(pairs, 0); run < size; run = firstSet(pairs, from)) {
    // What stands before the run and its first blank stay; the rest of the run goes.
    if (kept != from) {
      std::memmove(data + kept, data + from, run + 1 - from);
      moveOrigins<TRACED>(kept, from, run + 1 - from);
    }
    kept += run + 1 - from;
    from = firstSet(others, run + 1);
  }
  if (from == 0) return true;
  if (kept != from) {
    std::memmove(data + kept, data + from, size - from);
    moveOrigins<TRACED>(kept, from, size - from);
  }
  setEnd(front_ + kept + (size - from));
  return true;
}

template <bool TRACED>
void StatementText::joinBlanks() {
  // Deleting the second of every two adjacent blanks leaves each run as one blank; a
  // run at the end becomes the single final blank.
  char* const data = buffer_.data() + front_;
  const std::size_t size = end_ - front_;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == ' ' && kept > 0 && data[kept - 1] == ' ') continue;
    if constexpr (TRACED) origins_[front_ + kept] = origins_[front_ + i];
    data[kept++] = data[i];
  }
  if (kept != size) setEnd(front_ + kept);
}

template void StatementText::prepare<false>();
template void StatementText::prepare<true>();
template void StatementText::replaceWithBlank<false>(std::size_t, std::size_t);
template void StatementText::replaceWithBlank<true>(std::size_t, std::size_t);

}  // namespace fxref
