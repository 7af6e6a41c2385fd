// The lines of a source file handed to the FORTRAN 77 statement analyser as the run's
// line reader hands them on: a line end of CR LF or LF, each line at least six
// characters, classified by the FORTRAN 77 reading's rules, numbered from 1, and the
// analysis finished at the end. For the tests and the developer's tools.
#pragma once

#include <istream>
#include <string>

#include "analyser/statement_analyser.h"
#include "reading/fortran77_rules.h"

namespace fxref::test_support {

inline void analyseLines(std::istream& file, analyser::StatementAnalyser& analyser,
                         int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN) {
  Fortran77Rules rules(lastColumn);
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 6) line.resize(6, ' ');
    analyser.line(line, rules.classify(line), ++number, 0);
  }
  analyser.finish();
}

}  // namespace fxref::test_support
