// The whole run over in-memory platform pieces: RunDriver reading a few megabytes of
// generated FORTRAN from a ScriptedSourceFile (in large blocks), printing into a port
// that discards the bytes, with a console that drops everything (as the transcript
// drops the progress display) or one that keeps the 80 x 25 screen as the terminal
// does. Reports source bytes, lines and tokens per second and the allocations per line
// and per token in steady state (after a first run), which must be 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "core/printer_channel.h"
#include "counting_allocator.h"
#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "generate.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/printer_port.h"
#include "platform/screen_model.h"
#include "testing/scripted_source_file.h"
#include "unit_scan.h"

namespace fxref {
namespace {

using bench::DiscardingPort;
using bench::UnreachableHandler;

constexpr std::string_view PROGRAM = "BENCH";
constexpr std::size_t SOURCE_BYTES = 4'000'000;
constexpr std::size_t BLOCK_SIZE = 256 * 1024;

// Drops everything; answers every prompt with the program's name.
class DroppingConsole : public bench::DroppingConsole {
 public:
  DroppingConsole() : bench::DroppingConsole(std::string(PROGRAM)) {}
};

// Keeps the screen as the terminal console does (its model, without the painting,
// which the terminal does at most about 30 times a second).
class ScreenConsole : public DroppingConsole {
 public:
  void clearScreen() override { model_.clear(); }
  void moveCursor(int row, int column) override { model_.moveCursor(row, column); }
  void write(std::string_view item) override { model_.write(item); }
  void echo(std::string_view item) override { model_.write(item); }
  void lineEnd() override { model_.lineEnd(); }

 private:
  ScreenModel model_;
};

const std::string& source() {
  static const std::string text = bench::generateFortran(SOURCE_BYTES);
  return text;
}

struct Counts {
  std::int64_t lines = 0;
  std::int64_t tokens = 0;
};

// The lines read and the tokens delivered in a run over the source.
Counts countLinesAndTokens() {
  Counts counts;
  counts.lines = bench::scanUnits(
      source(), [] {}, [&](std::string_view, int) { ++counts.tokens; });
  return counts;
}

const Counts& counts() {
  static const Counts value = countLinesAndTokens();
  return value;
}

template <typename ConsoleKind>
void wholeRun(benchmark::State& state) {
  ScriptedSourceFile file(BLOCK_SIZE);
  file.addFile(std::string(PROGRAM) + ".FOR", source());
  DiscardingPort port;
  PrinterChannel printer(port);
  ConsoleKind console;
  FixedClock clock(ClockReading{3, 14, 2024, 9, 5, 30});
  RunDriver driver(console, printer, file, clock);
  ErrorRecovery trap(console, driver.programName());
  if (driver.run(trap) != RunEnd::Normal) state.SkipWithError("the run did not end normally");
  const std::uint64_t printedBefore = port.bytes();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    benchmark::DoNotOptimize(driver.run(trap));
    allocations += bench::allocationCount() - before;
  }
  const auto runs = static_cast<double>(state.iterations());
  const double lines = runs * static_cast<double>(counts().lines);
  const double tokens = runs * static_cast<double>(counts().tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source().size()));
  state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
  state.counters["tokens"] = benchmark::Counter(tokens, benchmark::Counter::kIsRate);
  state.counters["printed_bytes"] = benchmark::Counter(
      static_cast<double>(port.bytes() - printedBefore), benchmark::Counter::kIsRate);
  state.counters["allocs_per_run"] = static_cast<double>(allocations) / runs;
  state.counters["allocs_per_line"] = static_cast<double>(allocations) / lines;
  state.counters["allocs_per_token"] = static_cast<double>(allocations) / tokens;
}

// As the transcript console runs it: the progress display dropped.
void BM_WholeRun(benchmark::State& state) { wholeRun<DroppingConsole>(state); }
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

// As the terminal console runs it: the progress display kept on the screen model.
void BM_WholeRunScreen(benchmark::State& state) { wholeRun<ScreenConsole>(state); }
BENCHMARK(BM_WholeRunScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
