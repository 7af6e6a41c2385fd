// Where a word of the cross reference stands in the line it was taken from.
#pragma once

#include "core/word_role.h"

namespace fxref {

// The offset of the word's first byte in the line (from 0) and the number of its
// bytes. A length of 0: the word's bytes do not stand together in the line (the scan
// joined two pieces where it took a string out), or the place was not asked for.
struct WordPlace {
  int column = 0;
  int length = 0;

  bool known() const { return length > 0; }
  friend bool operator==(const WordPlace&, const WordPlace&) = default;
};

// What the run tells of one use of a word beyond the word itself: where it stands in
// the line it was taken from, that line's number in its own file (0: the line listed
// last), and what the use does (none in the default reading).
//
// The default reading takes a word from the line listed last. The FORTRAN 77 reading
// takes the words of a statement when the statement is complete: once the line that
// begins the next statement has been read (before it is listed), or, for a statement
// that its own line completes (an END line, a statement before a ";"), once that line
// has been listed. A word may so come from any line of its statement, each named by
// fileLine; the comment lines listed after the statement's last line hold no words.
struct WordUse {
  WordPlace place;
  int fileLine = 0;
  WordRole role = WordRole::None;
};

}  // namespace fxref
