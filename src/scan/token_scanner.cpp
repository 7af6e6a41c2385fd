#include "scan/token_scanner.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "driver/sites.h"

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

// Whole-word scans: eight bytes at a time, byte k of the text in bits 8k to 8k + 7, each
// test leaving the high bit of every byte that passes it (exactly: no borrow or carry
// crosses from one byte into the next).
constexpr std::uint64_t ONES = 0x0101010101010101;
constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t HIGHS = 0x8080808080808080;

std::uint64_t loadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr std::uint64_t equalBytes(std::uint64_t word, unsigned char byte) {
  const std::uint64_t zeroed = word ^ (ONES * byte);
  return ~(((zeroed & LOWS) + LOWS) | zeroed | LOWS);
}

// The delimiters: the run from '&' to '-', the blank, the slash and the equals sign.
constexpr std::uint64_t delimiterBytes(std::uint64_t word) {
  const std::uint64_t low = word & LOWS;
  const std::uint64_t atLeastAmpersand = low + ONES * (0x80 - '&');
  const std::uint64_t pastMinus = low + ONES * (0x80 - '-' - 1);
  const std::uint64_t run = atLeastAmpersand & ~pastMinus & ~word & HIGHS;
  return run | equalBytes(word, ' ') | equalBytes(word, '/') | equalBytes(word, '=');
}

constexpr bool wordTestMatchesDelimiters() {
  for (int byte = 0; byte < 256; ++byte) {
    const bool tested = (delimiterBytes(static_cast<std::uint64_t>(byte)) & 0x80) != 0;
    if (tested != (DELIMITER_INDEX[byte] >= 0)) return false;
  }
  return true;
}
static_assert(wordTestMatchesDelimiters(), "the word test finds exactly the delimiters");

// The offset of the first byte of text that passes (wanted true) or fails (false) the
// delimiter test, or text.size(). Reads whole words, past the end of text into the
// zeros that follow it, which are no delimiters.
template <bool WANTED>
std::size_t firstDelimiterTest(std::string_view text) {
  static_assert(StatementText::READABLE_PAST_END >= sizeof(std::uint64_t));
  for (std::size_t i = 0; i < text.size(); i += sizeof(std::uint64_t)) {
    const std::uint64_t delimiters = delimiterBytes(loadWord(text.data() + i));
    const std::uint64_t passed = WANTED ? delimiters : ~delimiters & HIGHS;
    if (passed != 0) {
      return std::min(i + static_cast<std::size_t>(std::countr_zero(passed)) / 8, text.size());
    }
  }
  return text.size();
}

}  // namespace

ScanOutcome TokenScanner::next() {
  const std::string_view dottedOperator = stripper_.strip();
  if (!dottedOperator.empty()) {
    token = dottedOperator;
    accept();
    return ScanOutcome::Identifier;
  }
  if (!cutAtNearestDelimiter()) {
    unit_.needLine = true;
    return unit_.unitEnded ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
  }
  steps_.perform(SITE_TOKEN_ECHO, [this] {
    console_.echo(ECHO_INDENT);
    console_.echo(token);
  });
  accept();
  return ScanOutcome::Identifier;
}

bool TokenScanner::cutAtNearestDelimiter() {
  std::string_view text = statement_.text();
  // A delimiter at the front cuts an empty token, which is dropped unseen and
  // uncounted: the delimiters there go at once, as that many empty cuts would take
  // them, the last of them being the delimiter cut at.
  const std::size_t leading = firstDelimiterTest<false>(text);
  if (leading > 0) {
    cutDelimiter_ = text[leading - 1];
    statement_.dropFront(leading);
    text.remove_prefix(leading);
  }
  const std::size_t at = firstDelimiterTest<true>(text);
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

void TokenScanner::accept() {
  ++unit_.tokenCount;
  // Only the first token of a source line can be the END that completes the unit.
  const std::string_view word = token;
  if (unit_.tokenCount == 1 && word == "END") unit_.unitEnded = true;
  // A FORMAT keyword followed by its parenthesis (or by nothing) ends the scan of the
  // statement; one followed first by an equals sign is a variable named FORMAT.
  if (word.size() == 6 && (word == "FORMAT" || word == "format")) {
    const auto positions = delimiterPositions();
    if (positions[EQUALS_SIGN] >= positions[OPENING_PARENTHESIS]) unit_.skipStatement = true;
  }
}

}  // namespace fxref
