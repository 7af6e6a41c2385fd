// Where a word of the cross reference stands in the line it was taken from.
#pragma once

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

}  // namespace fxref
