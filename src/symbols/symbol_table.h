// The names of the unit under way in ascending byte order, each with the head of its
// chain of reference blocks.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
  FindResult find(std::string_view name);
  // Records one occurrence of name under lineNumber: a new name is inserted in order
  // with a fresh block, a known one gets the number appended to its chain. What the
  // full table or pool cannot take is counted in notRecordedCount and not stored.
  void record(std::string_view name, int lineNumber);

  // Positions 1 to symbolCount.
  std::string_view name(int position) const { return names[position - 1]; }
  int head(int position) const { return heads[position - 1]; }

  // Indexes 0 to MAX_SYMBOLS - 1 hold positions 1 to MAX_SYMBOLS.
  std::array<std::string, MAX_SYMBOLS> names;
  std::array<int, MAX_SYMBOLS> heads{};
  int lastPosition = 1;

 private:
  UnitState& unit_;
  ReferencePool& pool_;
};

}  // namespace fxref
