// A generator of large, realistic fixed-form FORTRAN for the benchmarks: program
// units of 20 to 3,000 statements (PROGRAM, SUBROUTINE, FUNCTION, each closed by
// END) with comment blocks, continuation lines, FORMAT statements, strings, labels,
// dotted operators, DO loops, IF, GOTO, CALL, COMMON and DIMENSION; some units in
// lower case, some with sequence numbers in columns 73 to 80, some that fill the
// symbol table or the reference pool; CR LF line ends on some units and LF on the
// others. The output depends on nothing but the size asked for: the same size gives
// the same bytes on every machine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fxref::bench {

// Hands the text to sink unit by unit until at least bytes bytes have been handed
// over (the last unit is finished, so a little more comes).
void generateFortran(std::size_t bytes, const std::function<void(std::string_view)>& sink);

// The same text as one string.
std::string generateFortran(std::size_t bytes);

// Like generateFortran, routine by routine, in the style of the large numerical
// libraries (generate_library.cpp).
void generateLibraryFortran(std::size_t bytes, const std::function<void(std::string_view)>& sink);

}  // namespace fxref::bench
