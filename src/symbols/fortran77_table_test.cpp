#include "symbols/fortran77_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fxref {
namespace {

using analyser::Role;

analyser::Reference at(int fileLine, Role role = Role::Used) {
  return {"", role, 0, fileLine, 7, 1};
}

std::vector<std::string> pageOrder(Fortran77Table& table) {
  table.sort();
  std::vector<std::string> words;
  for (int position = 1; position <= table.size(); ++position) {
    const Fortran77Table::Word& word = table.word(position);
    words.push_back(std::string(word.label ? "label " : "") + std::string(table.text(word)));
  }
  return words;
}

// The names in byte order, then the labels by their numbers; a label and the integer
// constant of its digits are two rows.
TEST(Fortran77Table, NamesInByteOrderThenLabelsInNumericOrder) {
  Fortran77Table table;
  table.record("X", false, 1, at(1));
  table.record("10010", true, 2, at(2, Role::LabelReferenced));
  table.record("10", false, 2, at(2, Role::Constant));
  table.record("2", true, 3, at(3, Role::LabelDefined));
  table.record("10", true, 4, at(4, Role::LabelReferenced));
  table.record("LWORK_CGEBRD_MN", false, 4, at(4));
  table.record("LWORK_CGEBRD_M", false, 5, at(5));
  EXPECT_EQ(pageOrder(table),
            (std::vector<std::string>{"10", "LWORK_CGEBRD_M", "LWORK_CGEBRD_MN", "X", "label 2",
                                      "label 10", "label 10010"}));
}

// A word's references stay in the order recorded, each with its number and role.
TEST(Fortran77Table, ReferencesInOrderWithTheirRoles) {
  Fortran77Table table;
  const int x = table.record("X", false, 1, at(1, Role::Declared));
  table.record("Y", false, 2, at(2, Role::Set));
  EXPECT_EQ(table.record("X", false, 3, at(3, Role::Set)), x);
  EXPECT_EQ(table.record("X", false, 3, at(4, Role::Argument)), x);
  table.sort();
  const Fortran77Table::Word& word = table.word(1);
  ASSERT_EQ(table.text(word), "X");
  std::vector<std::pair<int, Role>> seen;
  for (int i = word.first; i >= 0; i = table.reference(i).next) {
    seen.emplace_back(table.reference(i).number, table.reference(i).role);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, Role>>{
                      {1, Role::Declared}, {3, Role::Set}, {3, Role::Argument}}));
}

// Far more words than the table first has room for, in unit after unit: every word
// keeps its entry, and a unit finds nothing of the one before.
TEST(Fortran77Table, GrowsWithoutLimitAndIsClearedForTheNextUnit) {
  Fortran77Table table;
  for (int unit = 0; unit < 3; ++unit) {
    table.clear();
    const int count = 5000 * (unit + 1);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(table.record("N" + std::to_string(unit) + "_" + std::to_string(i), false, i,
                             at(i)),
                i);
    }
    for (int i = 0; i < count; i += 7) {
      ASSERT_EQ(table.record("N" + std::to_string(unit) + "_" + std::to_string(i), false, i,
                             at(i)),
                i);
    }
    // A word of the unit before is new in this one.
    if (unit > 0) {
      EXPECT_EQ(table.record("N0_1", false, 1, at(1)), count);
    }
    table.sort();
    EXPECT_EQ(table.size(), count + (unit > 0 ? 1 : 0));
  }
}

// The unit's names give the words their class, type and attributes; the words that are
// no names (keywords, constants, operators) stay undescribed.
TEST(Fortran77Table, TheUnitsNamesDescribeItsWords) {
  Fortran77Table table;
  table.record("REAL", false, 1, at(1, Role::Keyword));
  table.record("A", false, 1, at(1, Role::Declared));
  table.record("100", true, 2, at(2, Role::LabelDefined));
  const std::vector<std::string> bounds{"dummy", "(N)"};
  const analyser::UnitName names[] = {
      {"A", analyser::NameClass::Array, "REAL", false, bounds},
      {"100", analyser::NameClass::Label, {}, false, {}},
  };
  table.describe(names);
  table.sort();
  ASSERT_EQ(table.size(), 3);
  EXPECT_EQ(table.text(table.word(1)), "A");
  EXPECT_TRUE(Fortran77Table::isName(table.word(1)));
  EXPECT_EQ(table.word(1).nameClass, analyser::NameClass::Array);
  EXPECT_EQ(table.word(1).type, "REAL");
  EXPECT_EQ(table.word(1).attributes, bounds);
  EXPECT_FALSE(Fortran77Table::isName(table.word(2)));  // REAL
  EXPECT_TRUE(Fortran77Table::isName(table.word(3)));   // label 100
}

