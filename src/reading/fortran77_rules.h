// The FORTRAN 77 reading of fixed-form source, as today's compilers read it: which
// lines are comments, DEC tab format, the "!" comment at the end of a line, names in
// either case, the END statement that ends a unit (and the END IF, END DO ... that do
// not), and the INCLUDE line. One line at a time; what carries over from one line to
// the next (a character constant running on into a continuation line, an open
// INTERFACE block) is kept here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "reading/fixed_form.h"
#include "reading/reading_options.h"

namespace fxref {

// The operations asked once a line are kept out of line (noinline), so that the
// reading's loop of lines and tokens keeps the scan of a token inlined in it: with them
// inlined, that loop runs some 9% more instructions on library-style code.
class Fortran77Rules {
 public:
  // Tab stops of the listing: columns 1, 9, 17, ...
  static constexpr int TAB_STOP = 8;
  // The offset in the listed line at which the character after c stands, c standing
  // at offset column: a tab reaches to the next tab stop.
  static constexpr int listedAfter(int column, char c) {
    return c == '\t' ? (column / TAB_STOP + 1) * TAB_STOP : column + 1;
  }

  explicit Fortran77Rules(int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN)
      : lastColumn_(lastColumn) {}

  // What the listing and the echo show of a line: the line with every tab expanded to
  // the next tab stop, so that the paper's columns line up. The line itself when it
  // holds no tab; otherwise a text kept here, valid until the next call.
  [[gnu::noinline]] std::string_view listed(std::string_view line);

  // A comment: "C", "c", "*", "!", "D" or "d" in column 1 (D and d are debug lines,
  // which compilers take as comments); a line that is blank (blanks and tabs) up to
  // the last column of the statement field; a line whose first character that is not
  // blank, outside column 6, is "!". Otherwise a continuation when column 6 holds
  // neither a blank nor "0", an initial line when it does. In DEC tab format (a tab
  // in columns 1 to 6 with nothing but digits and blanks before it) the statement
  // begins after the tab, and a digit 1 to 9 right after the tab is the continuation
  // mark. The line holds at least six characters.
  [[gnu::noinline]] LineKind classify(std::string_view line) const;

  // A line to scan (classify did not call it a comment), of that kind: makes the text
  // the scanner gets, and tells whether the line is the END statement of the unit and
  // whether it is an INCLUDE line. The text is the line in fixed form: the label in
  // columns 1 to 5, column 6 blank, the statement field from column 7 to the last
  // column, with a tab read as a blank, the "!" comment cut off, names folded to upper
  // case, and a character constant that runs over the line's end left out on both
  // lines (the parts on each line would otherwise pair with other strings).
  [[gnu::noinline]] void prepare(std::string_view line, LineKind kind);
  // Only what the reading itself needs of a line, when the statement analyser scans
  // it: whether it ends the unit (endsUnit) and whether it is an INCLUDE line
  // (includeName); the text (scanText) is not made. A line whose statement begins
  // with a letter that no END, INTERFACE or INCLUDE statement begins with is settled
  // at once.
  [[gnu::noinline]] void prepareEnds(std::string_view line, LineKind kind);

  // The text of the last prepare; valid until the next one.
  std::string_view scanText() const { return scan_; }
  // The last prepared line is an initial line whose statement, blanks left out, is
  // END or END PROGRAM, END SUBROUTINE, END FUNCTION, END BLOCK DATA (or BLOCKDATA),
  // each optionally followed by a name, and it does not stand in an INTERFACE block.
  bool endsUnit() const { return endsUnit_; }
  // The last prepared line is an initial line INCLUDE 'name' (or "name"): the name as
  // written, doubled quotes read as one.
  std::optional<std::string_view> includeName() const {
    if (!isInclude_) return std::nullopt;
    return std::string_view(includeName_);
  }

 private:
  void prepareLine(std::string_view line, LineKind kind);
  // Builds scan_ from the line in fixed form: its label and statement fields.
  void makeScanText(std::string_view label, std::string_view statement, bool continuation);
  // The statement field of scan_ without its blanks, in squeezed_.
  void squeeze();
  bool readInclude();

  int lastColumn_;
  std::string listed_;
  std::string scan_;
  std::string squeezed_;
  std::string includeName_;
  bool endsUnit_ = false;
  bool isInclude_ = false;
  // The statement field of the last scanned line ended inside a character constant
  // opened by this quote (0: it did not).
  char openQuote_ = 0;
  // INTERFACE blocks open: the END statements of the procedures they declare end
  // nothing.
  int interfaceDepth_ = 0;
};

}  // namespace fxref
