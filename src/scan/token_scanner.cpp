#include "scan/token_scanner.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/sites.h"
#include "platform/byte_words.h"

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
std::uint32_t delimitersAt(const char* at) {
  const byte_words::Block block(at);
  return block.within('&', '-') | block.equal(' ') | block.equal('/') | block.equal('=');
}

// The bytes as the first bytes of a word that byte_words::load gives.
constexpr std::uint64_t wordOf(std::string_view bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    word = word << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return word;
}
constexpr std::uint64_t END_WORD = wordOf("END");
constexpr std::uint64_t FORMAT_WORD = wordOf("FORMAT");
constexpr std::uint64_t LOWER_FORMAT_WORD = wordOf("format");
constexpr std::uint64_t THREE_BYTES = 0xFFFFFF;
constexpr std::uint64_t SIX_BYTES = 0xFFFFFFFFFFFF;

}  // namespace

template <bool END_BY_FIRST_TOKEN>
ScanOutcome TokenScanner::next() {
  const std::string_view dottedOperator = stripper_.strip();
  if (!dottedOperator.empty()) {
    token = dottedOperator;
    // Counted; an operator is neither END nor FORMAT.
    ++unit_.tokenCount;
    return ScanOutcome::Identifier;
  }
  if (!cutAtNearestDelimiter()) {
    unit_.needLine = true;
    return unit_.unitEnded ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
  }
  steps_.perform(SITE_TOKEN_ECHO, [this] { console_.echoPair(ECHO_INDENT, token); });
  accept<END_BY_FIRST_TOKEN>();
  return ScanOutcome::Identifier;
}

bool TokenScanner::cutAtNearestDelimiter() {
  // Sixteen bytes at a time, read on past the end of the text into the zeros after
  // it, which are no delimiters.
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
  ++unit_.tokenCount;
  // The token is cut from the statement text, so a whole word may be read from its
  // start: the keywords are told by their size and first bytes, without a turn taken
  // on every token's size.
  const std::uint64_t first = byte_words::load(token.data());
  const std::size_t size = token.size();
  // Only the first token of a source line can be the END that completes the unit.
  if constexpr (END_BY_FIRST_TOKEN) {
    const bool end = (unit_.tokenCount == 1) & (size == 3) & ((first & THREE_BYTES) == END_WORD);
    unit_.unitEnded = unit_.unitEnded | end;
  }
  // A FORMAT keyword followed by its parenthesis (or by nothing) ends the scan of the
  // statement; one followed first by an equals sign is a variable named FORMAT.
  const std::uint64_t six = first & SIX_BYTES;
  if ((size == 6) & ((six == FORMAT_WORD) | (six == LOWER_FORMAT_WORD))) {
    const auto positions = delimiterPositions();
    if (positions[EQUALS_SIGN] >= positions[OPENING_PARENTHESIS]) unit_.skipStatement = true;
  }
}

template ScanOutcome TokenScanner::next<true>();
template ScanOutcome TokenScanner::next<false>();

}  // namespace fxref
