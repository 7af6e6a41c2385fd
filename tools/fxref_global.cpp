// fxref-global FILE...: what each file defines and which externals it calls, as the
// global table of its units gives them, one line a name, fields separated by tabs:
//   FILE  D  NAME  KIND  LINE     a unit or ENTRY the file defines
//   FILE  U  NAME                 an external its units reference and it does not define
// A developer's tool for comparing the global table with a compiler's object files
// (tools/compare-nm); not part of the installed program.
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "analyser/statement_analyser.h"
#include "global/global_table.h"
#include "reading/fortran77_rules.h"

int main(int argc, char** argv) {
  using namespace fxref;
  if (argc < 2) {
    std::cerr << "usage: fxref-global FILE...\n";
    return 64;
  }
  for (int a = 1; a < argc; ++a) {
    std::ifstream file(argv[a], std::ios::binary);
    if (!file) {
      std::cerr << "fxref-global: cannot read " << argv[a] << '\n';
      return 66;
    }
    global::UnitSummaryBuilder builder({argv[a]});
    analyser::StatementAnalyser analyser(builder);
    Fortran77Rules rules;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() < 6) line.resize(6, ' ');
      analyser.line(line, rules.classify(line), ++number, 0);
    }
    analyser.finish();
    global::GlobalTable table;
    for (global::UnitSummary& s : builder.summaries()) table.add(std::move(s));
    for (const auto& d : table.definitions()) {
      std::cout << argv[a] << "\tD\t" << d.name << '\t' << d.kind << '\t' << d.line << '\n';
    }
    for (const std::string& name : table.undefined()) {
      std::cout << argv[a] << "\tU\t" << name << '\n';
    }
  }
  return 0;
}
