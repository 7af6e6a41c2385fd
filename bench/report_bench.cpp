// Printing the cross-reference page of a full unit into a printer that discards what it
// is sent: the cost of the report and the printer channel alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"
#include "core/printer_channel.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "counting_allocator.h"
#include "platform/printer_port.h"
#include "report/cross_reference_report.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"

namespace fxref {
namespace {

using bench::DiscardingPort;

// 400 names, a few with long chains and most with short ones, using every block.
void fillUnit(UnitState& unit, SymbolTable& table) {
  int line = 1;
  for (int i = 0; unit.blockCount < MAX_BLOCKS; ++i, ++line) {
    const int name = (i * 7919) % 400;
    const std::string text = (name % 3 == 0 ? "X" : "NPTS") + std::to_string(name);
    table.record(text, line / 4 + 1);
    if (i % 5 == 0) table.record("I", line / 4 + 1);
  }
  unit.lineNumber = line / 4 + 1;
}

void BM_PrintFullPage(benchmark::State& state) {
  UnitState unit;
  ReferencePool pool(unit);
  SymbolTable table(unit, pool);
  fillUnit(unit, table);
  DiscardingPort port;
  PrinterChannel printer(port);
  printer.setWidth(LISTING_WIDTH);
  bench::UnreachableHandler handler;
  StepPerformer steps(handler);
  CrossReferenceReport report(unit, table, pool, printer, steps);
  report.print();  // warm

  const std::uint64_t bytesBefore = port.bytes();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    benchmark::DoNotOptimize(report.print());
    allocations += bench::allocationCount() - before;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(port.bytes() - bytesBefore));
  state.counters["names"] = unit.symbolCount;
  state.counters["blocks"] = unit.blockCount;
  state.counters["allocs_per_page"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrintFullPage);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
