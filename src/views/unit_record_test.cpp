#include "views/unit_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fxref {
namespace {

TEST(UnitTitleTest, NamesAUnitByItsFirstStatementUpToTheNameItDeclares) {
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"SUBROUTINE", "DGESVD", "JOBU", "JOBVT", "M"}, "SUBROUTINE DGESVD"},
      {{"DOUBLE", "PRECISION", "FUNCTION", "DLAMCH", "CMACH"}, "DOUBLE PRECISION FUNCTION DLAMCH"},
      {{"CHARACTER", "FUNCTION", "F", "X"}, "CHARACTER FUNCTION F"},
      {{"PROGRAM", "MAIN"}, "PROGRAM MAIN"},
      {{"subroutine", "sgemm", "transa"}, "subroutine sgemm"},
      {{"BLOCK", "DATA", "INIT"}, "BLOCK DATA INIT"},
      {{"BLOCK", "DATA"}, "BLOCK DATA"},
      {{"BLOCKDATA", "INIT", "X"}, "BLOCKDATA INIT"},
      {{"ENTRY", "E2", "A"}, "ENTRY E2"},
      {{"SUBROUTINE"}, "SUBROUTINE"},
      // Without a unit keyword near the front: the first three words.
      {{"DIMENSION", "A", "10", "B", "20"}, "DIMENSION A 10"},
      {{"X", "1"}, "X 1"},
      {{"INTEGER", "I", "J", "K", "FUNCTION"}, "INTEGER I J"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitTitle(c.words), c.expected) << ::testing::PrintToString(c.words);
  }
}

// A run's table as the views are handed it: the names in the order of the page, each
// with its entry.
class Table : public UnitTable {
 public:
  Table(std::vector<std::pair<std::string, int>> names) : names_(std::move(names)) {}
  int size() const override { return static_cast<int>(names_.size()); }
  std::string_view name(int position) const override {
    return names_[static_cast<std::size_t>(position - 1)].first;
  }
  int entry(int position) const override {
    return names_[static_cast<std::size_t>(position - 1)].second;
  }

 private:
  std::vector<std::pair<std::string, int>> names_;
};

// A compact form of the table: NAME:statement@line,... one name after the other.
std::string dump(const UnitRecord& unit) {
  std::string out;
  for (std::size_t i = 0; i < unit.nameCount(); ++i) {
    const UnitRecord::Name& name = unit.name(i);
    if (!out.empty()) out += ' ';
    out += std::string(name.text) + ":";
    for (std::size_t r = 0; r < name.references.size(); ++r) {
      if (r > 0) out += ',';
      out += std::to_string(name.references[r].statement) + "@" +
             std::to_string(name.references[r].line);
    }
  }
  return out;
}

std::string text(const Digits& digits) { return std::string(digits.text.data(), digits.size); }

