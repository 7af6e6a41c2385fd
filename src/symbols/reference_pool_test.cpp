#include "symbols/reference_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "symbols/symbol_table.h"
#include "testing/chain_numbers.h"
#include "testing/stepping_search.h"

namespace fxref {
namespace {

using Block = std::array<int, SLOTS_PER_BLOCK>;

class ReferenceRecordingTest : public ::testing::Test {
 protected:
  // Each record's own find must agree with the stepping search.
  void occurs(const std::string& name, const std::vector<int>& lines) {
    for (int line : lines) {
      const FindResult stepped = test_support::recordAndStep(table, unit.symbolCount, name, line);
      ASSERT_EQ(table.lastPosition, stepped.position) << name;
    }
  }

  // The position of a name that the table holds; find must agree with the stepping
  // search.
  int positionOf(const std::string& name) {
    const test_support::CheckedFind both = test_support::findAndStep(table, unit.symbolCount, name);
    EXPECT_EQ(both.result, both.stepped) << name;
    EXPECT_TRUE(both.result.found) << name;
    return both.result.found ? both.result.position : 0;
  }

  // The block numbers of the chain of a name that the table holds.
  std::vector<int> blocksOf(const std::string& name) {
    std::vector<int> blocks;
    const int position = positionOf(name);
    if (position == 0) return blocks;
    for (int block = table.head(position); block != 0; block = pool.nextBlock[block]) {
      blocks.push_back(block);
    }
    return blocks;
  }

  // The line numbers of a name's chain.
  std::vector<int> linesOf(const std::string& name) {
    const int position = positionOf(name);
    if (position == 0) return {};
    return test_support::chainNumbers(pool, table.head(position));
  }

  std::vector<std::string> names() const {
    std::vector<std::string> held;
    for (int k = 1; k <= unit.symbolCount; ++k) held.emplace_back(table.name(k));
    return held;
  }

