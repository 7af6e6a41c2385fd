// Where the words taken from a listed line stand in that line, so that the listing can
// make each of them a link.
//
// The scan hands on words, not places: it works on the line's statement text, which
// has lost its strings and runs of blanks by then. So each word is looked for in the
// line as listed, in the order the scan delivered it: the dotted operators first, from
// left to right, then the other words from left to right. A word is found only in the
// columns the scan reads (1 to 72, column 6 counting as a blank), outside strings
// (quotes paired as the statement text pairs them: double quotes first, then
// apostrophes), and only whole: between delimiters, strings, operators found or the
// ends of those columns. A word that is not there as it stands (two pieces joined
// where a string was taken out) is simply not found.
#pragma once

#include <string_view>
#include <vector>

namespace fxref {

struct WordSpan {
  int start;  // offset in the line
  int length;
  int word;  // index of the word in the words given
};

// Sets spans to the places found, in ascending order of start; spans never overlap.
void locateWords(std::string_view line, const std::vector<std::string_view>& words,
                 std::vector<WordSpan>& spans);

// The word between the periods of a dotted operator or logical constant: EQ, TRUE.
bool isOperatorWord(std::string_view word);

// The word is a dotted operator or logical constant that the scan takes out first,
// such as .EQ. or .TRUE..
inline bool isDottedOperator(std::string_view word) {
  return word.size() >= 4 && word.front() == '.' && word.back() == '.' &&
         isOperatorWord(word.substr(1, word.size() - 2));
}

}  // namespace fxref
