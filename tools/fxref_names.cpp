// fxref-names FILE...: the names of each program unit as the FORTRAN 77 statement
// analyser leaves them, one line a name, fields separated by tabs:
//   UNIT  NAME  CLASS  TYPE  implicit|declared|-  ATTRIBUTES (separated by "; ")
// UNIT is the unit's name, MAIN__ for a main program without a PROGRAM statement and
// (block data) for a BLOCK DATA without a name. Labels are left out. A developer's
// tool for comparing the analyser with a compiler (tools/compare-gfortran); not part
// of the installed program.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "analyser/statement_analyser.h"
#include "testing/analyse_lines.h"

namespace {

using namespace fxref;
using namespace fxref::analyser;

struct Printer : AnalysisSink {
  bool unitBegun = false;
  std::string unit;

  void statement(const Statement& statement) override {
    if (unitBegun) return;
    unitBegun = true;
    unit = "MAIN__";
    const StatementKind kind = statement.kind;
    if (kind == StatementKind::BlockData) unit = "(block data)";
    if (kind == StatementKind::Program || kind == StatementKind::Subroutine ||
        kind == StatementKind::Function || kind == StatementKind::BlockData) {
      // The unit's name is the first word its first statement declares.
      for (const Reference& reference : statement.references) {
        if (reference.role == Role::Declared) {
          unit = std::string(reference.word);
          break;
        }
      }
    }
  }
  void unitEnded(std::span<const UnitName> names) override {
    for (const UnitName& name : names) {
      if (name.nameClass == NameClass::Label) continue;
      std::cout << unit << '\t' << name.name << '\t' << className(name.nameClass) << '\t'
                << (name.type.empty() ? "-" : name.type) << '\t'
                << (name.type.empty() ? "-" : name.implicitType ? "implicit" : "declared") << '\t';
      bool first = true;
      for (const std::string& attribute : name.attributes) {
        if (!first) std::cout << "; ";
        first = false;
        std::cout << attribute;
      }
      std::cout << '\n';
    }
    unitBegun = false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fxref-names FILE...\n";
    return 64;
  }
  for (int a = 1; a < argc; ++a) {
    std::ifstream file(argv[a], std::ios::binary);
    if (!file) {
      std::cerr << "fxref-names: cannot read " << argv[a] << '\n';
      return 66;
    }
    Printer printer;
    StatementAnalyser analyser(printer);
    fxref::test_support::analyseLines(file, analyser);
  }
  return 0;
}
