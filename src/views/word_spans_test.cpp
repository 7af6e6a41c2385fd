#include "views/word_spans.h"

#include <gtest/gtest.h>

#include <string>

namespace fxref {
namespace {

// The line with every word found in brackets.
std::string bracketed(std::string_view line, const std::vector<std::string_view>& words) {
  std::vector<WordSpan> spans;
  locateWords(line, words, spans);
  std::string out;
  std::size_t at = 0;
  for (const WordSpan& span : spans) {
    EXPECT_EQ(line.substr(span.start, span.length), words[span.word]);
    EXPECT_GE(static_cast<std::size_t>(span.start), at) << "spans overlap or are out of order";
    out += line.substr(at, span.start - at);
    out += "[" + std::string(line.substr(span.start, span.length)) + "]";
    at = span.start + span.length;
  }
  out += line.substr(at);
  return out;
}

struct Case {
  std::string line;
  std::vector<std::string_view> words;  // as the scan delivers them
  std::string expected;
};

TEST(WordSpansTest, FindsEachDeliveredWordWhereTheScanCutItFrom) {
  const std::string past72 = "      X = Y" + std::string(61, ' ') + "X0000010";
  const std::string a66(66, 'A');
  const std::vector<Case> cases = {
      {"      X = A(I) + 1", {"X", "A", "I", "1"}, "      [X] = [A]([I]) + [1]"},
      {"      IF (A.EQ.B) GOTO 10",
       {".EQ.", "IF", "A", "B", "GOTO", "10"},
       "      [IF] ([A][.EQ.][B]) [GOTO] [10]"},
      {"      L = A.AND..NOT.B",
       {".AND.", ".NOT.", "L", "A", "B"},
       "      [L] = [A][.AND.][.NOT.][B]"},
      {"      L = 1.5.EQ.A", {".EQ.", "L", "1.5", "A"}, "      [L] = [1.5][.EQ.][A]"},
      {"      L = A.eq.B", {"L", "A.eq.B"}, "      [L] = [A.eq.B]"},
      // Words in strings are not the words delivered.
      {"      WRITE(6,*) 'N = ', N", {"WRITE", "6", "N"}, "      [WRITE]([6],*) 'N = ', [N]"},
      // Double quotes pair first and take the apostrophe inside with them.
      {"      Q = 'X\"Y' Z\"W' + Z", {"Q", "Z"}, "      [Q] = 'X\"Y' Z\"W' + [Z]"},
      {"      X = \"ABC", {"X", "\"ABC"}, "      [X] = [\"ABC]"},
      {"      X = 'ABC", {"X", "ABC"}, "      [X] = '[ABC]"},
      // Two pieces joined where a string was taken out are not in the line as they stand.
      {"      X = A'Q'B + Y", {"X", "AB", "Y"}, "      [X] = A'Q'B + [Y]"},
      // The label field is read, column 6 never is.
      {"  100 CONTINUE", {"100", "CONTINUE"}, "  [100] [CONTINUE]"},
      {"     X  + X", {"X"}, "     X  + [X]"},
      {"  100 FORMAT(I5,'X=',F6.2)", {"100", "FORMAT"}, "  [100] [FORMAT](I5,'X=',F6.2)"},
      // Nothing past column 72.
      {past72, {"X", "Y"}, "      [X] = [Y]" + std::string(61, ' ') + "X0000010"},
      {"      " + std::string(66, 'A') + "BBBB", {a66}, "      [" + std::string(66, 'A') + "]BBBB"},
      // Whole words only, each occurrence once.
      {"      BA = A", {"A"}, "      BA = [A]"},
      {"      X = X + X", {"X", "X", "X"}, "      [X] = [X] + [X]"},
      {"      CALL F(A*B/C-D&E)",
       {"CALL", "F", "A", "B", "C", "D", "E"},
       "      [CALL] [F]([A]*[B]/[C]-[D]&[E])"},
      {"      ", {}, "      "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bracketed(c.line, c.words), c.expected) << "line: " << c.line;
  }
}

TEST(WordSpansTest, KnowsTheDottedOperators) {
  for (std::string_view word : {".OR.", ".NOT.", ".EQ.", ".TRUE.", ".FALSE."}) {
    EXPECT_TRUE(isDottedOperator(word)) << word;
  }
  for (std::string_view word : {".eq.", ".X.", "..", ".", "EQ", ".5", "1.E5", ".EQ"}) {
    EXPECT_FALSE(isDottedOperator(word)) << word;
  }
}

}  // namespace
}  // namespace fxref
