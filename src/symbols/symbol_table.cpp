#include "symbols/symbol_table.h"

#include <algorithm>

namespace fxref {

namespace {

// Negative, zero or positive as a sorts before, equal to or after b. char_traits<char>
// compares characters as unsigned char and a proper prefix as smaller, which is exactly
// the name order.
int compareNames(std::string_view a, std::string_view b) { return a.compare(b); }

// floor(x / 2): negative halves go down, so -1 stays -1 and -3 gives -2.
int halfDown(int x) { return x >= 0 ? x / 2 : -((-x + 1) / 2); }

}  // namespace

FindResult SymbolTable::find(std::string_view name) {
  const FindResult result = search(name);
  lastPosition = result.position;
  return result;
}

FindResult SymbolTable::search(std::string_view sought) const {
  const int count = unit_.symbolCount;
  if (count == 0) return {false, 1};
  if (count == 1) {
    const int order = compareNames(sought, name(1));
    if (order == 0) return {true, 1};
    return {false, order < 0 ? 1 : 2};
  }
  return stepSearch(sought, count);
}

// Steps from lastPosition: a step that overshoots is halved and reversed, one that does
// not is halved (keeping a step of 1 or -1), so the walk soon goes one position at a time
// until it overshoots or meets an end of the table.
FindResult SymbolTable::stepSearch(std::string_view sought, int count) const {
  int position = lastPosition;
  int step = std::max((count + 1) / 2, 2);
  bool up = true;
  for (;;) {
    position = std::clamp(position + step, 1, count);
    if (probeTrace != nullptr) probeTrace->emplace_back(position, step);
    const int order = compareNames(name(position), sought);
    if (up ? order > 0 : order < 0) {
      if (step == 1 || step == -1) return {false, up ? position : position + 1};
      step = halfDown(-step);
      up = !up;
      continue;
    }
    if (order == 0) return {true, position};
    if (position == count) return {false, count + 1};
    if (position == 1) return {false, 1};
    if (const int half = halfDown(step); half != 0) step = half;
  }
}

void SymbolTable::record(std::string_view name, int lineNumber) {
  const FindResult place = find(name);
  if (place.found) {
    append(place.position, lineNumber);
  } else {
    insert(name, place.position, lineNumber);
  }
}

void SymbolTable::insert(std::string_view name, int position, int lineNumber) {
  // Every name needs a block of its own, so a new name needs room in both arrays.
  if (unit_.symbolCount >= MAX_SYMBOLS || unit_.blockCount >= MAX_BLOCKS) {
    ++unit_.notRecordedCount;
    return;
  }
  ++unit_.symbolCount;
  const int block = pool_.allocateBlock(lineNumber);
  // The stale entry just past the old end turns down to the insertion position and the
  // entries between move up one place; strings are swapped, never copied, so the text
  // storage is reused and nothing is allocated once the strings have grown.
  const int end = unit_.symbolCount;
  std::rotate(names.begin() + (position - 1), names.begin() + (end - 1), names.begin() + end);
  std::rotate(heads.begin() + (position - 1), heads.begin() + (end - 1), heads.begin() + end);
  names[position - 1].assign(name);
  heads[position - 1] = block;
}

void SymbolTable::append(int position, int lineNumber) {
  // Only the last block of a chain can have an empty slot, and the first empty slot of
  // it ends the list; a line number 0 is the empty mark itself, so the next one lands in
  // the same slot.
  int block = head(position);
  for (;;) {
    for (int& slot : pool_.slots[block]) {
      if (slot == 0) {
        slot = lineNumber;
        return;
      }
    }
    if (pool_.nextBlock[block] == 0) break;
    block = pool_.nextBlock[block];
  }
  if (unit_.blockCount >= MAX_BLOCKS) {
    ++unit_.notRecordedCount;
    return;
  }
  const int successor = pool_.allocateBlock(lineNumber);
  pool_.nextBlock[block] = successor;
}

}  // namespace fxref