  void startUnit() {
    unit.symbolCount = 0;
    unit.blockCount = 0;
    unit.notRecordedCount = 0;
  }

  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};
};

TEST_F(ReferenceRecordingTest, AHandedOutBlockIsClearedAndEndsItsChain) {
  unit.blockCount = 6;
  pool.slots[7] = {41, 42, 43, 44, 45};
  pool.nextBlock[7] = 9;
  EXPECT_EQ(pool.allocateBlock(12), 7);
  EXPECT_EQ(unit.blockCount, 7);
  EXPECT_EQ(pool.slots[7], (Block{12, 0, 0, 0, 0}));
  EXPECT_EQ(pool.nextBlock[7], 0);
}

// Chains laid out by hand, their blocks apart and out of order: the reader follows each
// from its head to the first empty slot or a nextBlock of 0, whichever comes first.
TEST_F(ReferenceRecordingTest, TheChainReaderStopsAtTheFirstEmptySlotOrTheLastBlock) {
  pool.slots[4] = {0, 0, 0, 0, 0};  // recorded only under line number 0
  pool.slots[5] = {1, 2, 3, 4, 5};  // full, and the last block of its chain
  pool.slots[6] = {6, 7, 8, 9, 10};
  pool.slots[2] = {11, 12, 0, 0, 0};
  pool.slots[8] = {21, 22, 23, 24, 25};
  pool.slots[3] = {0, 0, 0, 0, 0};    // a successor still empty
  pool.slots[9] = {31, 0, 32, 0, 0};  // what follows an empty slot is not read
  pool.nextBlock.fill(0);
  pool.nextBlock[6] = 2;
  pool.nextBlock[8] = 3;
  pool.nextBlock[9] = 5;
  const auto numbers = [this](int head) { return test_support::chainNumbers(pool, head); };
  EXPECT_EQ(numbers(4), std::vector<int>{});
  EXPECT_EQ(numbers(5), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(numbers(6), (std::vector<int>{6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(numbers(8), (std::vector<int>{21, 22, 23, 24, 25}));
  EXPECT_EQ(numbers(9), std::vector<int>{31});
}

TEST_F(ReferenceRecordingTest, ANewNameTakesOneFreshBlock) {
  occurs("N", {7});
  EXPECT_EQ(unit.symbolCount, 1);
  EXPECT_EQ(unit.blockCount, 1);
  EXPECT_EQ(blocksOf("N"), std::vector<int>{1});
  EXPECT_EQ(pool.slots[1], (Block{7, 0, 0, 0, 0}));
}

TEST_F(ReferenceRecordingTest, TheSixthOccurrenceTakesALinkedBlock) {
  occurs("A", {3, 3, 5, 8, 9, 12});
  EXPECT_EQ(blocksOf("A"), (std::vector<int>{1, 2}));
  EXPECT_EQ(pool.slots[1], (Block{3, 3, 5, 8, 9}));
  EXPECT_EQ(pool.slots[2], (Block{12, 0, 0, 0, 0}));
  EXPECT_EQ(pool.nextBlock[2], 0);
}

TEST_F(ReferenceRecordingTest, InterleavedNamesGetBlocksInTheOrderNeeded) {
  occurs("X", {1});
  occurs("Y", {1});
  occurs("X", {2, 3, 4, 5, 6});
  EXPECT_EQ(blocksOf("X"), (std::vector<int>{1, 3}));
  EXPECT_EQ(blocksOf("Y"), std::vector<int>{2});
  EXPECT_EQ(linesOf("X"), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(linesOf("Y"), std::vector<int>{1});
  EXPECT_EQ(unit.blockCount, 3);
}

TEST_F(ReferenceRecordingTest, InsertionsMoveNamesWithTheirHeads) {
  occurs("M", {1});
  occurs("Z", {2});  // after all others: nothing moves
  occurs("A", {3});  // before all others: everything moves up one place
  occurs("P", {4});
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "M", "P", "Z"}));
  EXPECT_EQ((std::vector<int>{table.head(1), table.head(2), table.head(3), table.head(4)}),
            (std::vector<int>{3, 1, 4, 2}));
}

TEST_F(ReferenceRecordingTest, ALineNumberZeroIsOverwrittenByTheNextOne) {
  occurs("K", {0});
  EXPECT_EQ(pool.slots[1], (Block{0, 0, 0, 0, 0}));
  occurs("K", {0, 4, 5});
  EXPECT_EQ(pool.slots[1], (Block{4, 5, 0, 0, 0}));
  EXPECT_EQ(unit.blockCount, 1);
}

// Wherever a 0 falls, the last block of the chain keeps its slot empty for the next
// number, and a block is taken only when a number finds the last one full.
TEST_F(ReferenceRecordingTest, AZeroAtABlocksEdgeLeavesItsSlotToTheNextNumber) {
  struct Row {
    std::vector<int> lines;
    std::vector<Block> blocks;
  };
  const std::vector<Row> rows = {
      {{1, 2, 3, 4, 5, 0}, {{1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}}},
      {{1, 2, 3, 4, 5, 0, 6, 0, 7}, {{1, 2, 3, 4, 5}, {6, 7, 0, 0, 0}}},
      {{0, 1, 2, 3, 4, 0, 5, 6}, {{1, 2, 3, 4, 5}, {6, 0, 0, 0, 0}}},
      {{1, 2, 3, 4, 0, 5, 0, 0, 6}, {{1, 2, 3, 4, 5}, {6, 0, 0, 0, 0}}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11},
       {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 0, 0, 0, 0}}},
  };
  for (const Row& row : rows) {
    startUnit();
    occurs("K", row.lines);
    const std::vector<int> blocks = blocksOf("K");
    ASSERT_EQ(blocks.size(), row.blocks.size());
    EXPECT_EQ(unit.blockCount, static_cast<int>(row.blocks.size()));
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      EXPECT_EQ(pool.slots[blocks[k]], row.blocks[k]) << "block " << k + 1;
    }
  }
}

