// Where the words taken from a listed line stand in that line, so that the listing can
// make each of them a link.
//
// The scan hands on words, not places: it works on the line's statement text, which
// has lost its strings and runs of blanks by then. So each word is looked for in the
// line as listed, in the order the scan delivered it: the dotted operators first, from
// left to right, then the other words from left to right. A word is found only in the
// columns the scan reads, outside strings, and only whole: between delimiters,
// strings, operators found or the ends of those columns. A word that is not there as
// it stands (two pieces joined where a string was taken out) is simply not found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reading/reading_options.h"

namespace fxref {

struct WordSpan {
  int start;  // offset in the line
  int length;
  int word;  // index of the word in the words given
};

// A listed line as the scan read it: each column with the byte the scan got there, or
// closed, a column the scan never reads as part of a word.
class ScannedColumns {
 public:
  // In the default reading: the line's columns up to the last column of the statement
  // field as they stand, column 6 closed, and each string (quotes paired as the
  // statement text pairs them: double quotes first, then apostrophes).
  void read(std::string_view line, int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN);
  // In the FORTRAN 77 reading: listed is the line as listed (its tabs expanded), read
  // the line as read, scanText the text the reading made of it and origins where each
  // character of that text was read (-1: in a character constant, or put in). Columns
  // get the text's characters, names folded to upper case; all others are closed.
  void trace(std::string_view listed, std::string_view read, std::string_view scanText,
             const std::vector<int>& origins);

  std::string_view text() const { return text_; }
  bool isClosed(int i) const { return closed_[static_cast<std::size_t>(i)] != 0; }
  // i from 0 to the size of the text; the column past the last is closed.
  void close(int start, int length);

 private:
  std::string_view text_;
  std::string folded_;  // the text of a traced line
  std::vector<unsigned char> closed_;
  std::vector<int> columnOf_;
};

// Sets spans to the places in columns' text where the words stand, in ascending order
// of start; spans never overlap. The words found are closed in columns.
void locateWords(ScannedColumns& columns, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans);

// The same for a line of the default reading.
void locateWords(std::string_view line, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans,
                 int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN);

// The word between the periods of a dotted operator or logical constant: EQ, TRUE.
bool isOperatorWord(std::string_view word);

// The word is a dotted operator or logical constant that the scan takes out first,
// such as .EQ. or .TRUE..
inline bool isDottedOperator(std::string_view word) {
  return word.size() >= 4 && word.front() == '.' && word.back() == '.' &&
         isOperatorWord(word.substr(1, word.size() - 2));
}

}  // namespace fxref
