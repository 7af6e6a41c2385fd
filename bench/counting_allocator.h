// Counts the calls of the global operator new, so that a benchmark can show how many
// allocations a path makes once warm. Link counting_allocator.cpp to use it.
#pragma once

#include <cstdint>

namespace fxref::bench {

std::uint64_t allocationCount();

}  // namespace fxref::bench
