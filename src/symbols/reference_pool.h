// The reference pool: fixed blocks of five line numbers, chained per name, handed
// out in ascending order during a unit and all released at once when the next unit
// sets blockCount to 0.
#pragma once

#include <array>

#include "driver/run_record.h"

namespace fxref {

class ReferencePool {
 public:
  explicit ReferencePool(UnitState& unit) : unit_(unit) {}

  // Hands out block blockCount + 1, cleared, holding lineNumber in slot 1 and no
  // successor, and returns its number. Precondition: blockCount < MAX_BLOCKS (the
  // caller tests it; an assertion guards it).
  int allocateBlock(int lineNumber);

  // Indexed by block number 1 to MAX_BLOCKS (index 0 is unused) and slot 0 to 4
  // (slots 1 to 5). 0 marks an empty slot, and a nextBlock of 0 the end of a chain.
  std::array<std::array<int, SLOTS_PER_BLOCK>, MAX_BLOCKS + 1> slots{};
  std::array<int, MAX_BLOCKS + 1> nextBlock{};

 private:
  UnitState& unit_;
};

}  // namespace fxref
