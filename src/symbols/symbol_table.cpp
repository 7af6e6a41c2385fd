#include "symbols/symbol_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace fxref {

namespace {

// The first eight bytes, big-endian, zero-padded: keys compare as the names' first
// eight bytes compare as unsigned bytes. Two different keys order their names exactly
// (a zero stands where the shorter name has ended, so a proper prefix comes first);
// equal keys leave the decision to the whole names.
std::uint64_t keyOf(std::string_view name) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t size = name.size();
  // Loads of four or eight bytes, big-endian; two of them overlap for four to seven
  // bytes (the bytes they share are the same, so or-ing them changes nothing).
  const auto load = [bytes](std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + i];
    return value;
  };
  if (size >= 8) return load(0, 8);
  if (size >= 4) return load(0, 4) << 32 | load(size - 4, 4) << (8 * (8 - size));
  if (size == 0) return 0;
  // One to three bytes: the first, the middle and the last.
  return std::uint64_t{bytes[0]} << 56 | std::uint64_t{bytes[size / 2]} << (56 - 8 * (size / 2)) |
         std::uint64_t{bytes[size - 1]} << (56 - 8 * (size - 1));
}

// The order of the name at position against the sought one, as compareAt would give it:
// the names are in order, so it follows from where the sought one stands (found) or
// belongs (not found).
int orderAt(int position, FindResult sought) {
  if (position < sought.position) return -1;
  return sought.found && position == sought.position ? 0 : 1;
}

// The value as the compiler has to take it, unknown: a selection between such values
// stays a conditional move rather than becoming a branch (which the processor would
// have to guess).
template <typename T>
T opaque(T value) {
  asm("" : "+r"(value));
  return value;
}

}  // namespace

FindResult SymbolTable::find(std::string_view name) {
  const FindResult result = search(name, keyOf(name));
  lastPosition = result.position;
  return result;
}

void SymbolTable::place(int position, std::string_view name) {
  texts_[position - 1].assign(name);
  keys_[position - 1] = keyOf(name);
  textAt_[position - 1] = static_cast<std::int16_t>(position - 1);
  chains_[position - 1] = {static_cast<int>(name.size()), 0, 0};
}

// Negative, zero or positive as the name at position sorts before, equal to or after
// the given name. char_traits<char> compares characters as unsigned char and a proper
// prefix as smaller, which is exactly the name order.
int SymbolTable::compareAt(int position, std::string_view name, std::uint64_t key) const {
  const std::uint64_t at = keys_[position - 1];
  if (at != key) return at < key ? -1 : 1;
  // Equal keys and both names within eight bytes: the shorter is a prefix of the other
  // (the key pads it with zeros), so the sizes decide.
  const int text = textAt_[position - 1];
  const int size = chains_[text].size;
  if (size <= 8 && name.size() <= 8) return size - static_cast<int>(name.size());
  return std::string_view(texts_[text]).compare(name);
}

FindResult SymbolTable::search(std::string_view sought, std::uint64_t key) const {
  const int count = unit_.symbolCount;
  if (count == 0) return {false, 1};
  const FindResult place = locate(sought, key);
  if (count == 1) return place;
  const FindResult result = probeTrace != nullptr ? stepSearch<true>(place, count)
                                                  : stepSearch<false>(place, count);
  assert(result.found == place.found && result.position == place.position);
  return result;
}

FindResult SymbolTable::locate(std::string_view sought, std::uint64_t key) const {
  // The first position whose key is not below the sought one, by halving without a
  // branch on the keys.
  const std::uint64_t* const keys = keys_.data();
  const std::uint64_t* first = keys;
  for (std::size_t length = static_cast<std::size_t>(unit_.symbolCount); length > 1;) {
    const std::size_t half = length / 2;
    const std::uint64_t* const next = opaque(first + half);
    first = first[half - 1] < key ? next : first;
    length -= half;
  }
  int position = static_cast<int>(first - keys) + (*first < key ? 2 : 1);
  // Names that share the first eight bytes share the key: the whole names decide.
  int order = 1;
  while (position <= unit_.symbolCount && (order = compareAt(position, sought, key)) < 0) {
    ++position;
  }
  return {position <= unit_.symbolCount && order == 0, position};
}

