#include "scan/token_scanner.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/byte_words.h"
#include "core/run_record.h"
#include "core/sites.h"
#include "scan/words.h"

namespace fxref {

namespace {

// DELIMITER_INDEX[byte] is the index of the byte in DELIMITERS, or -1.
constexpr std::array<int, 256> makeDelimiterIndex() {
  std::array<int, 256> index{};
  index.fill(-1);
  for (int i = 0; i < DELIMITER_COUNT; ++i) index[static_cast<unsigned char>(DELIMITERS[i])] = i;
  return index;
}
constexpr std::array<int, 256> DELIMITER_INDEX = makeDelimiterIndex();

// The FORMAT test compares the opening parenthesis with the equals sign.
constexpr int OPENING_PARENTHESIS = 1;
constexpr int EQUALS_SIGN = 10;
static_assert(DELIMITERS[OPENING_PARENTHESIS] == '(' && DELIMITERS[EQUALS_SIGN] == '=');

constexpr std::string_view ECHO_INDENT = "    ";

// The delimiters among sixteen bytes: the run from '&' to '-', the blank, the slash and
// the equals sign.
constexpr bool delimitersAreTheRunAndThree() {
  int count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const bool inRun = byte >= '&' && byte <= '-';
    const bool listed = inRun || byte == ' ' || byte == '/' || byte == '=';
    if (listed != (DELIMITER_INDEX[byte] >= 0)) return false;
    count += listed ? 1 : 0;
  }
  return count == DELIMITER_COUNT;
}
static_assert(delimitersAreTheRunAndThree());
std::uint32_t delimitersAt(const char* at) {
  const byte_words::Block block(at);
  return block.within('&', '-') | block.equal(' ') | block.equal('/') | block.equal('=');
}

}  // namespace

void TokenScanner::startLine(bool endsUnit) {
  tokenCount_ = 0;
  unitEnded_ = endsUnit;
  skipStatement_ = false;
}

template <bool END_BY_FIRST_TOKEN, bool TRACED>
ScanOutcome TokenScanner::next() {
  const std::string_view dottedOperator = stripper_.strip<TRACED>();
  if (!dottedOperator.empty()) {
    token = dottedOperator;
    // Counted; an operator is neither END nor FORMAT.
    ++tokenCount_;
    return ScanOutcome::Identifier;
  }
  if (!cutAtNearestDelimiter()) {
    return unitEnded_ ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
  }
  steps_.perform(TOKEN_ECHO_SITE, [this] { console_.echoPair(ECHO_INDENT, token); });
  accept<END_BY_FIRST_TOKEN>();
  return ScanOutcome::Identifier;
}

bool TokenScanner::cutAtNearestDelimiter() {
  // Sixteen bytes at a time, read on past the end of the text into the zeros after
  // it, which are no delimiters. (Against a loop over the bytes, this takes a whole
  // run on a generated 100 MB file 2 to 5% less time: the loop's end at every token
  // is a branch that the processor seldom guesses.)
  using byte_words::Block;
  static_assert(StatementText::READABLE_PAST_END >= Block::SIZE);
  constexpr std::uint32_t ALL = (1U << Block::SIZE) - 1;
  std::string_view text = statement_.text();
  const char* const data = text.data();
  const std::size_t size = text.size();
  // A delimiter at the front cuts an empty token, which is dropped unseen and
  // uncounted: the delimiters there go at once, as that many empty cuts would take
  // them.
  std::size_t block = 0;
  std::uint32_t delimiters = 0;
  std::size_t leading = size;
  for (; block < size; block += Block::SIZE) {
    delimiters = delimitersAt(data + block);
    const std::uint32_t others = ~delimiters & ALL;
    if (others != 0) {
      leading = std::min(block + static_cast<std::size_t>(std::countr_zero(others)), size);
      break;
    }
  }
  // The nearest delimiter after them, most often in the same sixteen bytes.
  std::size_t end = size;
  if (leading < size) {
    const auto skipped = static_cast<unsigned>(leading - block);
    std::uint32_t after = delimiters >> skipped << skipped;
    for (;;) {
      if (after != 0) {
        end = std::min(block + static_cast<std::size_t>(std::countr_zero(after)), size);
        break;
      }
      block += Block::SIZE;
      if (block >= size) break;
      after = delimitersAt(data + block);
    }
  }
  // (The delimiter an empty cut was made at is never asked for: a cut that follows
  // it either fails, and the positions then come from the text as it stands, or is
  // made at a delimiter of its own.)
  statement_.dropFront(leading);
  text.remove_prefix(leading);
  const std::size_t at = end - leading;
  if (at == text.size() || static_cast<int>(at) + 1 > MAX_DELIMITER_POSITION) {
    nearest = at == text.size() ? NO_DELIMITER_YET : static_cast<int>(at) + 1;
    shifted_ = false;
    return false;
  }
  nearest = static_cast<int>(at) + 1;
  shifted_ = true;
  cutDelimiter_ = text[at];
  token = text.substr(0, at);
  statement_.dropFront(at + 1);
  return true;
}

std::array<int, TokenScanner::POSITION_TABLE_SIZE> TokenScanner::delimiterPositions() const {
  std::array<int, POSITION_TABLE_SIZE> positions{};
  for (int i = 0; i < DELIMITER_COUNT; ++i) positions[i] = DELIMITER_ABSENT;
  const std::string_view text = statement_.text();
  // The searched text: after a cut, the token (which holds no delimiter), the delimiter
  // at nearest and what is left; otherwise the text as it stands.
  int offset = 0;
  if (shifted_) {
    positions[DELIMITER_INDEX[static_cast<unsigned char>(cutDelimiter_)]] = nearest;
    offset = nearest;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    const int delimiter = DELIMITER_INDEX[static_cast<unsigned char>(text[at])];
    if (delimiter >= 0 && positions[delimiter] == DELIMITER_ABSENT) {
      positions[delimiter] = offset + static_cast<int>(at) + 1;
    }
  }
  if (shifted_) {
    for (int& position : positions) position -= nearest;
  }
  return positions;
}

template <bool END_BY_FIRST_TOKEN>
void TokenScanner::accept() {
  ++tokenCount_;
  // Only the first token of a source line can be the END that completes the unit.
  if constexpr (END_BY_FIRST_TOKEN) {
    if (tokenCount_ == 1 && token == "END") unitEnded_ = true;
  } else {
    // The reading told that the line is the unit's END statement (END FUNCTION FORMAT,
    // say): it is no FORMAT statement.
    if (unitEnded_) return;
  }
  // A FORMAT keyword followed by its parenthesis (or by nothing) ends the scan of the
  // statement; one followed first by an equals sign is a variable named FORMAT.
  if (token == "FORMAT" || token == "format") {
    const auto positions = delimiterPositions();
    if (positions[EQUALS_SIGN] >= positions[OPENING_PARENTHESIS]) skipStatement_ = true;
  }
}

template ScanOutcome TokenScanner::next<true, false>();
template ScanOutcome TokenScanner::next<false, false>();
template ScanOutcome TokenScanner::next<true, true>();
template ScanOutcome TokenScanner::next<false, true>();

}  // namespace fxref