TEST(UnitRecordTest, HoldsTheRecordedWordsInTheTablesOrderWithTheirStatementsAndLines) {
  UnitRecord unit(true);
  unit.begin(1);
  unit.line(10, 0, false);  // a comment before the first statement
  unit.line(11, 1, true);
  unit.word("SUBROUTINE", 1, 0);
  unit.word("S", 1, 1);
  unit.line(12, 1, false);  // its continuation line
  unit.word("npts", 1, 2);
  unit.word("\xE9T\xE9", 1, 3);
  unit.line(13, 2, true);
  unit.word("S", 2, 1);
  unit.word("LOST", 2, -1);
  unit.word("S", 2, 1);
  unit.word("1", 2, 4);
  unit.end(true, Table({{"1", 4}, {"S", 1}, {"SUBROUTINE", 0}, {"npts", 2}, {"\xE9T\xE9", 3}}));

  EXPECT_EQ(dump(unit), "1:2@13 S:1@11,2@13,2@13 SUBROUTINE:1@11 npts:1@12 \xE9T\xE9:1@12");
  EXPECT_EQ(unit.notRecorded(), 1);
  EXPECT_EQ(unit.firstLine(), 10);
  EXPECT_EQ(unit.lastLine(), 13);
  EXPECT_EQ(unit.statements(), 2);
  EXPECT_TRUE(unit.printed());
  EXPECT_EQ(unit.title(), "SUBROUTINE S");
  // Each name's link, made when the unit met it (S second: b), its text in HTML.
  EXPECT_EQ(unit.name(1).link, "<a href=#b>S</a>");
  EXPECT_EQ(unit.name(1).id(), "b");
  EXPECT_EQ(unit.name(4).link, "<a href=#d>\xCE\x98T\xCE\x98</a>");
  EXPECT_EQ(unit.name(4).html(), "\xCE\x98T\xCE\x98");
  // The digits of the unit's numbers, and of others when asked.
  EXPECT_EQ(text(unit.statementDigits(0)), "0");
  EXPECT_EQ(text(unit.statementDigits(2)), "2");
  EXPECT_EQ(text(unit.statementDigits(31)), "31");
  EXPECT_EQ(text(unit.lineDigits(10)), "10");
  EXPECT_EQ(text(unit.lineDigits(13)), "13");
  EXPECT_EQ(text(unit.lineDigits(9)), "9");
  EXPECT_EQ(text(unit.lineDigits(1234567)), "1234567");
}

TEST(UnitRecordTest, TheNamesStandAsTheTableOrdersThem) {
  // Whatever the order the unit met them in, and also for the names of a table that
  // the run stopped in.
  for (const bool printed : {true, false}) {
    UnitRecord unit;
    unit.begin(1);
    unit.line(1, 1, true);
    for (const auto& [name, entry] :
         std::vector<std::pair<std::string, int>>{{"B", 0}, {"A", 1}, {"C", 2}, {"A", 1}}) {
      unit.word(name, 1, entry);
    }
    unit.end(printed, Table({{"C", 2}, {"A", 1}, {"B", 0}}));
    EXPECT_EQ(dump(unit), "C:1@1 A:1@1,1@1 B:1@1");
    EXPECT_EQ(unit.entry(1).text, "A");
    EXPECT_EQ(unit.printed(), printed);
  }
}

TEST(UnitRecordTest, TheTitleIsSettledWhenTheFirstStatementWithWordsHasEnded) {
  UnitRecord unit;
  unit.begin(3);
  unit.line(1, 1, true);  // an empty line: a statement without words
  EXPECT_FALSE(unit.titleReady());
  unit.line(2, 2, true);
  EXPECT_FALSE(unit.titleReady());
  unit.word(".NOT.", 2, 0);
  unit.word("FUNCTION", 2, 1);
  unit.line(3, 2, false);
  unit.word("F", 2, 2);
  EXPECT_FALSE(unit.titleReady());
  unit.line(4, 3, true);
  EXPECT_TRUE(unit.titleReady());
  unit.word("X", 3, 3);
  EXPECT_EQ(unit.title(), "FUNCTION F");
  // Settled: a later word does not change it.
  unit.end(true, Table({}));
  EXPECT_EQ(unit.title(), "FUNCTION F");
  EXPECT_EQ(unit.number(), 3);
}

TEST(UnitRecordTest, ANewUnitStartsEmpty) {
  UnitRecord unit;
  unit.begin(1);
  unit.line(1, 1, true);
  unit.word("A", 1, 0);
  unit.word("B", 1, -1);
  unit.end(true, Table({{"A", 0}}));
  unit.begin(2);
  unit.line(2, 1, true);
  unit.word("B", 1, 0);
  unit.end(false, Table({{"B", 0}}));
  EXPECT_EQ(dump(unit), "B:1@2");
  EXPECT_EQ(text(unit.lineDigits(2)), "2");
  EXPECT_EQ(unit.notRecorded(), 0);
  EXPECT_EQ(unit.firstLine(), 2);
  EXPECT_FALSE(unit.printed());
}

}  // namespace
}  // namespace fxref
