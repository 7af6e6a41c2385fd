#include "scan/operator_stripper.h"

#include <array>
#include <cstddef>
#include <string>

#include "core/run_record.h"
#include "scan/words.h"

namespace fxref {

namespace {

// The tokens handed back, each word of OPERATOR_WORDS between its two periods, kept
// here so that delivering one allocates nothing.
constexpr std::array<std::string_view, OPERATOR_WORD_COUNT> OPERATOR_TOKENS = {
    ".OR.", ".NOT.", ".AND.", ".EQ.", ".GE.", ".LE.", ".GT.", ".LT.", ".NE.", ".TRUE.", ".FALSE."};

constexpr bool tokensMatchWords() {
  for (int i = 0; i < OPERATOR_WORD_COUNT; ++i) {
    const std::string_view token = OPERATOR_TOKENS[i];
    if (token.size() != OPERATOR_WORDS[i].size() + 2 || token.front() != '.' ||
        token.back() != '.' || token.substr(1, token.size() - 2) != OPERATOR_WORDS[i]) {
      return false;
    }
  }
  return true;
}
static_assert(tokensMatchWords(), "each operator token is its word between two periods");

// Index of the entry of OPERATOR_WORDS equal to word, or -1.
int operatorIndex(std::string_view word) {
  for (int i = 0; i < OPERATOR_WORD_COUNT; ++i) {
    if (OPERATOR_WORDS[i] == word) return i;
  }
  return -1;
}

}  // namespace

template <bool TRACED>
std::string_view OperatorStripper::strip() {
  if (lineDone_) return {};
  const std::string_view text = statement_.text();
  std::size_t first = text.find('.');
  if (first != std::string_view::npos) {
    // Each period closes the pair it ends and opens the next one, so the pairs are
    // tried from left to right and the leftmost operator is taken.
    for (std::size_t second = text.find('.', first + 1); second != std::string_view::npos;
         first = second, second = text.find('.', first + 1)) {
      const int index = operatorIndex(text.substr(first + 1, second - first - 1));
      if (index < 0) continue;
      // The blank keeps the words on either side apart. The text is no longer a tail
      // of what prepare left (the blank stands where a period stood), so the next
      // prepare joins the blanks around it.
      statement_.replaceWithBlank<TRACED>(first, second - first + 1);
      return OPERATOR_TOKENS[index];
    }
  }
  lineDone_ = true;
  return {};
}

template std::string_view OperatorStripper::strip<false>();
template std::string_view OperatorStripper::strip<true>();

}  // namespace fxref
