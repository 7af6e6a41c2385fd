// The lookup of the symbol table as it is defined, step by step, for the tests and the
// fuzz target that check every find against it: a stepping search from lastPosition
// that compares the names themselves, each test made in its order, the steps halved
// with floor. The table may find its answer any way it likes; it must be this one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "symbols/symbol_table.h"

namespace fxref::test_support {

// Name order, written out independently of the table: unsigned character codes
// position by position, a proper prefix first.
struct NameOrder {
  using is_transparent = void;  // lets string_views be looked up without a copy
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  }
};

// The (position, step) of every probe, in order.
using Probes = std::vector<std::pair<int, int>>;

// The search for sought among count names in name order, nameAt(k) giving the name at
// position k (1 to count; a view or a string of its own, which lives as long as the
// probe needs it), starting from lastPosition; every probe is appended to probes.
// Tables of fewer than two names are decided without a probe.
template <typename NameAt>
FindResult steppingSearch(int count, int lastPosition, std::string_view sought, NameAt nameAt,
                          Probes& probes) {
  const NameOrder less;
  if (count == 0) return {false, 1};
  if (count == 1) {
    const auto& only = nameAt(1);
    if (less(sought, only)) return {false, 1};
    if (less(only, sought)) return {false, 2};
    return {true, 1};
  }
  const auto floorHalf = [](int value) { return static_cast<int>(std::floor(value / 2.0)); };
  bool up = true;
  int step = std::max((count + 1) / 2, 2);
  int p = lastPosition;
  for (;;) {
    p += step;
    if (p > count) p = count;
    if (p < 1) p = 1;
    probes.emplace_back(p, step);
    const auto& probed = nameAt(p);
    const bool after = less(sought, probed);   // the probed name sorts after the sought one
    const bool before = less(probed, sought);  // ... before it
    if (up ? after : before) {
      if (std::abs(step) > 1) {
        step = floorHalf(-step);
        up = !up;
        continue;
      }
      return {false, up ? p : p + 1};
    }
    if (!after && !before) return {true, p};
    if (p == count) return {false, count + 1};
    if (p == 1) return {false, 1};
    if (floorHalf(step) != 0) step = floorHalf(step);
  }
}

// The same search over the count names that a table holds, from its lastPosition.
inline FindResult steppingSearch(const SymbolTable& table, int count, std::string_view sought,
                                 Probes& probes) {
  return steppingSearch(
      count, table.lastPosition, sought, [&table](int k) { return table.name(k); }, probes);
}

// A find of the table, and the stepping search's answer from the lastPosition that the
// find started from, with the search's probes.
struct CheckedFind {
  FindResult result;
  FindResult stepped;
  Probes probes;
};
inline CheckedFind findAndStep(SymbolTable& table, int count, std::string_view sought) {
  CheckedFind both;
  both.stepped = steppingSearch(table, count, sought, both.probes);
  both.result = table.find(sought);
  return both;
}

// A record of the table, and the stepping search's answer for the name from the
// lastPosition that record's own find starts from: afterwards lastPosition must be at
// its position.
inline FindResult recordAndStep(SymbolTable& table, int count, std::string_view name,
                                int lineNumber) {
  Probes probes;
  const FindResult stepped = steppingSearch(table, count, name, probes);
  table.record(name, lineNumber);
  return stepped;
}

}  // namespace fxref::test_support

namespace fxref {

// For test messages.
inline std::ostream& operator<<(std::ostream& out, const FindResult& result) {
  return out << (result.found ? "found at " : "not found, position ") << result.position;
}

}  // namespace fxref