TEST_F(ReferenceRecordingTest, ALaterUnitSeesNoneOfTheOldNumbers) {
  occurs("OLD", {1, 2, 3, 4, 5, 6, 7});
  startUnit();
  occurs("NEW", {9});
  occurs("NEW", {10, 11, 12, 13, 14});
  EXPECT_EQ(names(), std::vector<std::string>{"NEW"});
  EXPECT_EQ(linesOf("NEW"), (std::vector<int>{9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(pool.slots[2], (Block{14, 0, 0, 0, 0}));
}

TEST_F(ReferenceRecordingTest, NamesBeyondTheTableAreCountedNotStored) {
  std::vector<std::string> all;
  for (int i = 0; i < 800; ++i) {
    // Descending names, so every insertion goes to position 1 and moves the whole table.
    all.push_back("V" + std::to_string(9999 - i));
    occurs(all.back(), {1});
  }
  EXPECT_EQ(unit.symbolCount, MAX_SYMBOLS);
  EXPECT_EQ(unit.blockCount, MAX_SYMBOLS);
  EXPECT_EQ(unit.notRecordedCount, 50);
  const std::vector<std::string> held(all.rbegin() + 50, all.rend());
  EXPECT_EQ(names(), held);
  const test_support::CheckedFind lost =
      test_support::findAndStep(table, unit.symbolCount, all.back());
  EXPECT_EQ(lost.result, lost.stepped);
  EXPECT_FALSE(lost.result.found);

  // A known name still receives its occurrences.
  occurs(held.front(), {2});
  EXPECT_EQ(linesOf(held.front()), (std::vector<int>{1, 2}));
  EXPECT_EQ(unit.notRecordedCount, 50);
}

TEST_F(ReferenceRecordingTest, AFullPoolDropsOnlyWhatNeedsANewBlock) {
  // A fills every block but one, and B takes the last one.
  const int last = (MAX_BLOCKS - 1) * SLOTS_PER_BLOCK;
  for (int line = 1; line <= last; ++line) occurs("A", {line});
  occurs("B", {last + 1});
  ASSERT_EQ(unit.blockCount, MAX_BLOCKS);

  occurs("A", {last + 2});                                // A's chain is full: lost
  occurs("B", {last + 3, last + 4, last + 5, last + 6});  // B's last block has room
  occurs("B", {last + 7});                                // now B's chain is full: lost
  occurs("C", {last + 8});                                // a new name needs a block: lost
  EXPECT_EQ(unit.notRecordedCount, 3);
  EXPECT_EQ(unit.blockCount, MAX_BLOCKS);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(linesOf("A").size(), static_cast<std::size_t>(last));
  EXPECT_EQ(linesOf("A").back(), last);
  EXPECT_EQ(linesOf("B"), (std::vector<int>{last + 1, last + 3, last + 4, last + 5, last + 6}));
}

TEST_F(ReferenceRecordingTest, AFewBusyNamesFillThePoolAndTheRestIsCounted) {
  const std::vector<std::string> busy = {"I", "J", "K"};
  std::vector<std::vector<int>> recorded(busy.size());
  for (int line = 1; line <= 2000; ++line) {
    for (std::size_t n = 0; n < busy.size(); ++n) {
      occurs(busy[n], {line});
      recorded[n].push_back(line);
    }
  }
  EXPECT_EQ(unit.blockCount, MAX_BLOCKS);
  EXPECT_EQ(unit.notRecordedCount, 6000 - MAX_BLOCKS * SLOTS_PER_BLOCK);
  std::size_t kept = 0;
  for (std::size_t n = 0; n < busy.size(); ++n) {
    // Each chain holds the first of its occurrences, in order, and nothing after a loss.
    const std::vector<int> lines = linesOf(busy[n]);
    ASSERT_LE(lines.size(), recorded[n].size());
    EXPECT_EQ(lines, std::vector<int>(recorded[n].begin(), recorded[n].begin() + lines.size()));
    kept += lines.size();
  }
  EXPECT_EQ(kept, static_cast<std::size_t>(MAX_BLOCKS * SLOTS_PER_BLOCK));
}

}  // namespace
}  // namespace fxref
