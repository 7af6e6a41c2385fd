#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/chain_numbers.h"
#include "testing/stepping_search.h"
#include "testing/table_loader.h"

namespace fxref {
namespace {

using test_support::CheckedFind;
using test_support::NameOrder;
using test_support::Probes;

// One lookup: the name sought, the lastPosition it starts from, the (position, step)
// of every probe, and the outcome.
struct ProbeCase {
  const char* sought;
  int lastPosition;
  Probes probes;
  bool found;
  int position;
};

class SymbolTableTest : public ::testing::Test {
 protected:
  // Fills the table directly, as record would have left it.
  void load(const std::vector<std::string>& sorted) {
    test_support::TableLoader::load(table, unit, sorted);
  }

  // A find from lastPosition, which must give the stepping search's answer and leave
  // lastPosition at its position; the search's probes are kept in probes.
  FindResult findFrom(int lastPosition, const std::string& name) {
    table.lastPosition = lastPosition;
    return find(name);
  }
  FindResult find(const std::string& name) {
    CheckedFind both = test_support::findAndStep(table, unit.symbolCount, name);
    EXPECT_EQ(both.result, both.stepped) << name;
    EXPECT_EQ(table.lastPosition, both.result.position) << name;
    probes = std::move(both.probes);
    return both.result;
  }

  // A record, whose own find must give what the stepping search gives from the same
  // lastPosition: the name then stands at that position, and is new exactly when it was
  // not found (unless the table or the pool is full: then nothing is inserted).
  void record(const std::string& name, int line) {
    const int countBefore = unit.symbolCount;
    const bool full = countBefore == MAX_SYMBOLS || unit.blockCount == MAX_BLOCKS;
    const FindResult stepped = test_support::recordAndStep(table, countBefore, name, line);
    EXPECT_EQ(table.lastPosition, stepped.position) << name;
    if (!stepped.found && full) {
      EXPECT_EQ(unit.symbolCount, countBefore) << name;
      return;
    }
    EXPECT_EQ(unit.symbolCount, countBefore + (stepped.found ? 0 : 1)) << name;
    EXPECT_EQ(table.name(stepped.position), name);
  }

  void expectLookup(const ProbeCase& row) {
    SCOPED_TRACE(std::string(row.sought) + " from " + std::to_string(row.lastPosition));
    const FindResult result = findFrom(row.lastPosition, row.sought);
    EXPECT_EQ(probes, row.probes);
    EXPECT_EQ(result, (FindResult{row.found, row.position}));
  }

