#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace fxref {

namespace {

// The bytes from at as a number, the first the most significant.
template <typename Word>
Word bigEndian(const unsigned char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof word == 8) word = __builtin_bswap64(word);
    if constexpr (sizeof word == 4) word = __builtin_bswap32(word);
  }
  return word;
}

// The first eight bytes, big-endian, zero-padded: keys compare as the names' first
// eight bytes compare as unsigned bytes. Two different keys order their names exactly
// (a zero stands where the shorter name has ended, so a proper prefix comes first);
// equal keys leave the decision to the whole names.
std::uint64_t keyOf(std::string_view name) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t size = name.size();
  // Loads of four or eight bytes, big-endian; two of them overlap for four to seven
  // bytes (the bytes they share are the same, so or-ing them changes nothing).
  if (size >= 8) return bigEndian<std::uint64_t>(bytes);
  if (size >= 4) {
    return std::uint64_t{bigEndian<std::uint32_t>(bytes)} << 32 |
           std::uint64_t{bigEndian<std::uint32_t>(bytes + size - 4)} << (8 * (8 - size));
  }
  if (size == 0) return 0;
  // One to three bytes: the first, the middle and the last.
  return std::uint64_t{bytes[0]} << 56 | std::uint64_t{bytes[size / 2]} << (56 - 8 * (size / 2)) |
         std::uint64_t{bytes[size - 1]} << (56 - 8 * (size - 1));
}

// The value as the compiler has to take it, unknown. A selection between such values
// stays a conditional move: the compiler can neither turn it into a branch it would
// merge with a later test of the same condition, nor follow one into such a test.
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
  const std::uint64_t key = keyOf(name);
  const int index = firstIndex_ + position - 1;
  keys_[index] = key;
  textAt_[index] = static_cast<std::int16_t>(position - 1);
  chains_[position - 1] = {static_cast<int>(name.size()), 0, {}};
  store(position - 1, name, key);
}

void SymbolTable::store(int text, std::string_view name, std::uint64_t key) {
  if (name.size() > 8) {
    texts_[text].assign(name);
    return;
  }
  // The key holds the whole name, its bytes from the top down.
  for (int i = 0; i < 8; ++i) shortTexts_[text][i] = static_cast<char>(key >> (56 - 8 * i));
}

// Negative, zero or positive as the name at position sorts before, equal to or after
// the given name. char_traits<char> compares characters as unsigned char and a proper
// prefix as smaller, which is exactly the name order.
int SymbolTable::compareAt(int position, std::string_view name, std::uint64_t key) const {
  const std::uint64_t at = keyAt(position);
  if (at != key) return at < key ? -1 : 1;
  // Equal keys and both names within eight bytes: the shorter is a prefix of the other
  // (the key pads it with zeros), so the sizes decide.
  const int text = textAt(position);
  const int size = chains_[text].size;
  if (size <= 8 && name.size() <= 8) return size - static_cast<int>(name.size());
  return textOf(text).compare(name);
}

FindResult SymbolTable::search(std::string_view sought, std::uint64_t key) const {
  const int count = unit_.symbolCount;
  if (count == 0) return {false, 1};
  const FindResult place = locate(sought, key);
  if (count == 1) return place;
  const FindResult result =
      probeTrace != nullptr ? stepSearch<true>(place, count) : stepSearch<false>(place, count);
  assert(result.found == place.found && result.position == place.position);
  return result;
}