// A reference that carries the analyser's symbol goes to the entry of that symbol's
// first reference; once the analyser's unit has ended (forgetSymbols) or the table is
// cleared, the same number is another name's, and goes by its text again.
TEST(Fortran77Table, ASymbolFindsItsWordUntilItsUnitEnds) {
  const auto named = [](std::int32_t symbol, Role role = Role::Used) {
    analyser::Reference reference = at(1, role);
    reference.symbol = symbol;
    return reference;
  };
  Fortran77Table table;
  const int x = table.record("X", false, 1, named(0, Role::Declared));
  const int total = table.record("TOTAL", false, 1, named(1, Role::Declared));
  EXPECT_NE(x, total);
  EXPECT_EQ(table.record("X", false, 2, named(0, Role::Set)), x);
  EXPECT_EQ(table.record("TOTAL", false, 2, named(1)), total);
  // The word without the symbol, and the symbol's word, are one entry.
  EXPECT_EQ(table.record("X", false, 3, at(3)), x);
  // A label of the same digits as a name's text goes by its text.
  const int label = table.record("10", true, 4, named(0, Role::LabelDefined));
  EXPECT_NE(label, x);
  table.forgetSymbols();
  const int y = table.record("Y", false, 5, named(0));
  EXPECT_NE(y, x);
  EXPECT_EQ(table.record("X", false, 5, named(1)), x);
  EXPECT_EQ(table.record("Y", false, 6, named(0)), y);
  table.clear();
  EXPECT_EQ(table.record("Z", false, 1, named(0)), 0);
  EXPECT_EQ(table.record("Y", false, 1, named(1)), 1);
  EXPECT_EQ(pageOrder(table), (std::vector<std::string>{"Y", "Z"}));
}

// Words that differ only in their last byte, in their length (a blank or a zero byte
// more), or in being a label are each their own entry, however short or long: those
// of one character, those short enough to be held by their bytes alone, and longer
// ones; and each finds its entry again after the table has grown.
TEST(Fortran77Table, WordsOfEveryLengthKeepTheirOwnEntries) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, bool>> words = {
      {"A", false},         {"B", false},         {"1", false},         {"1", true},
      {"AB", false},        {"AC", false},        {"10", false},        {"10", true},
      {"A ", false},        {"A\0"s, false},      {"ABCDEFG", false},   {"ABCDEFH", false},
      {"ABCDEF", false},    {"ABCDEF\0"s, false}, {"ABCDEFGH", false},  {"ABCDEFGI", false},
      {"ABCDEFGHI", false}, {"1234567", true},    {"1234567", false},   {"12345678", true},
      {"12345678", false},  {"*", false},         {"**", false},        {".EQ.", false},
  };
  Fortran77Table table;
  std::vector<int> entries;
  for (const auto& [word, label] : words) {
    entries.push_back(table.record(word, label, 1, at(1)));
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i].first);
    EXPECT_EQ(entries[i], static_cast<int>(i));
  }
  // Enough other words to make the table grow more than once.
  for (int i = 0; i < 3000; ++i) table.record("W" + std::to_string(i), false, 2, at(2));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i].first);
    EXPECT_EQ(table.record(words[i].first, words[i].second, 3, at(3)), static_cast<int>(i));
  }
}

// Page order decided past the first eight bytes, by bytes of any value (compared
// without sign), and with a word before the longer ones it begins (also when what
// follows is a zero byte); labels by their numbers however long.
TEST(Fortran77Table, PageOrderOfWordsThatShareTheirFirstBytes) {
  using namespace std::string_literals;
  Fortran77Table table;
  const std::vector<std::pair<std::string, bool>> recorded = {
      {"ABCDEFGHJ", false}, {"ABCDEFGHI", false}, {"ABCDEFGH", false}, {"ABCDEFG\xC3"s, false},
      {"ABCDEFG", false},   {"ABCDEFG\0"s, false}, {"\xC3X"s, false}, {"Z", false},
      {"ABCDEFGHIJ", false}, {"100000000", true},  {"99999999", true},  {"12345678", true},
      {"2", true},          {"12345679", true},   {"0", false},        {"", false},
  };
  for (const auto& [word, label] : recorded) table.record(word, label, 1, at(1));
  EXPECT_EQ(pageOrder(table), (std::vector<std::string>{
                                  "", "0", "ABCDEFG", "ABCDEFG\0"s, "ABCDEFGH", "ABCDEFGHI",
                                  "ABCDEFGHIJ", "ABCDEFGHJ", "ABCDEFG\xC3"s, "Z", "\xC3X"s,
                                  "label 2", "label 12345678", "label 12345679",
                                  "label 99999999", "label 100000000"}));
}

}  // namespace
}  // namespace fxref
