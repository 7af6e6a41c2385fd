// Sources of a small code base for the tests of the global table's outputs: three
// files whose units call each other across files, call a name nobody defines, define
// a name twice, hold an ENTRY, a statement function and a BLOCK DATA, and give a
// COMMON block different storage. Names are spelt in lower case in places, and a line
// holds the characters a tags file's search pattern escapes.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "global/global_table.h"
#include "global/unit_summary.h"
#include "testing/analyse_lines.h"

namespace fxref::test_support {

struct FortranFile {
  std::string name;
  std::string text;  // lines ended by "\n"
};

inline const std::vector<FortranFile>& globalFixture() {
  static const std::vector<FortranFile> files = {
      {"a.f",
       "      PROGRAM MAIN\n"        // 1
       "      EXTERNAL FCN\n"        // 2
       "      COMMON /LEN/ A(10)\n"  // 3
       "      COMMON K\n"            // 4
       "      CALL SOLVE(FCN, 3)\n"  // 5
       "      CALL NOWHERE\n"        // 6
       "      END\n"},               // 7
      {"b.f",
       "      subroutine Solve(F, N)\n"         // 1
       "      call f(n)\n"                      // 2
       "      call fcn2(n)\n"                   // 3
       "      end\n"                            // 4
       "      SUBROUTINE FCN(N)\n"              // 5
       "      COMMON /LEN/ A(11)\n"             // 6
       "      COMMON K\n"                       // 7
       "      RETURN\n"                         // 8
       "      ENTRY FCN2(N)\n"                  // 9
       "      CALL NOWHERE\n"                   // 10
       "      END\n"                            // 11
       "      FUNCTION LONELY(X) ! a/b\\c $\n"  // 12
       "      sq(Y) = Y*Y\n"                    // 13
       "      LONELY = SQ(X)\n"                 // 14
       "      END\n"                            // 15
       "      BLOCK DATA INIT\n"                // 16
       "      common /len/ A(10)\n"             // 17
       "      END\n"},                          // 18
      {"sub/c.f",
       "      SUBROUTINE FCN(N)\n"  // 1
       "      END\n"},              // 2
  };
  return files;
}

// The summaries of a file's units, as the run makes them from the analyser.
inline std::vector<global::UnitSummary> summariseFile(const FortranFile& file) {
  global::UnitSummaryBuilder builder({file.name});
  analyser::StatementAnalyser analyser(builder);
  std::istringstream lines(file.text);
  analyseLines(lines, analyser);
  return std::move(builder.summaries());
}

inline global::GlobalTable globalTableOf(const std::vector<FortranFile>& files) {
  global::GlobalTable table;
  for (const FortranFile& file : files) {
    for (global::UnitSummary& s : summariseFile(file)) table.add(std::move(s));
  }
  return table;
}

// The text of a file's line, counted from 1; empty past its end.
inline std::string lineOf(const FortranFile& file, int line) {
  std::istringstream lines(file.text);
  std::string text;
  for (int n = 1; n <= line; ++n) {
    if (!std::getline(lines, text)) return {};
  }
  return text;
}

}  // namespace fxref::test_support
