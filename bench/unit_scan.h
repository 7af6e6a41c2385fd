// The source read, listed and scanned by the run's own parts, in the order of its unit
// loop, with the printer and the console dropping what they get: for benchmarks that
// need what a run meets (its lines, its identifiers unit by unit) without the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "scan/statement_scanner.h"
#include "source/line_reader.h"
#include "testing/scripted_source_file.h"

namespace fxref::bench {

// Calls unitStart() as each unit begins and identifier(token, lineNumber) for every
// identifier the run would record; returns the number of lines read.
template <typename UnitStart, typename Identifier>
std::int64_t scanUnits(const std::string& source, UnitStart unitStart, Identifier identifier) {
  ScriptedSourceFile file(256 * 1024);
  file.addFile("BENCH.FOR", source);
  file.open("BENCH.FOR");
  DroppingConsole console;
  DiscardingPort port;
  PrinterChannel printer(port);
  printer.setWidth(LISTING_WIDTH);
  UnreachableHandler handler;
  StepPerformer steps(handler);
  UnitState unit;
  StatementScanner scanner(console, steps);
  LineReader reader(file, console, printer, steps, unit);
  for (bool endOfFile = false; !endOfFile;) {
    unit.lineNumber = 0;
    unitStart();
    const UnitEnd end = scanner.scanUnit(
        reader, [&](std::string_view token) { identifier(token, unit.lineNumber); });
    endOfFile = end == UnitEnd::EndOfFile;
  }
  return file.calls(ScriptedSourceFile::Operation::ReadLine);
}

}  // namespace fxref::bench
