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
  if (count == 1) {
    const int order = compareAt(1, sought, key);
    if (order == 0) return {true, 1};
    return {false, order > 0 ? 1 : 2};
  }
  return probeTrace != nullptr ? stepSearch<true>(sought, key, count)
                               : stepSearch<false>(sought, key, count);
}

// Steps from lastPosition: a step that overshoots is halved and reversed, one that does
// not is halved (keeping a step of 1 or -1), so the walk soon goes one position at a time
// until it overshoots or meets an end of the table. The search goes up while the step is
// positive; halving is floor(step / 2), which the arithmetic shift gives for either sign.
template <bool TRACED>
FindResult SymbolTable::stepSearch(std::string_view sought, std::uint64_t key, int count) const {
  int position = lastPosition;
  int step = std::max((count + 1) / 2, 2);
  for (;;) {
    position += step;
    position = position < 1 ? 1 : (position > count ? count : position);
    if constexpr (TRACED) probeTrace->emplace_back(position, step);
    const int order = compareAt(position, sought, key);
    if (step > 0 ? order > 0 : order < 0) {
      if (step == 1 || step == -1) return {false, step > 0 ? position : position + 1};
      step = -step >> 1;
      continue;
    }
    if (order == 0) return {true, position};
    if (position == count) return {false, count + 1};
    if (position == 1) return {false, 1};
    if (step != 1) step >>= 1;
    if (step == 1 || step == -1) return walk(sought, key, position, step, count);
  }
}

// With a step of one the search can only walk on in its direction, one position a
// probe, until the first position that overshoots or holds the name, or an end of the
// table. Over the positions still ahead the names are in order, so that position is
// found by galloping (the next position, then 2, 4, 8 ... ahead) and halving the last
// gap: usually it is one or two ahead, and far only when the steps ran out short of
// the name. The probes the walk makes are exactly the positions from the next one up
// to it, and they go to the trace as the walk would make them.
FindResult SymbolTable::walk(std::string_view sought, std::uint64_t key, int from, int step,
                             int count) const {
  if (step == 1) {
    // The first position after from whose name sorts at or after the sought one: it
    // lies in (low, high], and the name at low sorts before.
    int low = from, high = count + 1;
    int order = 1;
    for (int ahead = 1; from + ahead <= count; ahead *= 2) {
      order = compareAt(from + ahead, sought, key);
      if (order >= 0) {
        high = from + ahead;
        break;
      }
      low = from + ahead;
    }
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      const int middleOrder = compareAt(middle, sought, key);
      if (middleOrder >= 0) {
        high = middle;
        order = middleOrder;
      } else {
        low = middle;
      }
    }
    traceWalk(from + 1, std::min(high, count), 1);
    if (high > count) return {false, count + 1};
    return {order == 0, high};
  }
  // The last position before from whose name sorts at or before the sought one: it lies
  // in [low, high), and the name at high sorts after.
  int low = 0, high = from;
  int order = -1;
  for (int behind = 1; from - behind >= 1; behind *= 2) {
    order = compareAt(from - behind, sought, key);
    if (order <= 0) {
      low = from - behind;
      break;
    }
    high = from - behind;
  }
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    const int middleOrder = compareAt(middle, sought, key);
    if (middleOrder <= 0) {
      low = middle;
      order = middleOrder;
    } else {
      high = middle;
    }
  }
  traceWalk(from - 1, std::max(low, 1), -1);
  if (low == 0) return {false, 1};
  if (order == 0) return {true, low};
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
