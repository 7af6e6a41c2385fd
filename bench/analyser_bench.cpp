// Throughput of the FORTRAN 77 statement analyser against today's FORTRAN 77 scan, on
// the same lines: each line classified by the FORTRAN 77 reading, then either analysed
// (statements joined, classified, every word with its role, the unit's names at its
// end), analysed into the unit's FORTRAN 77 table as a run does, or prepared and cut
// into tokens by the statement scanner. The input is generated library-style code, or
// the file that FXREF_BENCH_SOURCE names (all of a library's sources put together,
// say). Reports bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyser/statement_analyser.h"
#include "bench_support.h"
#include "core/step_performer.h"
#include "driver/fortran77_scan.h"
#include "generate.h"
#include "reading/fortran77_rules.h"
#include "scan/statement_scanner.h"

namespace fxref {
namespace {

struct Input {
  std::vector<std::string> lines;
  std::int64_t bytes = 0;
};

const Input& input() {
  static const Input lines = [] {
    std::string text;
    if (const char* path = std::getenv("FXREF_BENCH_SOURCE")) {
      std::ifstream file(path, std::ios::binary);
      std::ostringstream read;
      read << file.rdbuf();
      text = read.str();
    } else {
      text = "";
      bench::generateLibraryFortran(8 << 20, [&](std::string_view unit) { text += unit; });
    }
    Input result;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // As the line reader hands a line on: at least six characters.
      if (line.size() < 6) line.resize(6, ' ');
      result.bytes += static_cast<std::int64_t>(end - from + 1);
      result.lines.push_back(std::move(line));
      from = end + 1;
    }
    return result;
  }();
  return lines;
}

struct CountingSink : analyser::AnalysisSink {
  std::int64_t references = 0;
  std::int64_t names = 0;
  void statement(const analyser::Statement& statement) override {
    references += static_cast<std::int64_t>(statement.references.size());
  }
  void unitEnded(std::span<const analyser::UnitName> unitNames) override {
    names += static_cast<std::int64_t>(unitNames.size());
  }
};

void BM_Analyser(benchmark::State& state) {
  const Input& lines = input();
  CountingSink sink;
  for (auto _ : state) {
    Fortran77Rules rules;
    analyser::StatementAnalyser analyser(sink);
    int number = 0;
    for (const std::string& line : lines.lines) {
      analyser.line(line, rules.classify(line), ++number, 0);
    }
    analyser.finish();
  }
  benchmark::DoNotOptimize(sink.references);
  state.SetBytesProcessed(state.iterations() * lines.bytes);
  state.counters["refs_per_pass"] =
      static_cast<double>(sink.references) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Analyser)->Unit(benchmark::kMillisecond);

// The FORTRAN 77 reading's scan as a run makes it, without the reading of the file
// and without the page: each line classified and looked at for the unit's end, given
// to the scan (the analyser, and every reference into the unit's table), and at each
// unit's end the table described by the unit's names and put in page order.
void BM_AnalyserIntoTable(benchmark::State& state) {
  const Input& lines = input();
  std::int64_t references = 0;
  for (auto _ : state) {
    Fortran77Rules rules;
    Fortran77Scan scan(ReadingOptions::DEFAULT_LAST_COLUMN, false);
    scan.beginUnit();
    int fileLine = 0;
    int statement = 0;
    for (const std::string& line : lines.lines) {
      const LineKind kind = rules.classify(line);
      rules.prepareEnds(line, kind);
      if (kind == LineKind::Initial) ++statement;
      scan.line(line, kind, ++fileLine, 0, statement);
      if (rules.endsUnit()) {
        scan.endUnit();
        references += static_cast<std::int64_t>(scan.table().referenceCount());
        scan.beginUnit();
      }
    }
    scan.endUnit();
    references += static_cast<std::int64_t>(scan.table().referenceCount());
  }
  benchmark::DoNotOptimize(references);
  state.SetBytesProcessed(state.iterations() * lines.bytes);
  state.counters["refs_per_pass"] =
      static_cast<double>(references) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnalyserIntoTable)->Unit(benchmark::kMillisecond);

void BM_TodaysScan(benchmark::State& state) {
  const Input& lines = input();
  bench::DroppingConsole console;
  bench::UnreachableHandler handler;
  StepPerformer steps{handler};
  StatementScanner scanner{console, steps};
  std::int64_t tokens = 0;
  for (auto _ : state) {
    Fortran77Rules rules;
    for (const std::string& line : lines.lines) {
      const LineKind kind = rules.classify(line);
      if (kind == LineKind::Comment) continue;
      rules.prepare(line, kind);
      scanner.scanLine(rules.scanText(), [&](std::string_view token) {
        ++tokens;
        benchmark::DoNotOptimize(token.data());
      });
    }
  }
  state.SetBytesProcessed(state.iterations() * lines.bytes);
  state.counters["tokens_per_pass"] =
      static_cast<double>(tokens) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TodaysScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
