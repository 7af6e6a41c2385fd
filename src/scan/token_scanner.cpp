#include "scan/token_scanner.h"

#include <cstddef>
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

}  // namespace

ScanOutcome TokenScanner::next() {
  const std::string_view dottedOperator = stripper_.strip();
  if (!dottedOperator.empty()) {
    token = dottedOperator;
    accept();
    return ScanOutcome::Identifier;
  }
  // A delimiter at the front cuts an empty token: it is dropped unseen and uncounted.
  do {
    if (!cutAtNearestDelimiter()) {
      unit_.needLine = true;
      return unit_.unitEnded ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
    }
  } while (nearest < 2);
  steps_.perform(SITE_TOKEN_ECHO, [this] {
    console_.echo(ECHO_INDENT);
    console_.echo(token);
  });
  accept();
  return ScanOutcome::Identifier;
}

bool TokenScanner::cutAtNearestDelimiter() {
  const std::string_view text = statement_.text();
  std::size_t at = 0;
  while (at < text.size() && DELIMITER_INDEX[static_cast<unsigned char>(text[at])] < 0) ++at;
  if (at == text.size() || static_cast<int>(at) + 1 > MAX_DELIMITER_POSITION) {
    nearest = at == text.size() ? NO_DELIMITER_YET : static_cast<int>(at) + 1;
    shifted_ = false;
    return false;
  }
  nearest = static_cast<int>(at) + 1;
  shifted_ = true;
  cutDelimiter_ = text[at];
  if (at > 0) token = text.substr(0, at);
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
