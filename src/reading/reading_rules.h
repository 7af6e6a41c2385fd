// The reading rules of a run: the one object that the line reader, the statement text
// and the token scanner ask how the source is read. Two forms: the default reading
// (the default) and the FORTRAN 77 reading (--f77). The form is chosen once, when the
// run is made; visit hands the run's loops the form itself, so that what a line or a
// token asks of it is decided at compile time, and the default path stays the plain
// one. The last column of the statement field (--columns) holds in either form.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/source_file.h"
#include "reading/default_reading.h"
#include "reading/fortran77_reading.h"
#include "reading/include_files.h"
#include "reading/reading_options.h"

namespace fxref {

class ReadingRules {
 public:
  // program: the run's source file, opened by the name programPath holds by the time
  // its lines are read; makeSource makes the source files of included files (the
  // FORTRAN 77 reading only).
  ReadingRules(const ReadingOptions& options, SourceFile& program, const std::string& programPath,
               IncludeFiles::MakeSource makeSource)
      : lastColumn_(options.lastColumn) {
    if (options.fortran77) {
      form_.emplace<Fortran77Reading>(options, program, programPath, std::move(makeSource));
    }
  }

  // The last column of the statement field.
  int lastColumn() const { return lastColumn_; }

  // Calls body with the form of the reading: DefaultReading& or Fortran77Reading&.
  template <typename Body>
  decltype(auto) visit(Body&& body) {
    return std::visit(std::forward<Body>(body), form_);
  }

  // The words are to be placed in their listed lines: each line is handed on so that
  // they can be (listedPlace). Chosen once a run.
  void trace() {
    visit([](auto& reading) { reading.trace(); });
  }

  // The run ends: whatever the reading opened besides the program is closed. Never
  // fails.
  void closeIncluded() {
    visit([](auto& reading) { reading.closeIncluded(); });
  }

  // A file that an INCLUDE line names was left out, in whole or in part: the listing
  // is incomplete.
  bool incomplete() const {
    const auto* fortran77 = std::get_if<Fortran77Reading>(&form_);
    return fortran77 != nullptr && fortran77->incomplete();
  }
  // The names, as the INCLUDE lines wrote them, of the files left out because the run
  // writes them (IncludeFiles::Refusal::IsAnOutput), in the order met.
  const std::vector<std::string>& outputsIncluded() const {
    static const std::vector<std::string> none;
    const auto* fortran77 = std::get_if<Fortran77Reading>(&form_);
    return fortran77 != nullptr ? fortran77->outputsIncluded() : none;
  }

 private:
  int lastColumn_;
  std::variant<DefaultReading, Fortran77Reading> form_;
};

}  // namespace fxref
