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

#include "core/run_listener.h"
#include "core/run_record.h"
#include "symbols/reference_pool.h"

namespace fxref {

namespace test_support {
struct TableLoader;
}

struct FindResult {
  bool found;
  int position;  // where the name stands, or where it must be inserted (1-based)

  friend bool operator==(const FindResult&, const FindResult&) = default;
};

class SymbolTable {
 public:
  SymbolTable(UnitState& unit, ReferencePool& pool);

  // Found: the position of the name. Not found: one more than the number of names that
  // sort before it. Sets lastPosition to the result's position; cannot fail.
  FindResult find(std::string_view name);
  // Records one occurrence of name under lineNumber: a new name is inserted in order
  // with a fresh block, a known one gets the number appended to its chain. What the
  // full table or pool cannot take is counted in notRecordedCount and not stored: a new
  // name when MAX_SYMBOLS names are held or every block is in use, and an occurrence
  // whose chain is full while every block is in use.
  void record(std::string_view name, int lineNumber);

  // Positions 1 to symbolCount.
  std::string_view name(int position) const { return texts_[textAt(position)]; }
  int head(int position) const { return chains_[textAt(position)].head; }
  // The name's entry: names are numbered from 0 in the order the unit met them, and
  // keep their number while later names are put in before them.
  int entry(int position) const { return textAt(position); }
  // After a record that the table took: the entry of the name recorded.
  int lastEntry() const { return textAt(lastPosition); }

  // The position of the last find's result. The lookup as defined is a stepping search
  // that starts from it; find gives that search's answer by a binary search of the
  // keys, which needs no start, and the tests check every find against the stepping
  // search from the lastPosition it met.
  int lastPosition = 1;

 private:
  // The tests that start from a given table fill it with place.
  friend struct test_support::TableLoader;

  // Puts a name at a position as record would have left it, with no chain (the caller
  // keeps the order and sets symbolCount).
  void place(int position, std::string_view name);

  struct Chain {
    int head;
    ReferencePool::ChainEnd end;
  };

  FindResult search(std::string_view name, std::uint64_t key) const;
  void insert(std::string_view name, std::uint64_t key, int position, int lineNumber);
  int textAt(int position) const { return textAt_[position - 1]; }

  UnitState& unit_;
  ReferencePool& pool_;
  // By position: the key of the name (its first eight bytes, so that most comparisons
  // are one integer comparison; a search that compares the names themselves makes the
  // whole run take 65% longer) and the number of its text. An insertion moves only
  // these two small entries of every later name (moving the texts and chains
  // themselves, the run takes more than twice as long).
  std::array<std::uint64_t, MAX_SYMBOLS> keys_{};
  std::array<std::int16_t, MAX_SYMBOLS> textAt_{};
  // By text number, in the order the unit met the names: the text, in a string whose
  // storage is taken at the start for a name as long as a statement field and reused
  // from unit to unit (so that recording allocates nothing), and the chain.
  std::array<std::string, MAX_SYMBOLS> texts_;
  std::array<Chain, MAX_SYMBOLS> chains_{};
};

// The table as the listeners of the run read it at a unit's end.
class ListenedTable final : public UnitTable {
 public:
  ListenedTable(const UnitState& unit, const SymbolTable& table) : unit_(unit), table_(table) {}
  int size() const override { return unit_.symbolCount; }
  std::string_view name(int position) const override { return table_.name(position); }
  int entry(int position) const override { return table_.entry(position); }

 private:
  const UnitState& unit_;
  const SymbolTable& table_;
};

}  // namespace fxref
