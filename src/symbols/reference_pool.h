// The reference pool: fixed blocks of five line numbers, chained per name, handed
// out in ascending order during a unit and all released at once when the next unit
// sets blockCount to 0.
//
// A chain is the blocks from its head on, each followed by its nextBlock. It holds the
// line numbers of a name in the order they were recorded: the slots of its first block,
// then those of the next one, and so on; the first empty slot (0) or a nextBlock of 0
// ends it. Only the last block of a chain can have empty slots. The table writes chains
// through startChain and append, and whatever reads them (the report, the views) does
// so through ReferenceChain.
#pragma once

#include <array>
#include <cstddef>

#include "core/run_record.h"

namespace fxref {

class ReferencePool;

// The line numbers of one chain, in the order they were recorded:
//   for (const int lineNumber : pool.chain(head)) ...
// A chain whose first slot is empty (its name was recorded only under line number 0)
// holds no number at all.
class ReferenceChain {
 public:
  struct End {};

  class Iterator {
   public:
    using value_type = int;
    using difference_type = std::ptrdiff_t;

    int operator*() const { return *slot_; }
    Iterator& operator++();
    void operator++(int) { ++*this; }
    // The chain ends at its first empty slot or after its last block.
    bool operator==(End) const { return block_ == 0 || *slot_ == 0; }

   private:
    friend class ReferenceChain;
    Iterator(const ReferencePool& pool, int block);

    const ReferencePool* pool_;
    int block_;        // the block of the current number; 0 past the end of the chain
    const int* slot_;  // the slot of the current number
  };

  ReferenceChain(const ReferencePool& pool, int head) : pool_(&pool), head_(head) {}

  Iterator begin() const { return Iterator(*pool_, head_); }
  End end() const { return {}; }

 private:
  const ReferencePool* pool_;
  int head_;
};

class ReferencePool {
 public:
  // Where the next number of a chain goes: its last block and how many of that block's
  // slots are filled.
  struct ChainEnd {
    int block;
    int filled;
  };

  explicit ReferencePool(UnitState& unit) : unit_(unit) {}

  // Hands out block blockCount + 1, cleared, holding lineNumber in slot 1 and no
  // successor, and returns its number. Precondition: blockCount < MAX_BLOCKS (the
  // caller tests it; an assertion guards it).
  int allocateBlock(int lineNumber);

  // A new chain of one block holding lineNumber (allocateBlock): its end, whose block
  // is also its head. Same precondition as allocateBlock.
  ChainEnd startChain(int lineNumber);
  // Appends lineNumber to the chain that ends at end; a full last block gets a new
  // successor. A line number 0 is the empty mark itself, so it leaves its slot to the
  // next number. False, with nothing changed, when a new block is needed and every
  // block is in use.
  bool append(ChainEnd& end, int lineNumber);

  // The line numbers of the chain that starts at block head.
  ReferenceChain chain(int head) const { return ReferenceChain(*this, head); }

  // Indexed by block number 1 to MAX_BLOCKS (index 0 is unused) and slot 0 to 4
  // (slots 1 to 5). 0 marks an empty slot, and a nextBlock of 0 the end of a chain.
  std::array<std::array<int, SLOTS_PER_BLOCK>, MAX_BLOCKS + 1> slots{};
  std::array<int, MAX_BLOCKS + 1> nextBlock{};

 private:
  UnitState& unit_;
};

inline ReferenceChain::Iterator::Iterator(const ReferencePool& pool, int block)
    : pool_(&pool), block_(block), slot_(pool.slots[block].data()) {}

inline ReferenceChain::Iterator& ReferenceChain::Iterator::operator++() {
  if (++slot_ == pool_->slots[block_].data() + SLOTS_PER_BLOCK) {
    block_ = pool_->nextBlock[block_];
    slot_ = pool_->slots[block_].data();
  }
  return *this;
}

}  // namespace fxref
