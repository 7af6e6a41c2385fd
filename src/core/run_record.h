// The fixed values of the run and the counters of the program unit under way
// (UnitState). Flags are bool: true where the system's flags hold TRUE, false for
// FALSE. What the scan of a line keeps belongs to the statement scanner.
#pragma once

#include <string_view>

namespace fxref {

// Capacity of the symbol table: name positions 1 to 750.
inline constexpr int MAX_SYMBOLS = 750;
// Capacity of the reference pool: block numbers 1 to 1150.
inline constexpr int MAX_BLOCKS = 1150;
// Line numbers held by one block of the reference pool.
inline constexpr int SLOTS_PER_BLOCK = 5;

// Printer line width for the whole run, and the width stopRun sets back.
inline constexpr int LISTING_WIDTH = 132;
inline constexpr int RESTORED_PRINTER_WIDTH = 80;

// Appended to every reply to form the name of the source file.
inline constexpr std::string_view SOURCE_EXTENSION = ".FOR";

struct UnitState {
  // Statement number of the current unit: one more for every initial line.
  int lineNumber = 0;
  // Names and blocks in use in the symbol table and the reference pool.
  int symbolCount = 0;
  int blockCount = 0;
  // Occurrences of the unit that the full table or pool could not take.
  int notRecordedCount = 0;

  bool endOfFile = false;
};

}  // namespace fxref
