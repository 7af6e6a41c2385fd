#include "source/statement_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/random_text.h"

namespace fxref {
namespace {

// Stores a source line the way the line reader hands it on: padded to six characters,
// with column 6 (the continuation mark) blanked.
std::string asStored(std::string line) {
  if (line.size() < 6) line.resize(6, ' ');
  line[5] = ' ';
  return line;
}

class StatementTextTest : public ::testing::Test {
 protected:
  std::string prepareFresh(const std::string& line) {
    statement.assign(asStored(line));
    statement.prepare();
    return std::string(statement.text());
  }

  std::string prepareRest(const std::string& text) {
    statement.assignRest(text);
    statement.prepare();
    return std::string(statement.text());
  }

  StatementText statement;
};

struct Case {
  std::string line;
  std::string prepared;
};

TEST_F(StatementTextTest, PreparesAFreshLine) {
  const std::string wide = "      X = " + std::string(62, 'A') + "00010000";
  ASSERT_EQ(wide.size(), 80u);
  const std::vector<Case> cases = {
      {"      X = 1", "X = 1 "},
      // Columns 73 to 80 (a sequence number) go before anything else; column 72 stays.
      {wide, "X = " + std::string(62, 'A') + " "},
      // A label keeps its field; the two blanks in front of it join into one.
      {"  100 CONTINUE", " 100 CONTINUE "},
      // Column 6 is blanked before the text gets here, so the label field is blank.
      {"     1     A = B", " A = B "},
      {"", " "},
      {"      ", " "},
      {"                    ", " "},
      {"    5 X=1", " 5 X=1 "},
      // A tab is ordinary text, so this label field is not blank.
      {"\t     X = 1", "\t X = 1 "},
      {"      CALL F(\"A B\", X)", "CALL F(, X) "},
      {"      X = A\"X\"B", "X = AB "},
      {"      X = \"ABC", "X = \"ABC "},
      {"      X = 'IT''S'", "X = "},
      // The double quotes pair first and take Y' Z along; the apostrophes then take XW.
      {"      Q = 'X\"Y' Z\"W'", "Q = "},
      {"      X = \"A\" B \"C", "X = B \"C "},
      {"      X = 'ABC", "X = 'ABC "},
      {"      A = 'B' // 'C' // 'D", "A = // // 'D "},
      {"      A  =   B   ", "A = B "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepareFresh(c.line), c.prepared) << "line: [" << c.line << "]";
  }
}

TEST_F(StatementTextTest, LaterCallsOnlyRemoveStringsAndJoinBlanks) {
  const std::vector<Case> cases = {
      // The blanks around a replaced operator join.
      {"IF (A   B) GOTO 10 ", "IF (A B) GOTO 10 "},
      {"L = A  B ", "L = A B "},
      // No cut, no blank appended, no label field removed.
      {"      X" + std::string(80, 'Y'), " X" + std::string(80, 'Y')},
      {"", ""},
      {"X = 'A' \"B\" ", "X = "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepareRest(c.line), c.prepared) << "text: [" << c.line << "]";
  }
}

// The steps as they are stated, one removal at a time, to hold the in-place version to.
std::string prepareStepByStep(std::string text, bool needLine) {
  if (needLine) {
    if (text.size() > 72) text.resize(72);
    text += ' ';
    if (text.compare(0, 6, "      ") == 0) text.erase(0, 6);
  }
  for (;;) {
    for (char quote : {'"', '\''}) {
      for (;;) {
        const auto first = text.find(quote);
        if (first == std::string::npos) break;
        const auto second = text.find(quote, first + 1);
        if (second == std::string::npos) break;
        text.erase(first, second - first + 1);
      }
    }
    const auto pair = text.find("  ");
    if (pair == std::string::npos) return text;
    if (text.find_first_not_of(' ', pair) == std::string::npos) {
      text.resize(pair + 1);
      return text;
    }
    text.erase(pair + 1, 1);
  }
}

std::string randomLine(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"A",      "X", "Q",  "1",  "5",  " ",  " ", "  ",
                                                  "      ", "'", "''", "\"", ".",  ",",  "(", ")",
                                                  "=",      "*", "+",  "\t", "IT", "END"};
  return test_support::randomText(random, pieces, 40);
}

TEST_F(StatementTextTest, RandomLinesMeetThePostconditions) {
  std::mt19937 random(20240314);
  for (int n = 0; n < 4000; ++n) {
    const std::string line = randomLine(random);
    const std::string prepared = prepareFresh(line);
    SCOPED_TRACE("line: [" + line + "] prepared: [" + prepared + "]");
    ASSERT_TRUE(prepared.empty() || prepared.back() == ' ');
    ASSERT_EQ(prepared.find("  "), std::string::npos);
    ASSERT_LE(std::count(prepared.begin(), prepared.end(), '"'), 1);
    ASSERT_LE(std::count(prepared.begin(), prepared.end(), '\''), 1);
    ASSERT_LE(prepared.size(), 73u);
    ASSERT_EQ(prepared, prepareStepByStep(asStored(line), true));
    // Nothing is left to do for a second call.
    ASSERT_EQ(prepareRest(prepared), prepared);
  }
}

TEST_F(StatementTextTest, ATailOfThePreparedTextStaysAndAnyOtherTextIsPrepared) {
  ASSERT_EQ(prepareFresh("      X = 'A' // Y"), "X = // Y ");
  // Only the first call after a line was put there cuts it and appends the blank.
  statement.prepare();
  EXPECT_EQ(statement.text(), "X = // Y ");
  // The scanner cuts tokens off the front.
  statement.dropFront(2);
  statement.prepare();
  EXPECT_EQ(statement.text(), "= // Y ");
  // Text put there otherwise is prepared, even when it is no longer than before.
  EXPECT_EQ(prepareRest("A  'B' "), "A ");
  EXPECT_EQ(prepareRest("C  D "), "C D ");
  // An operator replaced by a blank (two blanks now stand together): the blank stands
  // where a period stood, so the text is no tail of the prepared one.
  ASSERT_EQ(prepareFresh("      L = A .EQ. B"), "L = A .EQ. B ");
  statement.replaceWithBlank(6, 4);
  statement.prepare();
  EXPECT_EQ(statement.text(), "L = A B ");
}

TEST_F(StatementTextTest, RandomRestsMatchTheStepwiseRules) {
  std::mt19937 random(72);
  for (int n = 0; n < 4000; ++n) {
    const std::string text = randomLine(random);
    ASSERT_EQ(prepareRest(text), prepareStepByStep(text, false)) << "text: [" << text << "]";
  }
}

}  // namespace
}  // namespace fxref