  // The line numbers of the chain at a position.
  std::vector<int> chainAt(int position) const {
    return test_support::chainNumbers(pool, table.head(position));
  }

  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};
  Probes probes;
};

TEST_F(SymbolTableTest, FiveNamesAreProbedStepByStep) {
  load({"AMAX", "CSUM", "IDX", "NPTS", "XLIM"});
  const std::vector<ProbeCase> rows = {
      {"A1", 1, {{4, 3}, {2, -2}, {1, -1}}, false, 1},
      {"A1", 5, {{5, 3}, {3, -2}, {2, -1}, {1, -1}}, false, 1},
      {"CSUM", 3, {{5, 3}, {3, -2}, {2, -1}}, true, 2},
      {"DX", 1, {{4, 3}, {2, -2}, {3, 1}}, false, 3},
      {"DX", 3, {{5, 3}, {3, -2}, {2, -1}}, false, 3},
      {"IDX", 3, {{5, 3}, {3, -2}}, true, 3},
      {"NPTS", 1, {{4, 3}}, true, 4},
      {"NPT", 1, {{4, 3}, {2, -2}, {3, 1}, {4, 1}}, false, 4},
      {"NPTS2", 3, {{5, 3}, {3, -2}, {4, 1}, {5, 1}}, false, 5},
      {"YMIN", 3, {{5, 3}}, false, 6},
      {"amax", 1, {{4, 3}, {5, 1}}, false, 6},
  };
  for (const ProbeCase& row : rows) expectLookup(row);
}

TEST_F(SymbolTableTest, TwoNamesAlwaysProbePositionTwoFirst) {
  load({"A1", "C1"});
  for (int start = 1; start <= 3; ++start) {
    const std::vector<ProbeCase> rows = {
        {"B1", start, {{2, 2}, {1, -1}}, false, 2},
        {"D1", start, {{2, 2}}, false, 3},
        {"A1", start, {{2, 2}, {1, -1}}, true, 1},
        {"A0", start, {{2, 2}, {1, -1}}, false, 1},
    };
    for (const ProbeCase& row : rows) expectLookup(row);
  }
}

TEST_F(SymbolTableTest, EmptyAndOneNameTablesNeedNoStepping) {
  expectLookup({"K1", 7, {}, false, 1});
  load({"K2"});
  const std::vector<ProbeCase> rows = {
      {"K1", 7, {}, false, 1},
      {"K2", 7, {}, true, 1},
      {"K3", 7, {}, false, 2},
      {"k2", 7, {}, false, 2},
  };
  for (const ProbeCase& row : rows) expectLookup(row);
}

TEST_F(SymbolTableTest, SeventeenNamesRaiseAProbeBelowOneToOne) {
  std::vector<std::string> names;
  for (char c = 'B'; c < 'B' + 17; ++c) names.push_back(std::string(1, c));
  load(names);
  expectLookup({"A", 1, {{10, 9}, {5, -5}, {2, -3}, {1, -2}}, false, 1});
}

// Digits before upper case before lower case, prefixes first, bytes from 128 last: a
// signed comparison would put the last two first and the search would lose them.
TEST_F(SymbolTableTest, NameOrderIsUnsignedBytesWithPrefixesFirst) {
  const std::vector<std::string> ascending = {"1",  "9", "A", "NPT",  "NPTS", "X",    "X1",
                                              "XA", "Y", "a", "npts", "z",    "\x80", "\xff"};
  load(ascending);
  const int count = static_cast<int>(ascending.size());
  for (int start = 1; start <= count + 1; ++start) {
    for (int k = 1; k <= count; ++k) {
      const FindResult result = findFrom(start, ascending[k - 1]);
      EXPECT_TRUE(result.found) << ascending[k - 1] << " from " << start;
      EXPECT_EQ(result.position, k) << ascending[k - 1] << " from " << start;
    }
  }
}

// Names of up to eight bytes and longer ones, sharing their first bytes, with zeros and
// high codes among them (AB followed by zeros has the key of AB); the second unit meets
// them in another order, so each text takes the place of one of a different length.
TEST_F(SymbolTableTest, NamesOfAnyLengthKeepTheirTextsFromUnitToUnit) {
  const std::string zero("AB\0D", 4);
  const std::string padded("AB\0", 3);
  const std::string twice("AB\0\0", 4);
  const std::vector<std::vector<std::string>> units = {
      {"ABCDEFGHIJ", "ABCDEFGH", "ABCDEFG", zero, "ABCDEFGHI", "ABCDEFGHIJKLMNOPQ", "\xff\xfe",
       twice, "AB", padded},
      {padded, "AB", "ABCDEFGHIJKLMNOPQ", "\xff\xfe", "ABCDEFGHI", zero, "ABCDEFGH", twice,
       "ABCDEFGHIJ", "ABCDEFG"},
  };
  for (const std::vector<std::string>& names : units) {
    unit.symbolCount = 0;
    unit.blockCount = 0;
    for (const std::string& name : names) record(name, 1);
    for (const std::string& name : names) record(name, 2);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), NameOrder{});
    ASSERT_EQ(unit.symbolCount, static_cast<int>(sorted.size()));
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      EXPECT_EQ(table.name(static_cast<int>(k) + 1), sorted[k]) << "position " << k + 1;
      EXPECT_EQ(chainAt(static_cast<int>(k) + 1), (std::vector<int>{1, 2})) << sorted[k];
    }
  }
}

// A full table of names that share their first eight bytes and their size, so that
// every one has the same key and stands in the same run of the index; then a unit that
// meets half of them again in another order, among the stale entries of the first.
TEST_F(SymbolTableTest, AFullTableOfNamesSharingTheirKeyIsKeptApart) {
  std::vector<std::string> names;
  for (int i = 0; i < MAX_SYMBOLS; ++i) names.push_back("COMMONAB" + std::to_string(1000 + i * 7));
  std::mt19937 random(7);
  for (const std::size_t kept : {names.size(), names.size() / 2}) {
    unit.symbolCount = 0;
    unit.blockCount = 0;
    unit.notRecordedCount = 0;
    std::shuffle(names.begin(), names.end(), random);
    const std::vector<std::string> met(names.begin(), names.begin() + static_cast<long>(kept));
    for (const std::string& name : met) record(name, 1);
    for (const std::string& name : met) record(name, 2);
    record("COMMONAB0000", 3);  // a new name: the table is full only the first time
    std::vector<std::string> sorted = met;
    if (kept < names.size()) sorted.push_back("COMMONAB0000");
    std::sort(sorted.begin(), sorted.end(), NameOrder{});
    ASSERT_EQ(unit.symbolCount, static_cast<int>(sorted.size()));
    EXPECT_EQ(unit.notRecordedCount, kept < names.size() ? 0 : 1);
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      ASSERT_EQ(table.name(static_cast<int>(k) + 1), sorted[k]);
      const FindResult result = find(sorted[k]);
      EXPECT_TRUE(result.found && result.position == static_cast<int>(k) + 1) << sorted[k];
      const std::vector<int> lines =
          sorted[k] == "COMMONAB0000" ? std::vector<int>{3} : std::vector<int>{1, 2};
      EXPECT_EQ(chainAt(static_cast<int>(k) + 1), lines) << sorted[k];
    }
    // Absent names with the same key: one of the names left out, and longer and shorter
    // ones.
    for (const std::string& sought :
         {names.back(), names.back() + "0", names.back().substr(0, 11)}) {
      const auto bound = std::lower_bound(sorted.begin(), sorted.end(), sought, NameOrder{});
      const bool present = bound != sorted.end() && *bound == sought;
      const FindResult result = find(sought);
      EXPECT_EQ(result.found, present) << sought;
      EXPECT_EQ(result.position, static_cast<int>(bound - sorted.begin()) + 1) << sought;
    }
  }
}

