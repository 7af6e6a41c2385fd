#include "views/unit_record.h"

#include <algorithm>
#include <array>

#include "platform/source_file.h"
#include "views/text_forms.h"
#include "views/word_spans.h"

namespace fxref {
namespace {

// Enough words to hold a declaration such as DOUBLE PRECISION FUNCTION DLAMCH.
constexpr std::size_t TITLE_WORDS_KEPT = 8;
// Without a unit keyword among them, this many of the first words name the unit.
constexpr std::size_t PLAIN_TITLE_WORDS = 3;
// A unit keyword stands at most this far in (after a type and a length, say).
constexpr std::size_t KEYWORD_REACH = 4;

bool equalsIgnoringCase(std::string_view word, std::string_view upper) {
  return word.size() == upper.size() &&
         std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

std::string joined(const std::vector<std::string>& words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace

int FileLines::next(std::size_t length) {
  if (!continues_) ++line_;
  continues_ = length == static_cast<std::size_t>(SourceFile::MAX_LINE_LENGTH);
  return line_;
}

std::string unitTitle(const std::vector<std::string>& words) {
  constexpr std::array<std::string_view, 4> NAMING = {"PROGRAM", "SUBROUTINE", "FUNCTION", "ENTRY"};
  for (std::size_t i = 0; i < words.size() && i < KEYWORD_REACH; ++i) {
    const std::string_view word = words[i];
    const bool naming = std::any_of(NAMING.begin(), NAMING.end(), [&](std::string_view k) {
      return equalsIgnoringCase(word, k);
    });
    if (naming || equalsIgnoringCase(word, "BLOCKDATA")) return joined(words, i + 2);
    if (equalsIgnoringCase(word, "BLOCK") && i + 1 < words.size() &&
        equalsIgnoringCase(words[i + 1], "DATA")) {
      return joined(words, i + 3);
    }
  }
  return joined(words, PLAIN_TITLE_WORDS);
}

void UnitRecord::begin(int number) {
  number_ = number;
  firstLine_ = lastLine_ = statements_ = notRecorded_ = 0;
  printed_ = false;
  titleStatement_ = 0;
  titleReady_ = titleSettled_ = false;
  titleWords_.clear();
  title_.clear();
  for (std::size_t i = 0; i < used_; ++i) names_[i].references.clear();
  used_ = 0;
  index_.clear();
  order_.clear();
}

void UnitRecord::line(int fileLine, int statement, bool beginsStatement) {
  if (firstLine_ == 0) firstLine_ = fileLine;
  lastLine_ = fileLine;
  statements_ = statement;
  if (beginsStatement && titleStatement_ != 0 && statement > titleStatement_) titleReady_ = true;
}

int UnitRecord::word(std::string_view text, int statement, bool recorded) {
  if (statement > 0 && !titleReady_ && (titleStatement_ == 0 || titleStatement_ == statement) &&
      !isDottedOperator(text) && titleWords_.size() < TITLE_WORDS_KEPT) {
    titleStatement_ = statement;
    titleWords_.emplace_back(text);
  }
  if (!recorded) {
    ++notRecorded_;
    return -1;
  }
  auto found = index_.find(text);
  if (found == index_.end()) {
    if (used_ == names_.size()) names_.emplace_back();
    Name& name = names_[used_];
    name.text.assign(text);
    name.anchor.clear();
    appendAnchor(name.anchor, text);
    found = index_.emplace(name.text, static_cast<int>(used_++)).first;
  }
  const int lastLine = lastLine_;
  names_[static_cast<std::size_t>(found->second)].references.push_back({statement, lastLine});
  return found->second;
}

void UnitRecord::end(bool printed) {
  printed_ = printed;
  titleReady_ = true;
  order_.resize(used_);
  for (std::size_t i = 0; i < used_; ++i) order_[i] = i;
  // std::string compares its bytes as unsigned char: the byte order of the page.
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return names_[a].text < names_[b].text; });
}

const std::string& UnitRecord::title() {
  if (!titleSettled_) {
    titleSettled_ = true;
    title_ = unitTitle(titleWords_);
  }
  return title_;
}

}  // namespace fxref
