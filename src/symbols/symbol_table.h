// The names of the unit under way in ascending byte order, each with the head of its
// chain of reference blocks.
//
// Name order: character codes taken as unsigned bytes, compared position by position;
// when one name is a proper prefix of the other, the shorter sorts first. The same
// order decides equality, so NPTS and npts are two names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/run_record.h"
#include "symbols/reference_pool.h"

namespace fxref {

struct FindResult {
  bool found;
  int position;  // where the name stands, or where it must be inserted (1-based)
};

class SymbolTable {
 public:
  SymbolTable(UnitState& unit, ReferencePool& pool) : unit_(unit), pool_(pool) {}

  // The stepping search from lastPosition; sets lastPosition to the result's position.
  // Found: the position of the name. Not found: one more than the number of names that
  // sort before it. Probes no position outside 1 to symbolCount; cannot fail.
  //
  // Each probe compares the name at the probed position with the sought one. The names
  // are in order, so that comparison is the probed position against the place of the
  // sought name, which a binary search of the keys finds first: the probes are exactly
  // those of comparing the names, each an integer comparison.
  FindResult find(std::string_view name);
  // Records one occurrence of name under lineNumber: a new name is inserted in order
  // with a fresh block, a known one gets the number appended to its chain. What the
  // full table or pool cannot take is counted in notRecordedCount and not stored: a new
  // name when MAX_SYMBOLS names are held or every block is in use, and an occurrence
  // whose chain is full while every block is in use.
  void record(std::string_view name, int lineNumber);

  // Positions 1 to symbolCount.
  std::string_view name(int position) const { return textOf(textAt(position)); }
  int head(int position) const { return chains_[textAt(position)].head; }

  // Puts a name at a position as record would have left it, with no chain; for tests
  // that start from a given table (the caller keeps the order and sets symbolCount).
  void place(int position, std::string_view name);

  // The position of the last find's result, where the next search starts. Carried from
  // unit to unit: the first two lookups of a unit do not read it.
  int lastPosition = 1;
  // When set, every probe of the stepping search appends (position, step used) to it.
  std::vector<std::pair<int, int>>* probeTrace = nullptr;

 private:
  // The names by text (in the order the unit met them): the text itself, its size, the
  // first block of its chain and where the chain's next number goes. A text never
  // moves; an insertion moves only the two small arrays by position below.
  struct Chain {
    int size;
    int head;
    ReferencePool::ChainEnd end;
  };

  FindResult search(std::string_view name, std::uint64_t key) const;
  // Where the name stands, or where it belongs, by a plain binary search.
  FindResult locate(std::string_view name, std::uint64_t key) const;
  template <bool TRACED>
  FindResult stepSearch(FindResult sought, int count) const;
  template <bool TRACED>
  FindResult conclude(FindResult sought, int count, int position, int step, bool overshoot) const;
  void traceWalk(int first, int last, int step) const;
  int compareAt(int position, std::string_view name, std::uint64_t key) const;
  void insert(std::string_view name, std::uint64_t key, int position, int lineNumber);
  void store(int text, std::string_view name, std::uint64_t key);
  std::string_view textOf(int text) const {
    const auto size = static_cast<std::size_t>(chains_[text].size);
    return size <= 8 ? std::string_view(shortTexts_[text].data(), size) : texts_[text];
  }
  void append(int position, int lineNumber);
  std::uint64_t keyAt(int position) const { return keys_[firstIndex_ + position - 1]; }
  int textAt(int position) const { return textAt_[firstIndex_ + position - 1]; }

  UnitState& unit_;
  ReferencePool& pool_;
  // By position: the key of the name (its first eight bytes, so that most comparisons
  // are one integer comparison, and with the size every comparison of names of up to
  // eight bytes) and its text. Position 1 is at firstIndex_, and there is room for a
  // whole table on either side of it: a new name moves the shorter side of the table
  // one place outward, on average a quarter of the names rather than half.
  std::array<std::uint64_t, 2 * MAX_SYMBOLS> keys_{};
  std::array<std::int16_t, 2 * MAX_SYMBOLS> textAt_{};
  int firstIndex_ = MAX_SYMBOLS;
  std::array<Chain, MAX_SYMBOLS> chains_{};
  // The name texts, in the order the unit met them: those of up to eight bytes written
  // out from their keys, the longer ones in strings whose storage is reused from unit
  // to unit, so nothing is allocated once they have grown.
  std::array<std::array<char, 8>, MAX_SYMBOLS> shortTexts_{};
  std::array<std::string, MAX_SYMBOLS> texts_;
};

}  // namespace fxref
