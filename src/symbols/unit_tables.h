// The tables a run fills unit by unit: the unit's counters, the reference pool and the
// symbol table, some 70 KB together. A run makes its own; a process that lists many
// files one after the other keeps one and lends it to each file's run, so that no
// file pays for making them again. Each unit begins by setting its counters back to
// 0, and what a unit writes (a name, a block) it writes whole, so nothing needs
// clearing but the counters of a run that ended mid-unit.
#pragma once

#include "core/run_record.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"

namespace fxref {

struct UnitTables {
  UnitTables() = default;
  UnitTables(const UnitTables&) = delete;
  UnitTables& operator=(const UnitTables&) = delete;

  // As if made afresh, for the next run: touches only the counters.
  void clear() {
    unit = {};
    table.lastPosition = 1;
  }

  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};
};

}  // namespace fxref
