#include "views/unit_record.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

// The first eight bytes, big-endian, zeros after a shorter name.
std::uint64_t keyOf(std::string_view text) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
  }
  return key;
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
  for (std::size_t i = 0; i < used_; ++i) {
    names_[i].references.clear();
    slots_[names_[i].slot] = EMPTY;
  }
  used_ = 0;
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
  const std::uint64_t key = keyOf(text);
  std::size_t slot = slotOf(text, key);
  if (slots_[slot] == EMPTY) {
    if (2 * (used_ + 1) > slots_.size()) {
      growSlots();
      slot = slotOf(text, key);
    }
    if (used_ == names_.size()) names_.emplace_back();
    Name& name = names_[used_];
    name.text.assign(text);
    name.anchor.clear();
    appendAnchor(name.anchor, text);
    name.key = key;
    name.slot = slot;
    slots_[slot] = static_cast<int>(used_++);
  }
  const int entry = slots_[slot];
  names_[static_cast<std::size_t>(entry)].references.push_back({statement, lastLine_});
  return entry;
}

std::size_t UnitRecord::slotOf(std::string_view text, std::uint64_t key) const {
  // Most names are eight bytes or fewer: their key and size are the whole name.
  std::uint64_t hash = (key ^ text.size()) * 0x9E3779B97F4A7C15;
  for (std::size_t i = 8; i < text.size(); ++i) {
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = (hash >> 40) & mask;; slot = (slot + 1) & mask) {
    const int entry = slots_[slot];
    if (entry == EMPTY) return slot;
    const Name& name = names_[static_cast<std::size_t>(entry)];
    if (name.key == key && name.text.size() == text.size() &&
        (text.size() <= 8 || name.text == text)) {
      return slot;
    }
  }
}

void UnitRecord::growSlots() {
  slots_.assign(slots_.size() * 2, EMPTY);
  for (std::size_t i = 0; i < used_; ++i) {
    names_[i].slot = slotOf(names_[i].text, names_[i].key);
    slots_[names_[i].slot] = static_cast<int>(i);
  }
}

void UnitRecord::end(bool printed) {
  printed_ = printed;
  titleReady_ = true;
  // By key, and by the whole name where two keys are equal: the bytes compared as
  // unsigned char, a proper prefix first, as the page orders them.
  sorting_.resize(used_);
  for (std::size_t i = 0; i < used_; ++i) sorting_[i] = {names_[i].key, i};
  std::sort(sorting_.begin(), sorting_.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return names_[a.second].text < names_[b.second].text;
  });
  order_.resize(used_);
  for (std::size_t i = 0; i < used_; ++i) order_[i] = sorting_[i].second;
}

const std::string& UnitRecord::title() {
  if (!titleSettled_) {
    titleSettled_ = true;
    title_ = unitTitle(titleWords_);
  }
  return title_;
}

}  // namespace fxref
