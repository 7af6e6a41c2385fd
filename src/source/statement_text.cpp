#include "source/statement_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace fxref {

namespace {

constexpr std::string_view BLANK_LABEL_FIELD = "      ";
static_assert(BLANK_LABEL_FIELD.size() == StatementText::LABEL_FIELD_WIDTH);

}  // namespace

void StatementText::prepare() {
  if (unit_.needLine) {
    cutToStatementColumns();
  } else if (isTailOfPrepared()) {
    // Cutting the front off a prepared text leaves no quote pair and no two adjacent
    // blanks, so there is nothing to do.
    return;
  }
  // Double-quoted strings go first, so that one takes the apostrophes inside it along
  // and the apostrophes are paired on what is left.
  removeStrings('"');
  removeStrings('\'');
  joinBlanks();
  if (text.size() <= prepared_.size()) {
    std::memcpy(prepared_.data(), text.data(), text.size());
    preparedSize_ = text.size();
  } else {
    preparedSize_ = NOT_PREPARED;
  }
}

bool StatementText::isTailOfPrepared() const {
  if (preparedSize_ == NOT_PREPARED || text.size() > preparedSize_) return false;
  return std::memcmp(text.data(), prepared_.data() + (preparedSize_ - text.size()), text.size()) ==
         0;
}

void StatementText::cutToStatementColumns() {
  if (text.size() > STATEMENT_COLUMNS) text.resize(STATEMENT_COLUMNS);
  // The appended blank ends the last word, so the scanner always finds a delimiter
  // after it.
  text.push_back(' ');
  // Column 6 is already blank here, so this asks whether columns 1 to 5 hold a label.
  if (std::string_view(text).starts_with(BLANK_LABEL_FIELD)) text.erase(0, LABEL_FIELD_WIDTH);
}

void StatementText::removeStrings(char quote) {
  std::size_t opening = text.find(quote);
  if (opening == std::string::npos) return;
  std::size_t kept = opening;
  while (opening != std::string::npos) {
    const std::size_t closing = text.find(quote, opening + 1);
    if (closing == std::string::npos) break;
    // Keep what stands between this string and the next opening quote.
    std::size_t following = text.find(quote, closing + 1);
    const std::size_t end = following == std::string::npos ? text.size() : following;
    kept = std::copy(text.begin() + closing + 1, text.begin() + end, text.begin() + kept) -
           text.begin();
    opening = following;
  }
  // An odd last quote and whatever follows it stay.
  if (opening != std::string::npos) {
    kept = std::copy(text.begin() + opening, text.end(), text.begin() + kept) - text.begin();
  }
  text.resize(kept);
}

void StatementText::joinBlanks() {
  // Deleting the second of every two adjacent blanks leaves each run as one blank; a
  // run at the end becomes the single final blank.
  const std::size_t pair = text.find("  ");
  if (pair == std::string::npos) return;
  std::size_t kept = pair + 1;
  for (std::size_t i = pair + 2; i < text.size(); ++i) {
    if (text[i] == ' ' && text[kept - 1] == ' ') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
}

}  // namespace fxref
