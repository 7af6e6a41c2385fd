#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "reading/reading_options.h"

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

// The first eight bytes as a number, the first byte the most significant, zeros where
// the name is shorter. Two different keys order their names as the names themselves
// order (a zero stands where the shorter name has ended, so a proper prefix comes
// first); equal keys leave the decision to the whole names.
//
// Made without a branch on each byte (a loop over the bytes would test the length at
// each one; the length is no guess for the branch predictor): two loads of four or
// eight bytes, overlapping for four to seven (the bytes they share are the same, so
// or-ing them changes nothing). Made by a loop, the key makes the whole run take 3%
// to 7% longer (100 MB of generated source, runs of the two builds alternated).
std::uint64_t keyOf(std::string_view name) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t size = name.size();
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

// The value as the compiler has to take it, unknown, so that a selection between such
// values stays a conditional move and is not turned into a branch.
template <typename T>
T opaque(T value) {
  asm("" : "+r"(value));
  return value;
}

}  // namespace

SymbolTable::SymbolTable(UnitState& unit, ReferencePool& pool) : unit_(unit), pool_(pool) {
  for (std::string& text : texts_) text.reserve(ReadingOptions::DEFAULT_LAST_COLUMN);
}

FindResult SymbolTable::find(std::string_view name) {
  const FindResult result = search(name, keyOf(name));
  lastPosition = result.position;
  return result;
}

void SymbolTable::record(std::string_view name, int lineNumber) {
  const std::uint64_t key = keyOf(name);
  const FindResult place = search(name, key);
  lastPosition = place.position;
  if (!place.found) {
    insert(name, key, place.position, lineNumber);
  } else if (!pool_.append(chains_[textAt(place.position)].end, lineNumber)) {
    ++unit_.notRecordedCount;
  }
}

void SymbolTable::place(int position, std::string_view name) {
  keys_[position - 1] = keyOf(name);
  textAt_[position - 1] = static_cast<std::int16_t>(position - 1);
  texts_[position - 1].assign(name);
  chains_[position - 1] = {};
}

FindResult SymbolTable::search(std::string_view sought, std::uint64_t key) const {
  const int count = unit_.symbolCount;
  if (count == 0) return {false, 1};
  // The first position whose key is not below the sought one, by halving. Which half a
  // probe keeps cannot be foreseen, so it is taken by a conditional move, which the
  // barrier keeps the compiler from turning into a branch: without it the whole run
  // takes 20% to 25% longer, with 25% to 30% more processor time (100 MB of generated
  // source). The library's binary search, which branches, costs as much; a
  // multiplication in place of the selection lengthens every probe and costs 13%.
  const std::uint64_t* first = keys_.data();
  for (std::size_t length = static_cast<std::size_t>(count); length > 1;) {
    const std::size_t half = length / 2;
    const std::uint64_t* const next = opaque(first + half);
    first = first[half - 1] < key ? next : first;
    length -= half;
  }
  int position = static_cast<int>(first - keys_.data()) + (*first < key ? 2 : 1);
  // Names that share their first eight bytes share the key, and stand together in the
  // order of their whole texts.
  for (; position <= count && keys_[position - 1] == key; ++position) {
    const int order = name(position).compare(sought);
    if (order >= 0) return {order == 0, position};
  }
  return {false, position};
}

void SymbolTable::insert(std::string_view name, std::uint64_t key, int position, int lineNumber) {
  // Every name needs a block of its own, so a new name needs room in both arrays.
  if (unit_.symbolCount >= MAX_SYMBOLS || unit_.blockCount >= MAX_BLOCKS) {
    ++unit_.notRecordedCount;
    return;
  }
  // The later names move up one place; the text goes into storage of its own that no
  // later insertion moves.
  const int text = unit_.symbolCount++;
  const auto from = static_cast<std::size_t>(position - 1);
  const auto to = static_cast<std::size_t>(unit_.symbolCount - 1);
  std::copy_backward(keys_.begin() + from, keys_.begin() + to, keys_.begin() + to + 1);
  std::copy_backward(textAt_.begin() + from, textAt_.begin() + to, textAt_.begin() + to + 1);
  keys_[from] = key;
  textAt_[from] = static_cast<std::int16_t>(text);
  texts_[text].assign(name);
  const ReferencePool::ChainEnd end = pool_.startChain(lineNumber);
  chains_[text] = {end.block, end};
}

}  // namespace fxref