FindResult SymbolTable::locate(std::string_view sought, std::uint64_t key) const {
  // The first position whose key is not below the sought one, by halving without a
  // branch on the keys.
  const std::uint64_t* const keys = keys_.data() + firstIndex_;
  const std::uint64_t* first = keys;
  for (std::size_t length = static_cast<std::size_t>(unit_.symbolCount); length > 1;) {
    const std::size_t half = length / 2;
    const std::uint64_t* const next = opaque(first + half);
    first = first[half - 1] < key ? next : first;
    length -= half;
  }
  int position = static_cast<int>(first - keys) + (*first < key ? 2 : 1);
  const int count = unit_.symbolCount;
  if (position > count) return {false, position};
  // A name at the position with another key sorts after the sought one; with the same
  // key and both names of up to eight bytes, it is the sought one when the sizes agree.
  const bool same = keyAt(position) == key;
  const std::size_t size = static_cast<std::size_t>(chains_[textAt(position)].size);
  const bool decided = (!same) | ((size == sought.size()) & (size <= 8));
  if (opaque(decided)) return {same, position};
  // Names that share the first eight bytes share the key: the whole names decide.
  int order = 1;
  while (position <= count && (order = compareAt(position, sought, key)) < 0) ++position;
  return {position <= count && order == 0, position};
}

// Steps from lastPosition: a step that overshoots is halved and reversed, one that does
// not is halved (keeping a step of 1 or -1), so the walk soon goes one position at a time
// until it overshoots or meets an end of the table. The search goes up while the step is
// positive; halving is floor(step / 2), which the arithmetic shift gives for either sign.
//
// Which way a probe goes cannot be foreseen, so it selects the next step by conditional
// moves, not branches. Going up, a probe overshoots when its sum reaches the bound (the
// first position after the sought name's place); going down, when the sum falls short of
// the bound (the place itself): in both, when the sum's difference from the bound has
// the sign of the step, one test. The bound is compared with the sum before it is
// clamped into the table (a bound outside 2 to count moved beyond any sum), so the next
// step does not wait for the clamp; and a sum leaves the table seldom, but for the first
// probe's, which is brought into the table before the search starts.
//
// The search ends at the first probe that overshoots with a step of one, or does not
// overshoot and meets the name, an end of the table, or a step that halves to one. The
// steps larger than that come first, in a loop that only meeting the name or an end
// leaves early (rare ways out, and so rarely guessed wrong): what ends it is the size of
// the step. The steps of -2 to 3 that remain end the search at their first probe that
// does not overshoot, or at one with a step of one. The result follows once from where
// the search stopped and why.
template <bool TRACED>
FindResult SymbolTable::stepSearch(FindResult sought, int count) const {
  const int place = sought.position;
  const bool found = sought.found;
  // Beyond any sum (a step is at most half the table), and near enough to zero that a
  // sum's difference from it cannot overflow.
  static constexpr int BEYOND = 1 << 20;
  const auto unclamped = [count](int bound) {
    if (bound <= 1) return -BEYOND;
    return bound > count ? BEYOND : bound;
  };
  const int boundUp = unclamped(place + (found ? 1 : 0));
  const int boundDown = unclamped(place);
  // The position whose probe meets the name; none when it is not held.
  const int held = found ? place : -1;
  int step = std::max((count + 1) / 2, 2);
  // The first probe lands beyond the table whenever the search starts in its upper half:
  // starting as far before its clamped position as the step is long, its sum is that.
  int position = std::clamp(lastPosition + step, 1, count) - step;
  int bound = boundUp;
  bool overshoot = false;
  // Probes at position plus step; true when the sum is at an end of the table or beyond.
  const auto probe = [&] {
    const int sum = position + step;
    overshoot = ((sum - bound) ^ step) >= 0;
    position = sum;
    const bool atEnd = static_cast<unsigned>(sum - 2) >= static_cast<unsigned>(count - 2);
    if (atEnd) [[unlikely]] {
      position = std::clamp(sum, 1, count);
    }
    if constexpr (TRACED) probeTrace->emplace_back(position, step);
    return atEnd;
  };
  while (static_cast<unsigned>(step + 2) > 5U) {
    const bool atEnd = probe();
    if (atEnd && !overshoot) return conclude<TRACED>(sought, count, position, step, false);
    if (position == held) return conclude<TRACED>(sought, count, position, step, false);
    // Halved, and reversed on an overshoot: selected, since the compiler would otherwise
    // branch on the overshoot.
    const int reversed = opaque(-step);
    const int kept = opaque(step);
    step = opaque(overshoot ? reversed : kept) >> 1;
    bound = step < 0 ? boundDown : boundUp;
  }
  for (;;) {
    probe();
    if (opaque(!overshoot | (static_cast<unsigned>(step + 1) <= 2U))) break;
    // Only an overshoot goes on: the step is halved and reversed.
    step = -step >> 1;
    bound = step < 0 ? boundDown : boundUp;
  }
  return conclude<TRACED>(sought, count, position, step, overshoot);
}

