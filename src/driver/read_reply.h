// The console reply rule, used for every question put to the operator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace fxref {

// The reply that a typed line gives: leading blanks and tabs skipped; a reply that
// opens with a double quote runs to the next double quote (or the end of the line);
// otherwise it runs to the first comma or the end, less trailing blanks. Empty when
// the line is refused because something other than blanks and tabs follows the reply
// (a comma, or text after the closing quote).
std::optional<std::string> parseReply(std::string_view line);

// Shows prompt and reads a reply; a refused line gets "?Redo from start" on a line of
// its own and the prompt again. When typed is given it stands for the first line, as
// if the operator had typed it. Empty when the input has ended.
std::optional<std::string> readReply(Console& console, std::string_view prompt,
                                     std::optional<std::string> typed = std::nullopt);

}  // namespace fxref
