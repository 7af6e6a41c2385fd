#include "scan/token_scanner.h"

#include <cstddef>
#include <string_view>

#include "driver/sites.h"

namespace fxref {

namespace {

// DELIMITER_INDEX[byte] is the index of the byte in DELIMITERS, or -1: one pass over
// the text finds the first occurrence of every delimiter at once.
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
    token.assign(dottedOperator);
    accept();
    return ScanOutcome::Identifier;
  }
  for (;;) {
    searchDelimiters();
    if (nearest > MAX_DELIMITER_POSITION) {
      unit_.needLine = true;
      return unit_.unitEnded ? ScanOutcome::UnitComplete : ScanOutcome::LineExhausted;
    }
    for (int& position : delimiterPositions) position -= nearest;
    // A delimiter at the front cuts an empty token: it is dropped unseen and uncounted.
    if (cutToken()) break;
  }
  steps_.perform(SITE_TOKEN_ECHO, [this] {
    console_.echo(ECHO_INDENT);
    console_.echo(token);
  });
  accept();
  return ScanOutcome::Identifier;
}

void TokenScanner::searchDelimiters() {
  nearest = NO_DELIMITER_YET;
  delimiterPositions.fill(0);
  for (int i = 0; i < DELIMITER_COUNT; ++i) delimiterPositions[i] = DELIMITER_ABSENT;
  const std::string& text = statement_.text;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const int delimiter = DELIMITER_INDEX[static_cast<unsigned char>(text[at])];
    if (delimiter < 0 || delimiterPositions[delimiter] != DELIMITER_ABSENT) continue;
    const int position = static_cast<int>(at) + 1;
    delimiterPositions[delimiter] = position;
    if (position < nearest) nearest = position;
  }
}

bool TokenScanner::cutToken() {
  std::string& text = statement_.text;
  const std::size_t length = static_cast<std::size_t>(nearest) - 1;
  if (length > 0) token.assign(text, 0, length);
  // The delimiter itself goes with the token.
  text.erase(0, length + 1);
  return length > 0;
}

void TokenScanner::accept() {
  ++unit_.tokenCount;
  // Only the first token of a source line can be the END that completes the unit.
  if (unit_.tokenCount == 1 && token == "END") unit_.unitEnded = true;
  // A FORMAT keyword followed by its parenthesis (or by nothing) ends the scan of the
  // statement; one followed first by an equals sign is a variable named FORMAT.
  if ((token == "FORMAT" || token == "format") &&
      delimiterPositions[EQUALS_SIGN] >= delimiterPositions[OPENING_PARENTHESIS]) {
    unit_.skipStatement = true;
  }
}

}  // namespace fxref
