// The symbol table under a realistic load: a few hundred FORTRAN-like names used with a
// skewed frequency (a handful of loop indices and keywords dominate), recorded unit
// after unit into the same fixed arrays; and the identifiers of a few megabytes of
// generated FORTRAN, unit by unit as a run records them, a stream too long for the
// branch predictor to learn.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/run_record.h"
#include "counting_allocator.h"
#include "generate.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"
#include "unit_scan.h"

namespace fxref {
namespace {

struct Occurrence {
  std::string name;
  int lineNumber;
};

std::vector<std::string> vocabulary() {
  std::vector<std::string> names = {
      "I",    "J",      "K",        "N",      "X",         "Y",          "DO",      "IF",
      "GOTO", "CALL",   "END",      "READ",   "WRITE",     "REAL",       "INTEGER", "FORMAT",
      "DATA", "COMMON", "CONTINUE", "RETURN", "DIMENSION", "SUBROUTINE", "1",       "0",
      "2",    "1.0",    "0.5",      "EQ",     "NE",        "GT"};
  for (int label = 10; label <= 990; label += 10) names.push_back(std::to_string(label));
  std::mt19937 random(7);
  const std::string first = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string rest = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> length(2, 6);
  while (names.size() < 480) {
    std::string name(1, first[random() % first.size()]);
    for (int i = length(random); i > 1; --i) name += rest[random() % rest.size()];
    names.push_back(name);
  }
  return names;
}

// One unit's occurrences: names drawn with a Zipf-like weight, about six to a statement.
std::vector<Occurrence> unitStream(const std::vector<std::string>& names, int occurrences) {
  std::vector<double> weights;
  for (std::size_t rank = 1; rank <= names.size(); ++rank) weights.push_back(1.0 / rank);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::mt19937 random(11);
  std::vector<Occurrence> stream;
  for (int i = 0; i < occurrences; ++i) stream.push_back({names[pick(random)], 1 + i / 6});
  return stream;
}

struct Tables {
  UnitState unit;
  ReferencePool pool{unit};
  SymbolTable table{unit, pool};

  void recordUnit(const std::vector<Occurrence>& stream) {
    unit.symbolCount = 0;
    unit.blockCount = 0;
    unit.notRecordedCount = 0;
    for (const Occurrence& occurrence : stream)
      table.record(occurrence.name, occurrence.lineNumber);
  }
};

void BM_RecordUnit(benchmark::State& state) {
  const std::vector<Occurrence> stream = unitStream(vocabulary(), 3000);
  Tables tables;
  tables.recordUnit(stream);  // warm: the name strings have their storage
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    tables.recordUnit(stream);
    allocations += bench::allocationCount() - before;
    benchmark::DoNotOptimize(tables.unit.blockCount);
  }
  const double records = static_cast<double>(state.iterations()) * stream.size();
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
  state.counters["names"] = tables.unit.symbolCount;
  state.counters["blocks"] = tables.unit.blockCount;
  state.counters["not_recorded"] = tables.unit.notRecordedCount;
  state.counters["allocs_per_record"] = static_cast<double>(allocations) / records;
}
BENCHMARK(BM_RecordUnit);

void BM_FindInFullTable(benchmark::State& state) {
  const std::vector<Occurrence> stream = unitStream(vocabulary(), 3000);
  Tables tables;
  tables.recordUnit(stream);
  std::int64_t finds = 0;
  for (auto _ : state) {
    for (const Occurrence& occurrence : stream) {
      benchmark::DoNotOptimize(tables.table.find(occurrence.name));
    }
    finds += static_cast<std::int64_t>(stream.size());
  }
  state.SetItemsProcessed(finds);
  state.counters["names"] = tables.unit.symbolCount;
}
BENCHMARK(BM_FindInFullTable);

// One name sought again and again: the branch predictor learns every turn of the
// search, so this is what a find costs when none is guessed wrong.
void BM_FindOneNameAgain(benchmark::State& state) {
  const std::vector<Occurrence> stream = unitStream(vocabulary(), 3000);
  Tables tables;
  tables.recordUnit(stream);
  const std::string name(tables.table.name(tables.unit.symbolCount / 2 + 1));
  std::int64_t finds = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tables.table.find(name));
    ++finds;
  }
  state.SetItemsProcessed(finds);
  state.counters["names"] = tables.unit.symbolCount;
}
BENCHMARK(BM_FindOneNameAgain);

// The identifiers of generated source as a run meets them: each with its statement
// number, and where every unit begins. The names are kept once each.
struct GeneratedStream {
  struct Record {
    std::string_view name;
    int lineNumber;
  };
  std::unordered_set<std::string> names;
  std::vector<Record> records;
  std::vector<std::size_t> unitStarts;
};

GeneratedStream generatedStream(std::size_t bytes) {
  GeneratedStream stream;
  bench::scanUnits(
      bench::generateFortran(bytes), [&] { stream.unitStarts.push_back(stream.records.size()); },
      [&](std::string_view token, int lineNumber) {
        stream.records.push_back({*stream.names.emplace(token).first, lineNumber});
      });
  stream.unitStarts.push_back(stream.records.size());
  return stream;
}

void BM_RecordGeneratedUnits(benchmark::State& state) {
  const GeneratedStream stream = generatedStream(4'000'000);
  Tables tables;
  const auto recordAll = [&] {
    for (std::size_t u = 0; u + 1 < stream.unitStarts.size(); ++u) {
      tables.unit.symbolCount = 0;
      tables.unit.blockCount = 0;
      tables.unit.notRecordedCount = 0;
      for (std::size_t r = stream.unitStarts[u]; r < stream.unitStarts[u + 1]; ++r) {
        tables.table.record(stream.records[r].name, stream.records[r].lineNumber);
      }
      benchmark::DoNotOptimize(tables.unit.blockCount);
    }
  };
  recordAll();  // warm: the name strings have their storage
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    recordAll();
    allocations += bench::allocationCount() - before;
  }
  const double records = static_cast<double>(state.iterations()) * stream.records.size();
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
  state.counters["units"] = static_cast<double>(stream.unitStarts.size() - 1);
  state.counters["records_per_unit"] =
      static_cast<double>(stream.records.size()) / (stream.unitStarts.size() - 1);
  state.counters["allocs_per_record"] = static_cast<double>(allocations) / records;
}
BENCHMARK(BM_RecordGeneratedUnits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
