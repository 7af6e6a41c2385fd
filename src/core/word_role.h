// What one use of a word does, as the FORTRAN 77 reading's statement analyser decides
// it. The default reading gives no role.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fxref {

enum class WordRole : std::uint8_t {
  Declared,         // type statements, DIMENSION, COMMON, EQUIVALENCE, NAMELIST, EXTERNAL,
                    // INTRINSIC, SAVE, the dummy arguments of the unit and of an ENTRY
  Initialized,      // DATA, PARAMETER, INTEGER I/5/
  Set,              // given a value: assignment, DO variable, READ item, IOSTAT= ...
  Used,             // its value is read
  Called,           // CALL, a function reference
  Argument,         // an actual argument that the procedure may change
  LabelDefined,     // in columns 1 to 5
  LabelReferenced,  // GO TO, DO, ERR=, a FORMAT label ...
  Keyword,
  Constant,
  Operator,
  Unknown,  // a word of a statement that could not be classified
  None,     // the default reading: no role
};

// "declared", "label_defined" ...; empty for None.
constexpr std::string_view roleName(WordRole role) {
  constexpr std::array<std::string_view, 13> NAMES = {
      "declared",      "initialized",      "set",     "used",     "called",   "argument",
      "label_defined", "label_referenced", "keyword", "constant", "operator", "unknown", ""};
  return NAMES[static_cast<std::size_t>(role)];
}

}  // namespace fxref
