// fxref-names FILE...: the names of each program unit as the FORTRAN 77 statement
// analyser leaves them, one line a name, fields separated by tabs:
//   UNIT  NAME  CLASS  TYPE  implicit|declared|-  ATTRIBUTES (separated by "; ")
// UNIT is the unit's name, MAIN__ for a main program without a PROGRAM statement and
// (block data) for a BLOCK DATA without a name. Labels are left out. A developer's
// tool for comparing the analyser with a compiler (tools/compare-gfortran); not part
// of the installed program.
//
// fxref-names --unknown FILE...: instead of the names, each statement the analyser
// cannot classify, one a line: FILE:LINE: and its words.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "testing/analyse_lines.h"

namespace {

using namespace fxref;
using namespace fxref::analyser;

struct Printer : AnalysisSink {
  bool unitBegun = false;
  std::string unit;
  // Set for --unknown: the file whose unclassified statements are listed.
  const char* unknownIn = nullptr;

  void statement(const Statement& statement) override {
    if (unknownIn != nullptr) {
      if (statement.kind == StatementKind::Unknown && !statement.references.empty()) {
        std::cout << unknownIn << ':' << statement.fileLine << ':';
        for (const Reference& reference : statement.references) std::cout << ' ' << reference.word;
        std::cout << '\n';
      }
      return;
    }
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
    if (unknownIn != nullptr) return;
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
  const bool unknown = argc > 1 && std::string_view(argv[1]) == "--unknown";
  if (argc < (unknown ? 3 : 2)) {
    std::cerr << "usage: fxref-names [--unknown] FILE...\n";
    return 64;
  }
  for (int a = unknown ? 2 : 1; a < argc; ++a) {
    std::ifstream file(argv[a], std::ios::binary);
    if (!file) {
      std::cerr << "fxref-names: cannot read " << argv[a] << '\n';
      return 66;
    }
    Printer printer;
    if (unknown) printer.unknownIn = argv[a];
    StatementAnalyser analyser(printer);
    fxref::test_support::analyseLines(file, analyser);
  }
  return 0;
}
