/*
 * Checks the echo row's clearing text at compile time.
 */
#include "source/line_reader.h"

namespace fxref {

// Fewer blanks could leave an older line's tail showing.
static_assert(LineReader::ECHO_BLANKS.size() == LineReader::ECHO_CLEAR_WIDTH);
static_assert(LineReader::ECHO_BLANKS.find_first_not_of(' ') == std::string_view::npos);

}  // namespace fxref
