// The characters of FORTRAN's words, and the intrinsic functions it knows by name.
#pragma once

#include <string_view>

namespace fxref::analyser {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// What a name may be made of ("_" and "$" are common extensions).
constexpr bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A generic or specific intrinsic function of FORTRAN 77, or one of the common
// extensions and the Fortran 90 inquiry functions that FORTRAN 77 code calls.
bool isIntrinsicName(std::string_view name);

}  // namespace fxref::analyser