// Steps from lastPosition: a step that overshoots is halved and reversed, one that does
// not is halved (keeping a step of 1 or -1), so the walk soon goes one position at a time
// until it overshoots or meets an end of the table. The search goes up while the step is
// positive; halving is floor(step / 2), which the arithmetic shift gives for either sign.
template <bool TRACED>
FindResult SymbolTable::stepSearch(FindResult sought, int count) const {
  int position = lastPosition;
  int step = std::max((count + 1) / 2, 2);
  // Which way a probe goes cannot be foreseen, so the next step is selected rather
  // than branched to; only the ways out are branches.
  for (;;) {
    position += step;
    position = position < 1 ? 1 : (position > count ? count : position);
    if constexpr (TRACED) probeTrace->emplace_back(position, step);
    const int order = orderAt(position, sought);
    const bool overshoot = step > 0 ? order > 0 : order < 0;
    const bool single = step == 1 || step == -1;
    if (overshoot) {
      if (single) return {false, step > 0 ? position : position + 1};
    } else {
      if (order == 0) return {true, position};
      if (position == count) return {false, count + 1};
      if (position == 1) return {false, 1};
      if (single || step == 2 || step == 3 || step == -2) {
        // Halving leaves a step of one: the walk.
        return walk<TRACED>(sought, position, step > 0 ? 1 : -1, count);
      }
    }
    step = overshoot ? -step >> 1 : step >> 1;
  }
}

// With a step of one the search can only walk on in its direction, one position a
// probe, until the first position that overshoots or holds the name, or an end of the
// table: that position follows from the sought name's place. The probes the walk makes
// are exactly the positions from the next one up to it, and they go to the trace as the
// walk would make them.
template <bool TRACED>
FindResult SymbolTable::walk(FindResult sought, int from, int step, int count) const {
  int stop;
  if (step == 1) {
    // The first position after from whose name sorts at or after the sought one.
    stop = std::max(from + 1, sought.position);
    if constexpr (TRACED) traceWalk(from + 1, std::min(stop, count), 1);
    if (stop > count) return {false, count + 1};
    return {orderAt(stop, sought) == 0, stop};
  }
  // The last position before from whose name sorts at or before the sought one.
  stop = std::max(std::min(from - 1, sought.found ? sought.position : sought.position - 1), 0);
  if constexpr (TRACED) traceWalk(from - 1, std::max(stop, 1), -1);
  if (stop == 0) return {false, 1};
  if (orderAt(stop, sought) == 0) return {true, stop};
  return {false, stop + 1};
}

// Only traced searches call it, so probeTrace is set.
void SymbolTable::traceWalk(int first, int last, int step) const {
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
  // The positions from the insertion position on move up one place; the name's text
  // goes into storage of its own that no later insertion moves.
  const std::size_t moved = static_cast<std::size_t>(unit_.symbolCount - position);
  std::uint64_t* const keys = keys_.data() + (position - 1);
  std::int16_t* const texts = textAt_.data() + (position - 1);
  std::memmove(keys + 1, keys, sizeof *keys * moved);
  std::memmove(texts + 1, texts, sizeof *texts * moved);
  keys_[position - 1] = key;
  textAt_[position - 1] = static_cast<std::int16_t>(text);
  texts_[text].assign(name);
  chains_[text] = {static_cast<int>(name.size()), block, block};
}

void SymbolTable::append(int position, int lineNumber) {
  // Only the last block of a chain can have an empty slot, and the first empty slot of
  // it ends the list; a line number 0 is the empty mark itself, so the next one lands in
  // the same slot.
  Chain& chain = chains_[textAt_[position - 1]];
  for (int& slot : pool_.slots[chain.tail]) {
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
  pool_.nextBlock[chain.tail] = successor;
  chain.tail = successor;
}

}  // namespace fxref
