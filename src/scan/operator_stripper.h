// Takes the dotted operators and logical constants (.EQ., .AND., .TRUE., ...) out of
// the statement text, one per call, each replaced by a blank.
#pragma once

#include <string_view>

#include "scan/words.h"
#include "source/statement_text.h"

namespace fxref {

class OperatorStripper {
 public:
  explicit OperatorStripper(StatementText& statement) : statement_(statement) {}

  // A fresh line is in the statement text.
  void startLine() { lineDone_ = false; }

  // Pairs each period with the next one, left to right, and removes the first pair
  // whose word is one of OPERATOR_WORDS (exact case), leaving one blank in its place.
  // Returns the operator with its periods (".EQ."), or an empty view when nothing
  // was removed (the text is then unchanged).
  // Once a call has removed nothing, the calls for the rest of the same line (until
  // the next startLine) remove nothing either: the scanner only cuts the front off
  // the text, and that leaves every later pair of periods as it was.
  // TRACED: the text is in its traced form, and keeps where the operator stood.
  template <bool TRACED = false>
  std::string_view strip();

 private:
  StatementText& statement_;
  // A call on the current line removed nothing. (Searching for periods again at every
  // later token of the line makes a whole run on a generated 100 MB file take 5 to 7%
  // more time.)
  bool lineDone_ = false;
};

}  // namespace fxref
