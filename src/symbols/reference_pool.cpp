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

}  // namespace fxref
