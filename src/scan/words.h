// The delimiters that cut a statement text into tokens, and the words that stand
// between two periods as dotted operators and logical constants.
#pragma once

#include <array>
#include <string_view>

namespace fxref {

// Entries of DELIMITERS that the token scanner searches for.
inline constexpr int DELIMITER_COUNT = 11;
// Entries of OPERATOR_WORDS that the operator stripper tries.
inline constexpr int OPERATOR_WORD_COUNT = 11;

// The delimiters, searched for in this order. Position 2 (the opening parenthesis,
// index 1 here) and position 11 (the equals sign, index 10) are read by the FORMAT
// test, so the order is part of the behaviour.
inline constexpr std::array<char, DELIMITER_COUNT> DELIMITERS = {',', '(', ')', '\'', '*', ' ',
                                                                 '-', '+', '/', '&',  '='};

// The dotted operators and logical constants, tried in this order, each between
// two periods.
inline constexpr std::array<std::string_view, OPERATOR_WORD_COUNT> OPERATOR_WORDS = {
    "OR", "NOT", "AND", "EQ", "GE", "LE", "GT", "LT", "NE", "TRUE", "FALSE"};

}  // namespace fxref
