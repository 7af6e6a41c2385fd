/*
 * Collects the distinct words of a unit, labels kept apart from other names, and chains each
 * word's references in the order recorded. record adds references and describe adds what is known
 * of a name; both reach a word by its index in words_, which stays the same until clear. Words
 * longer than one character are found through an open-addressed slot table, single characters
 * through a direct array. sort only orders indices, so it has to run again after words are added.
 */
#include "symbols/fortran77_table.h"

#include <algorithm>
#include <cstring>

namespace fxref {
namespace {

// Eight bytes at a time: most words are short, and a word of up to eight characters
// is one multiplication.
std::uint32_t hashOf(std::string_view text, bool label) {
  // The length goes into the seed because the last chunk is padded with zeros, which alone would
  // not tell a text from the same text ending in zero bytes.
  std::uint64_t hash = (label ? 0x9e3779b97f4a7c15ULL : 0xcbf29ce484222325ULL) ^ text.size();
  const char* data = text.data();
  std::size_t left = text.size();
  for (;;) {
    std::uint64_t chunk = 0;
    const std::size_t size = left < 8 ? left : 8;
    std::memcpy(&chunk, data, size);
    hash = (hash ^ chunk) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 32;
    // Eight characters end here after one round; nine take a second round with a chunk of one
    // byte.
    if (left <= 8) break;
    data += 8;
    left -= 8;
  }
  return static_cast<std::uint32_t>(hash);
}

}  // namespace

Fortran77Table::Fortran77Table() {
  // Minus one means no word, since 0 is a valid index. The two rows, one for each value of the
  // label flag, are filled as one run.
  std::fill(&single_[0][0], &single_[0][0] + 2 * 256, -1);
}

void Fortran77Table::clear() {
  // Only the slots in use are emptied: a unit of a few names costs a few stores.
  for (std::size_t i = 0; i < wordCount_; ++i) {
    const Word& word = words_[i];
    if (word.textSize == 1) {
      // This reads texts_, so the loop has to run before texts_ is cleared. The cast keeps bytes
      // above 127 from becoming negative indices.
      single_[word.label][static_cast<unsigned char>(texts_[word.textStart])] = -1;
    } else {
      slots_[word.slot].entry = -1;
    }
  }
  // words_ keeps its size, so add can reuse the elements and their storage.
  wordCount_ = 0;
  forgetSymbols();
  texts_.clear();
  references_.clear();
  order_.clear();
}

int Fortran77Table::find(std::string_view text, bool label, std::uint32_t hash,
                         std::size_t& slot) const {
  // Masking needs a power of two as slot count, which the doubling in grow preserves.
  const std::size_t mask = slots_.size() - 1;
  for (slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    // An empty slot ends the search and is left in slot as the place to insert. Without a free
    // slot, a search for an absent word would never end.
    if (at.entry < 0) return -1;
    // Longer words are stored with key 0, so any other key belongs to a short word.
    if (at.hash != hash || at.key != 0) continue;
    const Word& word = words_[static_cast<std::size_t>(at.entry)];
    if (word.label == label && this->text(word) == text) return at.entry;
  }
}

int Fortran77Table::findShort(std::uint64_t key, std::uint32_t hash, std::size_t& slot) const {
  const std::size_t mask = slots_.size() - 1;
  for (slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.entry < 0) return -1;
    if (at.key == key) return at.entry;
  }
}

void Fortran77Table::grow() {
  std::fill(slots_.begin(), slots_.end(), Slot{-1, 0, 0});
  slots_.resize(slots_.size() * 2, Slot{-1, 0, 0});
  const std::size_t mask = slots_.size() - 1;
  // Every word is placed anew because its position depends on the mask. The words are distinct, so
  // no comparison is needed, and the stored hash saves computing it again.
  for (std::size_t i = 0; i < wordCount_; ++i) {
    Word& word = words_[i];
    if (word.textSize == 1) continue;
    std::size_t slot = word.hash & mask;
    while (slots_[slot].entry >= 0) slot = (slot + 1) & mask;
    const std::uint64_t key = word.textSize <= SHORT_WORD ? shortKey(text(word), word.label) : 0;
    slots_[slot] = {static_cast<std::int32_t>(i), word.hash, key};
    word.slot = static_cast<std::uint32_t>(slot);
  }
}

