#include "views/unit_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fxref {
namespace {

TEST(FileLinesTest, TheRestOfALineCutAt255CharactersIsTheSameFileLine) {
  struct Case {
    std::vector<std::size_t> lengths;  // of the lines as read
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {{6, 72, 80}, {1, 2, 3}},
      {{255, 45, 10}, {1, 1, 2}},        // a line of 300 characters
      {{255, 255, 6, 7}, {1, 1, 1, 2}},  // of 510 and more
      {{255, 6}, {1, 1}},                // exactly 255 and its line end: an empty rest
      {{254, 255}, {1, 2}},
  };
  for (const Case& c : cases) {
    FileLines lines;
    std::vector<int> got;
    for (const std::size_t length : c.lengths) got.push_back(lines.next(length));
    EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.lengths);
  }
}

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

TEST(UnitRecordTest, HoldsTheRecordedWordsInByteOrderWithTheirStatementsAndLines) {
  UnitRecord unit(true);
  unit.begin(1);
  unit.line(10, 0, false);  // a comment before the first statement
  unit.line(11, 1, true);
  unit.word("SUBROUTINE", 1, true);
  unit.word("S", 1, true);
  unit.line(12, 1, false);  // its continuation line
  unit.word("npts", 1, true);
  unit.word("\xE9T\xE9", 1, true);
  unit.line(13, 2, true);
  unit.word("S", 2, true);
  unit.word("LOST", 2, false);
  unit.word("S", 2, true);
  unit.word("1", 2, true);
  unit.end(true);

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

TEST(UnitRecordTest, NamesOfEveryLengthAreInByteOrder) {
  // Names that share their first bytes, of one to twelve bytes, with bytes above 127.
  std::vector<std::string> names;
  for (const std::string stem : {"A", "AB", "B\xFF", "\xE9"}) {
    for (std::size_t length = 1; length <= 12; ++length) {
      std::string name = stem;
      while (name.size() < length) name += static_cast<char>('0' + (name.size() * 7 + length) % 10);
      names.push_back(name.substr(0, length));
      names.push_back(name.substr(0, length - 1) + "\x80");
    }
  }
  UnitRecord unit;
  unit.begin(1);
  unit.line(1, 1, true);
  for (const std::string& name : names) unit.word(name, 1, true);
  unit.end(true);
  std::sort(names.begin(), names.end());  // by unsigned bytes
  names.erase(std::unique(names.begin(), names.end()), names.end());
  ASSERT_EQ(unit.nameCount(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(unit.name(i).text, names[i]) << i;
  }
}

TEST(UnitRecordTest, TheTitleIsSettledWhenTheFirstStatementWithWordsHasEnded) {
  UnitRecord unit;
  unit.begin(3);
  unit.line(1, 1, true);  // an empty line: a statement without words
  EXPECT_FALSE(unit.titleReady());
  unit.line(2, 2, true);
  EXPECT_FALSE(unit.titleReady());
  unit.word(".NOT.", 2, true);
  unit.word("FUNCTION", 2, true);
  unit.line(3, 2, false);
  unit.word("F", 2, true);
  EXPECT_FALSE(unit.titleReady());
  unit.line(4, 3, true);
  EXPECT_TRUE(unit.titleReady());
  unit.word("X", 3, true);
  EXPECT_EQ(unit.title(), "FUNCTION F");
  // Settled: a later word does not change it.
  unit.end(true);
  EXPECT_EQ(unit.title(), "FUNCTION F");
  EXPECT_EQ(unit.number(), 3);
}

TEST(UnitRecordTest, ANewUnitStartsEmpty) {
  UnitRecord unit;
  unit.begin(1);
  unit.line(1, 1, true);
  unit.word("A", 1, true);
  unit.word("B", 1, false);
  unit.end(true);
  unit.begin(2);
  unit.line(2, 1, true);
  unit.word("B", 1, true);
  unit.end(false);
  EXPECT_EQ(dump(unit), "B:1@2");
  EXPECT_EQ(text(unit.lineDigits(2)), "2");
  EXPECT_EQ(unit.notRecorded(), 0);
  EXPECT_EQ(unit.firstLine(), 2);
  EXPECT_FALSE(unit.printed());
}

}  // namespace
}  // namespace fxref
