// A reference chain's line numbers as a list, for the tests and fuzz targets that
// compare chains whole. It reads the chain through the pool's own reader, so that no
// test knows the layout of blocks it does not check.
#pragma once

#include <vector>

#include "symbols/reference_pool.h"

namespace fxref::test_support {

inline std::vector<int> chainNumbers(const ReferencePool& pool, int head) {
  std::vector<int> numbers;
  for (const int number : pool.chain(head)) numbers.push_back(number);
  return numbers;
}

}  // namespace fxref::test_support
