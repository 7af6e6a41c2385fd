// The symbol table and the reference pool against a plain model (an ordered map of
// name to chain slots), under fuzz-chosen names, line numbers and unit starts.
//
// After every operation the counts are the model's (nothing stored beyond 750 names
// or 1150 blocks, the occurrences not recorded counted exactly) and the name it worked
// on stands in its place with the model's chain; before every unit start and at the
// end, every name stands in order with its chain, and every block in use belongs to
// exactly one chain, and the chain reader gives each chain's numbers. Every record's
// own find and, for the name of every operation, find from every starting lastPosition
// (a spread of them on large tables) give what the stepping search gives, which is the
// model's answer and never probes outside the table.
//
// Input: a sequence of operations, each an opcode byte and its operands (see run()).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run_record.h"
#include "fuzz_check.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"
#include "table_model.h"
#include "testing/chain_numbers.h"
#include "testing/stepping_search.h"

namespace {

using namespace fxref;
using fxref::fuzz::TableModel;

// Names that meet at the edges of the order: prefixes, case, high codes, the keywords.
const std::string_view NAME_POOL[] = {
    "A",      "AB",   "ABC",  "B",    "X",    "X1",       "XA",    "Y",
    "NPT",    "NPTS", "npts", "a",    "Z9",   "0",        "1.5",   "END",
    "FORMAT", ".EQ.", "\x7f", "\x80", "\xff", "\xff\xff", "A\xff", "LONGNAMEOFTWENTYCHARS"};

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct World {
  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};
  TableModel model;
  std::vector<int> owner;  // the position whose chain holds each block
  int line = 1;
  int generated = 0;

  void startUnit() {
    checkAll();
    unit.symbolCount = 0;
    unit.blockCount = 0;
    unit.notRecordedCount = 0;
    model.clear();
    line = 1;
  }

  void record(std::string_view name) {
    const FindResult stepped = test_support::recordAndStep(table, unit.symbolCount, name, line);
    FUZZ_CHECK(table.lastPosition == stepped.position);
    model.record(name, line);
  }

  // One more than the number of model names before name, and whether it is held.
  std::pair<bool, int> plainSearch(std::string_view name) const {
    const auto place = model.chains.lower_bound(name);
    const int position = static_cast<int>(std::distance(model.chains.begin(), place)) + 1;
    return {place != model.chains.end() && place->first == name, position};
  }

  // The stepping search can walk one position at a time across much of the table, so
  // trying every start costs the square of its size: every start is tried on tables of
  // up to 128 names, and on larger ones an even spread of starts with both ends, a
  // denser one at the end of the input.
  void checkFind(std::string_view name, bool dense) {
    const int kept = table.lastPosition;
    const auto [found, position] = plainSearch(name);
    const int count = unit.symbolCount;
    const int stride = count <= 128 ? 1 : count / (dense ? 64 : 16);
    std::vector<int> starts;
    for (int start = 1; start <= count + 1; start += stride) starts.push_back(start);
    starts.push_back(count);
    starts.push_back(count + 1);
    for (const int start : starts) {
      table.lastPosition = std::max(start, 1);
      const test_support::CheckedFind both =
          test_support::findAndStep(table, unit.symbolCount, name);
      FUZZ_CHECK(both.stepped.found == found);
      FUZZ_CHECK(both.stepped.position == position);
      FUZZ_CHECK(both.result == both.stepped);
      FUZZ_CHECK(table.lastPosition == position);
      for (const auto& [probed, step] : both.probes) FUZZ_CHECK(probed >= 1 && probed <= count);
    }
    table.lastPosition = kept;
  }

  void checkCounts() const {
    FUZZ_CHECK(unit.symbolCount >= 0 && unit.symbolCount <= MAX_SYMBOLS);
    FUZZ_CHECK(unit.blockCount >= 0 && unit.blockCount <= MAX_BLOCKS);
    FUZZ_CHECK(unit.symbolCount == static_cast<int>(model.chains.size()));
    FUZZ_CHECK(unit.blockCount == model.blocks);
    FUZZ_CHECK(unit.notRecordedCount == model.notRecorded);
  }

  // The chain of the name at position holds the model's slots; its blocks are marked
  // as owned, and none may be owned twice.
  void checkChain(int position, const std::vector<int>& slots) {
    std::size_t slot = 0;
    for (int block = table.head(position); block != 0; block = pool.nextBlock[block]) {
      FUZZ_CHECK(block >= 1 && block <= unit.blockCount);
      // Not met before: a chain that runs into itself or into another is caught here.
      FUZZ_CHECK(owner[block] <= 0);
      owner[block] = position;
      for (const int number : pool.slots[block]) {
        FUZZ_CHECK(slot < slots.size() && number == slots[slot]);
        ++slot;
      }
    }
    FUZZ_CHECK(slot == slots.size());
    FUZZ_CHECK(test_support::chainNumbers(pool, table.head(position)) ==
               TableModel::numbers(slots));
  }

  // After one operation: the counts, and the name it worked on in its place with its
  // chain (-1 marks the blocks of other chains as not looked at).
  void checkName(std::string_view name) {
    checkCounts();
    const auto [found, position] = plainSearch(name);
    if (!found) return;
    FUZZ_CHECK(table.name(position) == name);
    owner.assign(MAX_BLOCKS + 1, -1);
    checkChain(position, model.chains.find(name)->second);
  }

  // The whole table: every name in order, every chain, every block in use owned once.
  void checkAll() {
    checkCounts();
    owner.assign(MAX_BLOCKS + 1, 0);
    int position = 1;
    for (const auto& [name, slots] : model.chains) {
      FUZZ_CHECK(table.name(position) == name);
      checkChain(position, slots);
      ++position;
    }
    for (int block = 1; block <= unit.blockCount; ++block) FUZZ_CHECK(owner[block] > 0);
  }
};

void run(Bytes& input, World& world) {
  std::string last;
  while (!input.empty()) {
    std::string name;
    switch (input.next() % 8) {
      case 0:
        world.startUnit();
        continue;
      case 1: {  // a name of raw bytes
        const int length = input.next() % 12 + 1;
        for (int i = 0; i < length; ++i) name.push_back(static_cast<char>(input.next()));
        world.record(name);
        break;
      }
      case 2:
      case 3: {  // a name from the pool, a few times over
        name = NAME_POOL[input.next() % std::size(NAME_POOL)];
        for (int times = input.next() % 16 + 1; times > 0; --times) world.record(name);
        break;
      }
      case 4: {  // a burst of new names, enough to fill the table
        for (int count = input.next(); count > 0; --count) {
          name = "G" + std::to_string(world.generated++);
          world.record(name);
        }
        break;
      }
      case 5:  // the statements go on
        world.line += input.next() % 4;
        continue;
      case 6:  // any number at all, 0 (the empty mark) included
        world.line = input.next() * 397;
        continue;
      case 7: {  // many occurrences of one name, enough to use up the pool
        name = NAME_POOL[input.next() % std::size(NAME_POOL)];
        for (int times = input.next() * 2 + 1; times > 0; --times) world.record(name);
        break;
      }
    }
    if (!name.empty()) {
      world.checkName(name);
      world.checkFind(name, false);
      last = name;
    }
  }
  world.checkAll();
  if (!last.empty()) world.checkFind(last, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh world for every input, so that a failing input fails again on its own;
  // the stale names and blocks that a unit start leaves are met within one input.
  World world;
  Bytes input(data, size);
  run(input, world);
  return 0;
}