std::string randomName(std::mt19937& random) {
  static const std::string alphabet = {'0', 'A', 'B', 'Z', 'a', 'z', '\x7f', '\x80', '\xfe'};
  std::uniform_int_distribution<int> length(1, 4);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::string name(length(random), ' ');
  for (char& c : name) c = alphabet[letter(random)];
  return name;
}

// Whatever lastPosition holds, the stepping search gives what a plain search of the
// sorted names gives, never probing outside the table, and find gives the same: every
// start on every size to 60, a spread of starts on larger tables up to a full one.
TEST_F(SymbolTableTest, FindsWhatTheSteppingSearchFindsFromEveryStart) {
  std::mt19937 random(1234);
  std::vector<int> sizes;
  for (int size = 0; size <= 60; ++size) sizes.push_back(size);
  for (const int size : {97, 128, 377, MAX_SYMBOLS}) sizes.push_back(size);
  for (const int size : sizes) {
    std::set<std::string, NameOrder> chosen;
    while (static_cast<int>(chosen.size()) < size) chosen.insert(randomName(random));
    const std::vector<std::string> sorted(chosen.begin(), chosen.end());
    load(sorted);

    std::vector<std::string> sought;
    for (std::size_t k = 0; k < sorted.size(); k += 1 + sorted.size() / 64) {
      const std::string& name = sorted[k];
      sought.push_back(name);
      sought.push_back(name + '\x80');
      sought.push_back(name.substr(0, name.size() - 1) + "0");
      if (name.size() > 1) sought.push_back(name.substr(0, name.size() - 1));
    }
    if (!sorted.empty()) sought.push_back(sorted.back());
    for (int i = 0; i < 20; ++i) sought.push_back(randomName(random));

    // Every start from 1 to size + 1 up to 60 names; above, a spread with both ends.
    const int stride = size <= 60 ? 1 : 1 + size / 40;
    std::vector<int> starts;
    for (int start = 1; start <= size + 1; start += stride) starts.push_back(start);
    for (const int start : {size, size + 1}) starts.push_back(std::max(start, 1));
    for (const int start : starts) {
      for (const std::string& name : sought) {
        SCOPED_TRACE("size " + std::to_string(size) + " start " + std::to_string(start));
        const auto bound = std::lower_bound(sorted.begin(), sorted.end(), name, NameOrder{});
        const int expected = static_cast<int>(bound - sorted.begin()) + 1;
        const bool present = bound != sorted.end() && *bound == name;
        Probes stepped;
        const FindResult fromTheList = test_support::steppingSearch(
            size, start, name, [&sorted](int k) -> const std::string& { return sorted[k - 1]; },
            stepped);
        ASSERT_EQ(fromTheList, (FindResult{present, expected}));
        for (const auto& [position, step] : stepped) {
          ASSERT_TRUE(position >= 1 && position <= size);
        }
        ASSERT_EQ(stepped.empty(), size < 2);
        ASSERT_EQ(findFrom(start, name), fromTheList);
        ASSERT_EQ(probes, stepped);
      }
    }
  }
}

// Random occurrences over several units, against a plain ordered map of chains. The
// units share the arrays, so later ones meet stale names and blocks.
TEST_F(SymbolTableTest, RecordedUnitsMatchAPlainModel) {
  std::mt19937 random(99);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 120; ++i) vocabulary.push_back(randomName(random));
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::uniform_int_distribution<int> advance(0, 2);

  for (int unitNumber = 0; unitNumber < 6; ++unitNumber) {
    unit.symbolCount = 0;
    unit.blockCount = 0;
    std::map<std::string, std::vector<int>, NameOrder> model;
    int line = 0;
    for (int i = 0; i < 1500; ++i) {
      line += advance(random);
      const std::string& name = vocabulary[pick(random)];
      record(name, line);
      std::vector<int>& lines = model[name];
      if (line != 0) lines.push_back(line);
    }
    ASSERT_EQ(unit.notRecordedCount, 0);
    ASSERT_EQ(unit.symbolCount, static_cast<int>(model.size())) << "unit " << unitNumber;
    int position = 1;
    int blocks = 0;
    for (const auto& [name, lines] : model) {
      SCOPED_TRACE("unit " + std::to_string(unitNumber) + " position " + std::to_string(position));
      EXPECT_EQ(table.name(position), name);
      EXPECT_EQ(chainAt(position), lines);
      const FindResult result = find(name);
      EXPECT_TRUE(result.found && result.position == position);
      blocks += std::max<int>(1, (static_cast<int>(lines.size()) + 4) / 5);
      ++position;
    }
    EXPECT_EQ(unit.blockCount, blocks);
  }
}

}  // namespace
}  // namespace fxref
