// fxref-global FILE...: what each file defines and which externals it calls, as the
// global table of its units gives them, one line a name, fields separated by tabs:
//   FILE  D  NAME  KIND  LINE     a unit or ENTRY the file defines
//   FILE  U  NAME                 an external its units reference and it does not define
// fxref-global --commons FILE... joins all the files' units into one table and prints each
// COMMON block: its name, the units that declare it, and where their storage differs,
//   /NAME/  UNITS  [LAYOUT] ...  NOTE
// fxref-global --encode FILE... prints the summaries of each file's units in the text form
// a child process hands to its parent.
// fxref-global --json | --tags | --dot | --report FILE... joins all the files' units and
// prints the table's "global" JSON member, its tags file, its call graph in dot, or its
// GLOBAL CROSS REFERENCE section (on standard output, lines ended by CR LF).
// A developer's tool for comparing the global table with a compiler's object files
// (tools/compare-nm); not part of the installed program.
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "core/printer_channel.h"
#include "core/step_performer.h"
#include "global/dot_graph.h"
#include "views/global_json.h"
#include "global/global_table.h"
#include "global/tags_file.h"
#include "report/global_report.h"
#include "testing/analyse_lines.h"
#include "testing/scripted_printer_port.h"

namespace {

std::vector<fxref::global::UnitSummary> summarise(const char* path, bool& ok) {
  using namespace fxref;
  std::ifstream file(path, std::ios::binary);
  ok = static_cast<bool>(file);
  global::UnitSummaryBuilder builder({path});
  analyser::StatementAnalyser analyser(builder);
  test_support::analyseLines(file, analyser);
  return std::move(builder.summaries());
}

void printCommons(const fxref::global::GlobalTable& table) {
  using fxref::global::GlobalTable;
  const auto unitNames = [&](const std::vector<std::size_t>& units) {
    std::string out;
    for (const std::size_t u : units) out += (out.empty() ? "" : " ") + table.units()[u].unit.name;
    return out;
  };
  for (const GlobalTable::CommonBlock& block : table.commonBlocks()) {
    std::cout << '/' << block.name << "/\t" << unitNames(block.units);
    if (block.layoutsDiffer()) {
      for (const GlobalTable::Layout& layout : block.layouts) {
        std::cout << "\t[" << unitNames(layout.units) << ':';
        for (const auto& m : layout.members) {
          std::cout << ' ' << m.name << ' ' << (m.type.empty() ? "?" : m.type) << ' ' << m.size;
        }
        std::cout << ']';
      }
      std::cout << '\t' << block.note;
    }
    std::cout << '\n';
  }
}

// The text of a line of a file: the tags file asks for the lines of one file after
// another, so the lines of the last file asked for are kept.
std::optional<std::string> lineOf(const std::string& file, int line) {
  static std::string last;
  static std::vector<std::string> lines;
  if (file != last || lines.empty()) {
    last = file;
    lines.clear();
    std::ifstream in(file, std::ios::binary);
    for (std::string text; std::getline(in, text);) lines.push_back(std::move(text));
  }
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return std::nullopt;
  return lines[static_cast<std::size_t>(line) - 1];
}

void printJoined(const fxref::global::GlobalTable& table, std::string_view option) {
  using namespace fxref;
  if (option == "--json") {
    std::cout << fxref::globalJson(table) << '\n';
  } else if (option == "--tags") {
    std::cout << global::tagsFile(table, lineOf);
  } else if (option == "--dot") {
    std::cout << global::dotGraph(table);
  } else {
    ScriptedPrinterPort port;
    PrinterChannel printer(port);
    printer.setWidth(LISTING_WIDTH);
    StepPerformer steps;
    GlobalReport(table, printer, steps).print();
    std::cout << port.printed();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fxref;
  const std::string_view option = argc > 1 ? argv[1] : "";
  const bool encode = option == "--encode";
  const bool joined = option == "--json" || option == "--tags" || option == "--dot" ||
                      option == "--report";
  const bool commons = option == "--commons" || joined;
  const int first = commons || encode ? 2 : 1;
  if (argc <= first) {
    std::cerr << "usage: fxref-global [--commons|--encode|--json|--tags|--dot|--report] FILE...\n";
    return 64;
  }
  global::GlobalTable all;
  for (int a = first; a < argc; ++a) {
    bool ok = false;
    std::vector<global::UnitSummary> summaries = summarise(argv[a], ok);
    if (!ok) {
      std::cerr << "fxref-global: cannot read " << argv[a] << '\n';
      return 66;
    }
    if (encode) {
      std::cout << global::encode(summaries);
      continue;
    }
    if (commons) {
      for (global::UnitSummary& s : summaries) all.add(std::move(s));
      continue;
    }
    global::GlobalTable table;
    for (global::UnitSummary& s : summaries) table.add(std::move(s));
    for (const auto& d : table.definitions()) {
      std::cout << argv[a] << "\tD\t" << d.name << '\t' << d.kind << '\t' << d.line << '\n';
    }
    for (const std::string& name : table.undefined()) {
      std::cout << argv[a] << "\tU\t" << name << '\n';
    }
  }
  if (joined) printJoined(all, option);
  else if (commons) printCommons(all);
  return 0;
}
