// Fills a symbol table directly, as record would have left it, for the tests that
// start from a given table.
#pragma once

#include <string>
#include <vector>

#include "core/run_record.h"
#include "symbols/symbol_table.h"

namespace fxref::test_support {

struct TableLoader {
  // The names in their order at positions 1 to sorted.size(), each with no chain; the
  // unit's symbolCount says how many.
  static void load(SymbolTable& table, UnitState& unit, const std::vector<std::string>& sorted) {
    for (std::size_t i = 0; i < sorted.size(); ++i) table.place(static_cast<int>(i) + 1, sorted[i]);
    unit.symbolCount = static_cast<int>(sorted.size());
  }
};

}  // namespace fxref::test_support
