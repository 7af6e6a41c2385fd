// Throughput of the scan of statement lines by the statement scanner, as the run
// calls it, over a few thousand generated fixed-form lines, with the echo going to a console
// that does nothing. Reports tokens per second and the allocations per token once
// warm, which must be 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/step_performer.h"
#include "counting_allocator.h"
#include "platform/console.h"
#include "scan/statement_scanner.h"

namespace fxref {
namespace {

using bench::UnreachableHandler;

std::string pick(std::mt19937& random, const std::vector<std::string>& choices) {
  return choices[random() % choices.size()];
}

// One fixed-form line: label field, column 6, statement text, sometimes a sequence
// number in columns 73 to 80.
std::string makeLine(std::mt19937& random) {
  static const std::vector<std::string> names = {
      "I", "J", "K", "N", "X", "Y", "ALPHA", "BETA", "TOTAL", "COUNT", "A(I)", "B(I,J)", "XMAX"};
  static const std::vector<std::string> operators = {".EQ.",  ".NE.", ".LT.", ".GT.",
                                                     ".AND.", ".OR.", ".GE.", ".LE."};
  const std::string a = pick(random, names), b = pick(random, names), c = pick(random, names);
  std::string label = "      ";
  switch (random() % 9) {
    case 0:
      label = "  " + std::to_string(100 + random() % 900) + " ";
      break;
    case 1:
      label = "     1";
      break;
  }
  std::string statement;
  switch (random() % 8) {
    case 0:
      statement = a + " = " + b + " * 2.5E+3 + " + c + " / (1.0 - " + a + ")";
      break;
    case 1:
      statement = "IF (" + a + pick(random, operators) + b + pick(random, operators) + "(" + c +
                  " .GT. 0.0)) GOTO " + std::to_string(10 + random() % 90);
      break;
    case 2:
      statement = "CALL SUB" + std::to_string(random() % 20) + "(" + a + ", " + b + ", 'DONE')";
      break;
    case 3:
      statement = "DO " + std::to_string(100 + random() % 900) + " I = 1, N, 2";
      break;
    case 4:
      statement = "FORMAT (1X, 'TOTAL = ', F10.3, I5)";
      break;
    case 5:
      statement = "WRITE (6, 200) " + a + ", " + b + ", \"NOTE\"";
      break;
    case 6:
      statement = "L = .NOT." + a + " .AND. " + b + " .OR. .TRUE.";
      break;
    case 7:
      statement = "CONTINUE";
      break;
  }
  std::string line = label + statement;
  if (random() % 4 == 0) {
    line.resize(72, ' ');
    line += "SEQ" + std::to_string(10000 + random() % 90000);
  }
  return line;
}

struct Scan {
  bench::DroppingConsole console;
  UnreachableHandler handler;
  StepPerformer steps{handler};
  StatementScanner scanner{console, steps};
  // The line as the line reader stores it; its storage is reused.
  std::string stored;

  // Stores each line as the line reader hands it on and scans it as the run does;
  // returns the number of tokens delivered.
  std::int64_t run(const std::vector<std::string>& lines) {
    std::int64_t tokens = 0;
    for (const std::string& line : lines) {
      stored.assign(line);
      if (stored.size() < 6) stored.resize(6, ' ');
      stored[5] = ' ';
      scanner.scanLine(stored, [&](std::string_view token) {
        ++tokens;
        benchmark::DoNotOptimize(token.data());
      });
    }
    return tokens;
  }
};

void BM_ScanLines(benchmark::State& state) {
  std::mt19937 random(1966);
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) lines.push_back(makeLine(random));

  Scan scan;
  scan.run(lines);  // warm-up: the text and token storage reach their final size

  std::int64_t tokens = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    tokens += scan.run(lines);
    allocations += bench::allocationCount() - before;
  }
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["allocs_per_token"] =
      tokens == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(tokens);
}
BENCHMARK(BM_ScanLines);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
