// How the source is to be read, as the command line chose it: the reading (the
// default one, or the FORTRAN 77 reading of today's compilers), the last column of
// the statement field, and where the files that INCLUDE lines name are looked for.
#pragma once

#include <string>
#include <vector>

#include "reading/fixed_form.h"

namespace fxref {

struct ReadingOptions {
  // The statement field ends at column 72 unless --columns says otherwise; it holds
  // one column at least, and a line holds at most 255 characters, so no later column
  // can be asked for.
  static constexpr int DEFAULT_LAST_COLUMN = 72;
  static constexpr int MIN_LAST_COLUMN = CONTINUATION_COLUMN + 1;
  static constexpr int MAX_LAST_COLUMN = 255;

  bool fortran77 = false;
  int lastColumn = DEFAULT_LAST_COLUMN;
  // Searched in order after the including file's own directory (FORTRAN 77 reading).
  std::vector<std::string> includeDirectories;
  // FORTRAN 77 reading: the pages give each reference's file line, and every listed
  // line its file line, in place of statement numbers (--numbers lines).
  bool fileLineNumbers = false;
  // FORTRAN 77 reading: the pages hold only the unit's own names and labels (--names).
  bool namesOnly = false;

  bool operator==(const ReadingOptions&) const = default;
};

}  // namespace fxref