int Fortran77Table::entryOfLonger(std::string_view text, bool label) {
  std::size_t slot;
  if (text.size() <= SHORT_WORD) {
    // A short word is its key: no text to compare.
    const std::uint64_t key = shortKey(text, label);
    const std::uint32_t hash = static_cast<std::uint32_t>((key * 0x9e3779b97f4a7c15ULL) >> 32);
    const int found = findShort(key, hash, slot);
    if (found >= 0) return found;
    // With 64 slots, the 32nd word still fits (2 * 32 = 64) and the 33rd doubles the table. The
    // second search is needed because growing makes the slot found before meaningless.
    if (2 * (wordCount_ + 1) > slots_.size()) {
      grow();
      findShort(key, hash, slot);
    }
    const int entry = add(text, label, hash, slot);
    slots_[slot] = {entry, hash, key};
    return entry;
  }
  const std::uint32_t hash = hashOf(text, label);
  const int found = find(text, label, hash, slot);
  if (found >= 0) return found;
  // At most half of the slots in use, so that a search ends soon.
  if (2 * (wordCount_ + 1) > slots_.size()) {
    grow();
    find(text, label, hash, slot);
  }
  const int entry = add(text, label, hash, slot);
  slots_[slot] = {entry, hash, 0};
  return entry;
}

int Fortran77Table::add(std::string_view text, bool label, std::uint32_t hash, std::size_t slot) {
  if (wordCount_ == words_.size()) words_.emplace_back();
  // The element may hold a word from before the last clear, so every field is set again.
  Word& added = words_[wordCount_];
  added.textStart = static_cast<std::uint32_t>(texts_.size());
  added.textSize = static_cast<std::uint32_t>(text.size());
  texts_.append(text);
  added.label = label;
  added.first = added.last = -1;
  added.count = 0;
  added.named = false;
  added.nameClass = analyser::NameClass::Variable;
  added.implicitType = false;
  added.type.clear();
  added.attributes.clear();
  added.slot = static_cast<std::uint32_t>(slot);
  added.hash = hash;
  return static_cast<int>(wordCount_++);
}

void Fortran77Table::forgetSymbols() {
  // symbolsMet_ is one more than the highest symbol seen, so entries beyond it are still -1.
  std::fill_n(symbolEntries_.begin(), symbolsMet_, -1);
  symbolsMet_ = 0;
}

int Fortran77Table::record(std::string_view word, bool label, int number,
                           const analyser::Reference& reference) {
  int entry;
  if (reference.symbol >= 0 && !label) {
    const std::size_t symbol = static_cast<std::size_t>(reference.symbol);
    if (symbol >= symbolEntries_.size()) {
      symbolEntries_.resize(std::max(2 * symbolEntries_.size(), symbol + 64), -1);
    }
    symbolsMet_ = std::max(symbolsMet_, symbol + 1);
    std::int32_t& known = symbolEntries_[symbol];
    // Once a symbol has its entry, word is no longer looked at: a symbol number must mean the same
    // word until forgetSymbols.
    if (known < 0) known = entryOf(word, label);
    entry = known;
  } else {
    entry = entryOf(word, label);
  }
  Word& held = words_[static_cast<std::size_t>(entry)];
  const int index = static_cast<int>(references_.size());
  references_.push_back({number, reference.file, reference.fileLine, reference.column,
                         reference.length, reference.role, -1});
  // References link by index, which survives growth of the vector. A word with references 0 and 3
  // has first 0, next 3 in reference 0, and last 3.
  if (held.last >= 0) {
    references_[static_cast<std::size_t>(held.last)].next = index;
  } else {
    held.first = index;
  }
  held.last = index;
  ++held.count;
  return entry;
}

void Fortran77Table::describe(std::span<const analyser::UnitName> names) {
  for (const analyser::UnitName& name : names) {
    const bool label = name.nameClass == analyser::NameClass::Label;
    // A name without any recorded reference gets a word here too, with count 0 and first -1.
    const int entry = entryOf(name.name, label);
    Word& word = words_[static_cast<std::size_t>(entry)];
    // A name that is two things (a COMMON block and a variable of the same name)
    // keeps one row, described as the first of them.
    if (word.named) continue;
    word.named = true;
    word.nameClass = name.nameClass;
    word.type.assign(name.type);
    word.implicitType = name.implicitType;
    word.attributes.assign(name.attributes.begin(), name.attributes.end());
  }
}

void Fortran77Table::sort() {
  order_.resize(wordCount_);
  for (std::size_t i = 0; i < wordCount_; ++i) order_[i] = static_cast<int>(i);
  std::sort(order_.begin(), order_.end(), [this](int a, int b) {
    const Word& x = words_[static_cast<std::size_t>(a)];
    const Word& y = words_[static_cast<std::size_t>(b)];
    // Names come before labels. Among labels, 9 precedes 10 by length, where comparing text would
    // reverse them.
    if (x.label != y.label) return y.label;
    // Labels are digits without leading zeros: the shorter is the smaller number.
    if (x.label && x.textSize != y.textSize) return x.textSize < y.textSize;
    return text(x) < text(y);
  });
}

}  // namespace fxref
