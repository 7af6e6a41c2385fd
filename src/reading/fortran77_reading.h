// The FORTRAN 77 reading of the source (--f77), as the line reader and the scanner ask
// it: lines come from the program and the files its INCLUDE lines name; the listing
// shows tabs expanded and marks each line of an included file with "+"; the lines are
// classified by Fortran77Rules and scanned by the statement analyser; a unit ends after
// the line that holds its END statement, whatever the line's first token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/source_file.h"
#include "reading/fortran77_rules.h"
#include "reading/include_files.h"
#include "reading/including_source.h"
#include "core/line_kind.h"
#include "reading/reading_options.h"

namespace fxref {

class Fortran77Reading {
 public:
  // The column printed between the number field and each listed line: "+" for a
  // line of an included file, a blank for the program's own, so that a label in
  // columns 1 to 5 never runs into the number.
  static constexpr std::string_view INCLUDED_MARK = "+";
  static constexpr std::string_view PROGRAM_MARK = " ";
  // The scanner ends a unit after the line that endsUnit() names.
  static constexpr bool END_BY_FIRST_TOKEN = false;

  // program: the program's source file, opened by the name programPath holds when its
  // lines are read; makeSource makes the source files of included files.
  Fortran77Reading(const ReadingOptions& options, SourceFile& program,
                   const std::string& programPath, IncludeFiles::MakeSource makeSource)
      : rules_(options.lastColumn),
        source_(program, programPath, std::move(makeSource), options.includeDirectories) {}

  // Lines come from the program and its INCLUDE files.
  static constexpr bool INCLUDES = true;
  IncludingSource& source(SourceFile&) { return source_; }
  // How deep the file of the last line read is included: 0 for the program itself.
  int depth() const { return source_.depth(); }
  // A notice of a file left out, to be listed and shown, or an empty text.
  std::string_view takeNotice() { return source_.takeNotice(); }
  std::string_view listed(const std::string& line) { return rules_.listed(line); }
  std::string_view mark() const { return source_.depth() > 0 ? INCLUDED_MARK : PROGRAM_MARK; }
  LineKind classify(std::string_view line) const { return rules_.classify(line); }
  // A line that is not a comment: the statement analyser scans it, so nothing of it is
  // handed on; whether it ends the unit is settled, and an INCLUDE line's file is read
  // next.
  std::string_view handOn(const std::string& line, LineKind kind) {
    rules_.prepareEnds(line, kind);
    if (const std::optional<std::string_view> name = rules_.includeName()) source_.include(*name);
    return {};
  }
  // Words are placed by the statement analyser, not by the reading.
  static constexpr void trace() {}

  // The line last handed on holds the END statement of its unit.
  bool endsUnit() const { return rules_.endsUnit(); }
  // A file that an INCLUDE line names was left out, in whole or in part.
  bool incomplete() const { return source_.leftOut() > 0; }
  // The names of the files left out because the run writes them, in the order met.
  const std::vector<std::string>& outputsIncluded() const { return source_.outputsIncluded(); }
  // The run ends: the included files still open are closed.
  void closeIncluded() { source_.closeIncluded(); }

 private:
  Fortran77Rules rules_;
  IncludingSource source_;
};

}  // namespace fxref
