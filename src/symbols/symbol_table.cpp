#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>

namespace fxref {

namespace {

// The first eight bytes, big-endian, zero-padded: keys compare as the names' first
// eight bytes compare as unsigned bytes. Two different keys order their names exactly
// (a zero stands where the shorter name has ended, so a proper prefix comes first);
// equal keys leave the decision to the whole names.
std::uint64_t keyOf(std::string_view name) {
  std::uint64_t key = 0;
  const std::size_t length = std::min<std::size_t>(name.size(), 8);
  for (std::size_t i = 0; i < length; ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
  }
  return key;
}

// floor(x / 2): negative halves go down, so -1 stays -1 and -3 gives -2.
int halfDown(int x) { return x >= 0 ? x / 2 : -((-x + 1) / 2); }

}  // namespace

FindResult SymbolTable::find(std::string_view name) {
  const FindResult result = search(name, keyOf(name));
  lastPosition = result.position;
  return result;
}

void SymbolTable::place(int position, std::string_view name) {
  texts_[position - 1].assign(name);
  entries_[position - 1] = {keyOf(name), position - 1, 0, 0};
}

// Negative, zero or positive as the name at position sorts before, equal to or after
// the given name. char_traits<char> compares characters as unsigned char and a proper
// prefix as smaller, which is exactly the name order.
int SymbolTable::compareAt(int position, std::string_view name, std::uint64_t key) const {
  const Entry& entry = entries_[position - 1];
  if (entry.key != key) return entry.key < key ? -1 : 1;
  return std::string_view(texts_[entry.text]).compare(name);
}

FindResult SymbolTable::search(std::string_view sought, std::uint64_t key) const {
  const int count = unit_.symbolCount;
  if (count == 0) return {false, 1};
  if (count == 1) {
    const int order = compareAt(1, sought, key);
    if (order == 0) return {true, 1};
    return {false, order > 0 ? 1 : 2};
  }
  return stepSearch(sought, key, count);
}

// Steps from lastPosition: a step that overshoots is halved and reversed, one that does
// not is halved (keeping a step of 1 or -1), so the walk soon goes one position at a time
// until it overshoots or meets an end of the table.
FindResult SymbolTable::stepSearch(std::string_view sought, std::uint64_t key, int count) const {
  int position = lastPosition;
  int step = std::max((count + 1) / 2, 2);
  bool up = true;
  for (;;) {
    position = std::clamp(position + step, 1, count);
    if (probeTrace != nullptr) probeTrace->emplace_back(position, step);
    const int order = compareAt(position, sought, key);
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
    if (step == 1 || step == -1) return walk(sought, key, position, step, count);
  }
}

// With a step of one the search can only walk on in its direction, one position a
// probe, until the first position that overshoots or holds the name, or an end of the
// table. Over the positions still ahead the names are in order, so that position is
// found by halving the interval; the probes the walk makes are exactly the positions
// from the next one up to it, and they go to the trace as the walk would make them.
FindResult SymbolTable::walk(std::string_view sought, std::uint64_t key, int from, int step,
                             int count) const {
  if (step == 1) {
    // The first position after from whose name sorts at or after the sought one.
    int low = from + 1, high = count + 1;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (compareAt(middle, sought, key) >= 0) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    traceWalk(from + 1, std::min(low, count), 1);
    if (low > count) return {false, count + 1};
    return {compareAt(low, sought, key) == 0, low};
  }
  // The last position before from whose name sorts at or before the sought one.
  int low = 0, high = from - 1;
  while (low < high) {
    const int middle = high - (high - low) / 2;
    if (compareAt(middle, sought, key) <= 0) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  traceWalk(from - 1, std::max(low, 1), -1);
  if (low == 0) return {false, 1};
  if (compareAt(low, sought, key) == 0) return {true, low};
  return {false, low + 1};
}

void SymbolTable::traceWalk(int first, int last, int step) const {
  if (probeTrace == nullptr) return;
  for (int position = first; position != last + step; position += step) {
    probeTrace->emplace_back(position, step);
  }
}

void SymbolTable::record(std::string_view name, int lineNumber) {
  const std::uint64_t key = keyOf(name);
  const FindResult place = search(name, key);
  lastPosition = place.position;
  if (place.found) {
    append(place.position, lineNumber);
  } else {
    insert(name, key, place.position, lineNumber);
  }
}

void SymbolTable::insert(std::string_view name, std::uint64_t key, int position, int lineNumber) {
  // Every name needs a block of its own, so a new name needs room in both arrays.
  if (unit_.symbolCount >= MAX_SYMBOLS || unit_.blockCount >= MAX_BLOCKS) {
    ++unit_.notRecordedCount;
    return;
  }
  const int text = unit_.symbolCount++;
  const int block = pool_.allocateBlock(lineNumber);
  // The entries from the insertion position on move up one place, the last one first;
  // the name's text goes into storage of its own that no later insertion moves.
  Entry* at = entries_.data() + (position - 1);
  std::memmove(at + 1, at, sizeof(Entry) * (unit_.symbolCount - position));
  texts_[text].assign(name);
  *at = {key, text, block, block};
}

void SymbolTable::append(int position, int lineNumber) {
  // Only the last block of a chain can have an empty slot, and the first empty slot of
  // it ends the list; a line number 0 is the empty mark itself, so the next one lands in
  // the same slot.
  Entry& entry = entries_[position - 1];
  for (int& slot : pool_.slots[entry.tail]) {
    if (slot == 0) {
      slot = lineNumber;
      return;
    }
  }
  if (unit_.blockCount >= MAX_BLOCKS) {
    ++unit_.notRecordedCount;
    return;
  }
  const int successor = pool_.allocateBlock(lineNumber);
  pool_.nextBlock[entry.tail] = successor;
  entry.tail = successor;
}

}  // namespace fxref
