#include "symbols/reference_pool.h"

namespace fxref {

int ReferencePool::allocateBlock(int) { return 0; }

}  // namespace fxref
