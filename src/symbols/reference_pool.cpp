/*
 * Blocks come from counting blockCount up, and a chain grows by filling its last block before
 * linking another.
 */
#include "symbols/reference_pool.h"

#include <cassert>

namespace fxref {

int ReferencePool::allocateBlock(int lineNumber) {
  assert(unit_.blockCount < MAX_BLOCKS);
  const int block = ++unit_.blockCount;
  // The block may still hold the numbers of an earlier unit.
  slots[block].fill(0);
  slots[block][0] = lineNumber;
  nextBlock[block] = 0;
  return block;
}

ReferencePool::ChainEnd ReferencePool::startChain(int lineNumber) {
  return {allocateBlock(lineNumber), lineNumber != 0 ? 1 : 0};
}

bool ReferencePool::append(ChainEnd& end, int lineNumber) {
  if (end.filled < SLOTS_PER_BLOCK) {
    slots[end.block][end.filled] = lineNumber;
    // After 4, 0, 5 the slots hold 4, 5: the 0 leaves filled at 1.
    end.filled += lineNumber != 0 ? 1 : 0;
    return true;
  }
  if (unit_.blockCount >= MAX_BLOCKS) return false;
  const ChainEnd successor = startChain(lineNumber);
  // Link before end moves on, or the new block would become its own successor.
  nextBlock[end.block] = successor.block;
  end = successor;
  return true;
}

}  // namespace fxref
