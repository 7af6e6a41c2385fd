// The default reading of the source, the default: "C" or "c" in column 1 makes a
// comment, column 6 other than blank or "0" a continuation; the listing shows each line
// as read; a line whose first token is END completes the unit. What the line reader
// asks of a reading, this one answers from the line alone, so that its path is the
// plain one.
#pragma once

#include <string>
#include <string_view>

#include "core/line_kind.h"
#include "core/word_place.h"
#include "platform/source_file.h"
#include "reading/fixed_form.h"

namespace fxref {

struct DefaultReading {
  // The scanner ends a unit after a line whose first token is END.
  static constexpr bool END_BY_FIRST_TOKEN = true;

  // Lines come from the program alone.
  static constexpr bool INCLUDES = false;
  static SourceFile& source(SourceFile& program) { return program; }
  // Nothing is ever left out.
  static constexpr std::string_view takeNotice() { return {}; }
  // The listing and the echo show the line as read.
  static std::string_view listed(const std::string& line) { return line; }
  // No line is marked in the listing.
  static constexpr std::string_view mark() { return {}; }

  // Column 1 "C" or "c": a comment; otherwise column 6 other than blank or "0": a
  // continuation; everything else (an empty line too) begins a statement. The line
  // holds at least six characters.
  static LineKind classify(std::string_view line) {
    if (line[0] == 'C' || line[0] == 'c') return LineKind::Comment;
    const char mark = line[CONTINUATION_COLUMN - 1];
    if (mark != ' ' && mark != '0') return LineKind::Continuation;
    return LineKind::Initial;
  }

  // The text the scanner gets of a line it is to scan: the line with column 6 blank
  // (the listing has shown it as it stood).
  static std::string_view handOn(std::string& line, LineKind) {
    line[CONTINUATION_COLUMN - 1] = ' ';
    return line;
  }
  // Where a word stands in the listed line, given where it stood in the line handed
  // on: the same place, as the listing shows the line as read.
  static constexpr void trace() {}
  static constexpr WordPlace listedPlace(WordPlace place) { return place; }
  // No line is known to end the unit before its scan: the scanner tells by its first
  // token.
  static constexpr bool endsUnit() { return false; }
  // Nothing but the program is read.
  static void closeIncluded() {}
};

}  // namespace fxref
