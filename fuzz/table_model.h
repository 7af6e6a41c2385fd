// A plain model of the symbol table and its reference chains: an ordered map from
// name to the slots of its chain, five to a block, with the two capacity limits and
// the count of occurrences the full table or pool could not take.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/stepping_search.h"

namespace fxref::fuzz {

using test_support::NameOrder;

struct TableModel {
  static constexpr std::size_t NAME_LIMIT = 750;
  static constexpr int BLOCK_LIMIT = 1150;
  static constexpr std::size_t SLOTS = 5;

  std::map<std::string, std::vector<int>, NameOrder> chains;
  int blocks = 0;
  int notRecorded = 0;

  void clear() {
    chains.clear();
    blocks = 0;
    notRecorded = 0;
  }

  void record(std::string_view name, int line) {
    const auto known = chains.find(name);
    if (known == chains.end()) {
      // A new name needs a place in the table and a block of its own.
      if (chains.size() >= NAME_LIMIT || blocks >= BLOCK_LIMIT) {
        ++notRecorded;
        return;
      }
      chains.emplace(std::string(name), std::vector<int>{line, 0, 0, 0, 0});
      ++blocks;
      return;
    }
    // The first empty slot (0) of the chain takes the number; 0 itself is the empty mark.
    std::vector<int>& slots = known->second;
    if (const auto empty = std::find(slots.begin(), slots.end(), 0); empty != slots.end()) {
      *empty = line;
      return;
    }
    if (blocks >= BLOCK_LIMIT) {
      ++notRecorded;
      return;
    }
    slots.insert(slots.end(), {line, 0, 0, 0, 0});
    ++blocks;
  }

  // The numbers a chain shows: its slots up to the first empty one.
  static std::vector<int> numbers(const std::vector<int>& slots) {
    return std::vector<int>(slots.begin(), std::find(slots.begin(), slots.end(), 0));
  }
};

}  // namespace fxref::fuzz
