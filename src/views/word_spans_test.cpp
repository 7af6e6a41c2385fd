#include "views/word_spans.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "reading/fortran77_rules.h"

namespace fxref {
namespace {

// The line with every word found in brackets; folded: the words stand in the line in
// either case.
std::string bracketed(std::string_view line, const std::vector<WordSpan>& spans,
                      const std::vector<std::string_view>& words, bool folded = false) {
  std::string out;
  std::size_t at = 0;
  for (const WordSpan& span : spans) {
    const std::string_view found = line.substr(span.start, span.length);
    if (folded) {
      std::string upper(found);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(upper, words[span.word]);
    } else {
      EXPECT_EQ(found, words[span.word]);
    }
    EXPECT_GE(static_cast<std::size_t>(span.start), at) << "spans overlap or are out of order";
    out += line.substr(at, span.start - at);
    out += "[" + std::string(line.substr(span.start, span.length)) + "]";
    at = span.start + span.length;
  }
  out += line.substr(at);
  return out;
}

std::string bracketed(std::string_view line, const std::vector<std::string_view>& words,
                      int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN) {
  std::vector<WordSpan> spans;
  locateWords(line, words, spans, lastColumn);
  return bracketed(line, spans, words);
}

struct Case {
  std::string line;
  std::vector<std::string_view> words;  // as the scan delivers them
  std::string expected;
  int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN;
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
      // The last column of the statement field as the run was told it.
      {past72, {"X", "Y", "X0000010"}, "      [X] = [Y]" + std::string(61, ' ') + "[X0000010]", 80},
      {"      X = YYYYYYY", {"X", "YY"}, "      [X] = [YY]YYYYY", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bracketed(c.line, c.words, c.lastColumn), c.expected) << "line: " << c.line;
  }
}

// Lines read one after the other as the FORTRAN 77 reading reads them: the words are
// found where the reading read them, in the line as listed (tabs expanded).
TEST(WordSpansTest, FindsTheWordsWhereTheFortran77ReadingReadThem) {
  struct Lines {
    std::vector<Case> lines;  // each with the words the scan delivered from it
    int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN;
  };
  const std::string tabbedFar = "\tx = " + std::string(61, ' ') + "y";
  const std::vector<Lines> runs = {
      // Names in either case; the "!" comment is not read.
      {{{"      integer n, m ! count n", {"INTEGER", "N", "M"},
         "      [integer] [n], [m] ! count n"}}},
      {{{"      if (a .eq. b) x = .true.", {".EQ.", ".TRUE.", "IF", "A", "B", "X"},
         "      [if] ([a] [.eq.] [b]) [x] = [.true.]"}}},
      // Tab format: the statement after the tab, a digit after it the continuation mark.
      {{{"100\tcontinue", {"100", "CONTINUE"}, "[100]     [continue]"},
        {"\tx = 1", {"X", "1"}, "        [x] = [1]"},
        {"\t1 + 1", {"1"}, "        1 + [1]"}}},
      // The statement field after a tab reaches past the 72nd column of the listing.
      {{{tabbedFar, {"X", "Y"}, "        [x] = " + std::string(61, ' ') + "[y]"}}},
      // A constant ends at its own quote; a doubled quote stays in it; "!" in it is text.
      {{{"      q = 'it''s \"x\"' // y", {"Q", "Y"}, "      [q] = 'it''s \"x\"' // [y]"},
        {"      s = \"a!b'\" ! c", {"S"}, "      [s] = \"a!b'\" ! c"}}},
      // A constant that runs on into the continuation line.
      {{{"      call f('a b", {"CALL", "F"}, "      [call] [f]('a b"},
        {"     1 b', b)", {"B"}, "     1 b', [b])"}}},
      // Column 6, and nothing past the last column.
      {{{"     x  + x", {"X"}, "     x  + [x]"}, {"      x = yyyyyyy", {"X", "YY"},
                                                  "      [x] = [yy]yyyyy"}},
       12},
  };
  for (const Lines& run : runs) {
    Fortran77Rules rules(run.lastColumn);
    ScannedColumns columns;
    std::vector<WordSpan> spans;
    for (const Case& c : run.lines) {
      const std::string listed(rules.listed(c.line));
      rules.prepareTracing(c.line, rules.classify(c.line));
      columns.trace(listed, c.line, rules.scanText(), rules.origins());
      locateWords(columns, c.words, spans);
      EXPECT_EQ(bracketed(listed, spans, c.words, true), c.expected) << "line: " << c.line;
    }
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
