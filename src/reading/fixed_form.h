// The fixed form of a source line, in every reading: columns 1 to 5 hold the label,
// column 6 the continuation mark, and the statement field runs from column 7 to the
// last column (ReadingOptions::lastColumn, 72 unless the run names another).
#pragma once

namespace fxref {

inline constexpr int LABEL_COLUMNS = 5;
inline constexpr int CONTINUATION_COLUMN = 6;

}  // namespace fxref