// Where the search stopped at position, with the step of its last probe: by overshooting
// with a step of one, by meeting the name, at an end of the table, or into the walk.
// With a step of one the search can only walk on in its direction, one position a probe,
// until the first position that overshoots or holds the name, or an end of the table:
// that position follows from the sought name's place. Going up it is the first position
// after this one whose name sorts at or after the sought one (count + 1 for the end);
// going down, the last position before this one whose name sorts at or before it (0 for
// the end). At an end of the table the walk has no probe to make and stops at that end.
template <bool TRACED>
FindResult SymbolTable::conclude(FindResult sought, int count, int position, int step,
                                 bool overshoot) const {
  const int place = sought.position;
  const int held = sought.found ? place : -1;
  const bool up = step > 0;
  const bool hit = position == held;
  // The first position whose name sorts at or after the sought one is its place; the
  // last whose name sorts at or before it, its place or the one before.
  const int atOrBefore = sought.found ? place : place - 1;
  const int stopUp = position + 1 > place ? position + 1 : place;
  const int stopDown = position - 1 < atOrBefore ? position - 1 : atOrBefore;
  const int stop = opaque(up ? stopUp : stopDown);
  if constexpr (TRACED) {
    if (!overshoot && !hit && position != count && position != 1) {
      traceWalk(position + (up ? 1 : -1), up ? std::min(stop, count) : std::max(stop, 1),
                up ? 1 : -1);
    }
  }
  const bool walkFound = stop == held;
  int end = opaque(stop + (!up && !walkFound ? 1 : 0));
  end = hit ? position : end;
  end = overshoot ? position + (up ? 0 : 1) : end;
  const bool meets = !overshoot && (hit || walkFound);
  return {opaque(meets), opaque(end)};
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
  // A unit's first name goes in the middle, with room for the whole table either side.
  if (unit_.symbolCount == 0) firstIndex_ = MAX_SYMBOLS;
  const int text = unit_.symbolCount++;
  const ReferencePool::ChainEnd end = pool_.startChain(lineNumber);
  // The shorter side moves one place outward: the positions before the insertion
  // position down (the table then begins one place lower), or those from it on up.
  // The name's text goes into storage of its own that no later insertion moves.
  const auto before = static_cast<std::size_t>(position - 1);
  const auto after = static_cast<std::size_t>(unit_.symbolCount - position);
  int index = firstIndex_ + position - 1;
  std::uint64_t* const keys = keys_.data();
  std::int16_t* const texts = textAt_.data();
  if (before < after && firstIndex_ > 0) {
    --firstIndex_;
    --index;
    std::memmove(keys + firstIndex_, keys + firstIndex_ + 1, sizeof *keys * before);
    std::memmove(texts + firstIndex_, texts + firstIndex_ + 1, sizeof *texts * before);
  } else {
    std::memmove(keys + index + 1, keys + index, sizeof *keys * after);
    std::memmove(texts + index + 1, texts + index, sizeof *texts * after);
  }
  keys[index] = key;
  texts[index] = static_cast<std::int16_t>(text);
  chains_[text] = {static_cast<int>(name.size()), end.block, end};
  store(text, name, key);
}

void SymbolTable::append(int position, int lineNumber) {
  if (!pool_.append(chains_[textAt(position)].end, lineNumber)) ++unit_.notRecordedCount;
}

}  // namespace fxref
