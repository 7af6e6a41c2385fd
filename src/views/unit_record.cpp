#include "views/unit_record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

template <typename Word>
Word loaded(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The bytes of a word in the order they stand, the first as the highest.
std::uint64_t bigEndian(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    word = (word << 32) | (word >> 32);
    word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word >> 16) & 0x0000FFFF0000FFFF);
    word = ((word & 0x00FF00FF00FF00FF) << 8) | ((word >> 8) & 0x00FF00FF00FF00FF);
  }
  return word;
}
std::uint64_t bigEndian(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return bigEndian(std::uint64_t{word} << 32);
  }
  return word;
}
std::uint64_t bigEndian(std::uint16_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return bigEndian(std::uint64_t{word} << 48);
  }
  return word;
}

// The first eight bytes, big-endian, zeros after a shorter name. A name of two to
// seven bytes is read in two loads that overlap, its first and its last bytes.
std::uint64_t keyOf(std::string_view text) {
  const char* at = text.data();
  const std::size_t size = text.size();
  if (size >= 8) return bigEndian(loaded<std::uint64_t>(at));
  if (size >= 4) {
    return (bigEndian(loaded<std::uint32_t>(at)) << 32) |
           (bigEndian(loaded<std::uint32_t>(at + size - 4)) << (64 - 8 * size));
  }
  if (size >= 2) {
    return (bigEndian(loaded<std::uint16_t>(at)) << 48) |
           (bigEndian(loaded<std::uint16_t>(at + size - 2)) << (64 - 8 * size));
  }
  return size == 1 ? std::uint64_t{static_cast<unsigned char>(at[0])} << 56 : 0;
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

char* TextArena::room(std::size_t size) {
  if (!blocks_.empty() && used_ + size <= blocks_[block_].size) {
    char* at = blocks_[block_].bytes.get() + used_;
    used_ += size;
    return at;
  }
  // The next block, or a new one in its place when there is none or it is too small.
  if (!blocks_.empty()) ++block_;
  if (block_ == blocks_.size() || blocks_[block_].size < size) {
    const std::size_t blockSize = std::max(BLOCK_SIZE, size);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block_),
                   Block{std::make_unique<char[]>(blockSize), blockSize});
  }
  used_ = size;
  return blocks_[block_].bytes.get();
}

void UnitRecord::begin(int number) {
  number_ = number;
  firstLine_ = lastLine_ = statements_ = notRecorded_ = 0;
  printed_ = false;
  titleStatement_ = 0;
  titleReady_ = titleSettled_ = false;
  titleWords_.clear();
  title_.clear();
  for (std::size_t i = 0; i < used_; ++i) slots_[names_[i].slot].entry = EMPTY;
  used_ = 0;
  texts_.clear();
  recorded_.clear();
  order_.clear();
  statementDigits_.clear();
  lineDigits_.clear();
}

void UnitRecord::line(int fileLine, int statement, bool beginsStatement) {
  if (firstLine_ == 0) firstLine_ = fileLine;
  // The lines and statements of a unit come one after the other.
  if (fileLine != lastLine_) {
    lineDigits_.push_back(lineDigits_.empty() ? digitsOf(fileLine)
                                              : nextDigits(lineDigits_.back()));
  }
  lastLine_ = fileLine;
  statements_ = statement;
  while (statementDigits_.size() <= static_cast<std::size_t>(statement)) {
    statementDigits_.push_back(statementDigits_.empty() ? digitsOf(0)
                                                        : nextDigits(statementDigits_.back()));
  }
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
  if (slots_[slot].entry == EMPTY) {
    if (2 * (used_ + 1) > slots_.size()) {
      growSlots();
      slot = slotOf(text, key);
    }
    if (used_ == names_.size()) names_.emplace_back();
    Name& name = names_[used_];
    char* kept = texts_.room(text.size());
    name.text = std::string_view(put(kept, text) - text.size(), text.size());
    if (links_) {
      char* link = texts_.room(LINK_START + 16 + 1 + MAX_FORM_BYTES * text.size() + LINK_END +
                               TextBuffer::SLACK);
      char* out = writeWordId(put(link, "<a href=#"), used_);
      name.idSize = static_cast<std::size_t>(out - link) - LINK_START;
      *out++ = '>';
      out = put(writeHtml(out, text), "</a>");
      texts_.shorten(out);
      name.link = std::string_view(link, static_cast<std::size_t>(out - link));
    }
    name.count = 0;
    name.key = key;
    name.slot = slot;
    slots_[slot] = {key, static_cast<std::int32_t>(used_++),
                    static_cast<std::uint32_t>(text.size())};
  }
  const std::int32_t entry = slots_[slot].entry;
  ++names_[static_cast<std::size_t>(entry)].count;
  recorded_.push_back({entry, {statement, lastLine_}});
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
    const Slot& at = slots_[slot];
    if (at.entry == EMPTY) return slot;
    if (at.key == key && at.size == text.size() &&
        (text.size() <= 8 || names_[static_cast<std::size_t>(at.entry)].text == text)) {
      return slot;
    }
  }
}

void UnitRecord::growSlots() {
  slots_.assign(slots_.size() * 2, Slot{0, EMPTY, 0});
  for (std::size_t i = 0; i < used_; ++i) {
    Name& name = names_[i];
    name.slot = slotOf(name.text, name.key);
    slots_[name.slot] = {name.key, static_cast<std::int32_t>(i),
                         static_cast<std::uint32_t>(name.text.size())};
  }
}

void UnitRecord::end(bool printed) {
  printed_ = printed;
  titleReady_ = true;
  // Each name's references together, in the order they were recorded: a count, then
  // one pass that puts each where its name's begin.
  references_.resize(recorded_.size());
  std::size_t first = 0;
  for (std::size_t i = 0; i < used_; ++i) {
    names_[i].references = std::span<const Reference>(references_.data() + first, names_[i].count);
    first += names_[i].count;
    names_[i].count = 0;
  }
  for (const auto& [entry, reference] : recorded_) {
    Name& name = names_[static_cast<std::size_t>(entry)];
    references_[static_cast<std::size_t>(name.references.data() - references_.data()) +
                name.count++] = reference;
  }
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
