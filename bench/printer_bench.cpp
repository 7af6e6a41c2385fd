// The printer channel under the listing: every line of a few megabytes of generated
// FORTRAN printed as the line reader prints it (the number field and the line, or
// five blanks and the line), into a port that discards the bytes, and into the real
// ports of a regular file and of a command. Reports lines and bytes per second and the
// allocations per line once warm, which must be 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "core/printer_channel.h"
#include "core/run_record.h"
#include "counting_allocator.h"
#include "generate.h"
#include "platform/printer_port.h"
#include "platform/printer_ports.h"

namespace fxref {
namespace {

using bench::DiscardingPort;

struct ListingLine {
  std::string text;
  bool numbered;
};

// The lines of the generated text as the line reader lists them: at least six
// characters, numbered unless a comment or a continuation.
const std::vector<ListingLine>& listingLines() {
  static const std::vector<ListingLine> lines = [] {
    const std::string source = bench::generateFortran(4'000'000);
    std::vector<ListingLine> result;
    std::size_t start = 0;
    while (start < source.size()) {
      std::size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      std::string text = source.substr(start, end - start);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.size() < 6) text.append(6, ' ');
      const bool comment = text[0] == 'C' || text[0] == 'c';
      const bool continuation = !comment && text[5] != ' ' && text[5] != '0';
      result.push_back({std::move(text), !comment && !continuation});
      start = end + 1;
    }
    return result;
  }();
  return lines;
}

std::uint64_t listingBytes() {
  std::uint64_t bytes = 0;
  for (const ListingLine& line : listingLines()) bytes += line.text.size();
  return bytes;
}

// One listing of all lines; the numbers run on as they would in one long unit.
void printListing(PrinterChannel& printer) {
  int lineNumber = 0;
  for (const ListingLine& line : listingLines()) {
    if (line.numbered) {
      printer.printNumber(++lineNumber);
      printer.printLine(line.text);
    } else {
      printer.printText("     ");
      printer.printLine(line.text);
    }
  }
}

void BM_ListingToDiscardingPort(benchmark::State& state) {
  DiscardingPort port;
  PrinterChannel printer(port);
  printer.setWidth(LISTING_WIDTH);
  printListing(printer);  // warm
  const std::uint64_t bytesBefore = port.bytes();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    printListing(printer);
    allocations += bench::allocationCount() - before;
  }
  const double lines = static_cast<double>(state.iterations()) * listingLines().size();
  state.SetBytesProcessed(static_cast<std::int64_t>(port.bytes() - bytesBefore));
  state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
  state.counters["source_bytes"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * listingBytes(), benchmark::Counter::kIsRate);
  state.counters["allocs_per_line"] = static_cast<double>(allocations) / lines;
}
BENCHMARK(BM_ListingToDiscardingPort)->Unit(benchmark::kMillisecond);

// The same listing into the port of a regular file in the temporary directory: the
// channel, the port's queue and its block writes together.
void BM_ListingToFile(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("fxref_printer_bench." + std::to_string(::getpid()));
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<PrinterPort> port = makePrinterPort(path.string());
    PrinterChannel printer(*port);
    printer.setWidth(LISTING_WIDTH);
    printListing(printer);
    printer.flush();
    port->release();
    state.PauseTiming();
    bytes += std::filesystem::file_size(path);
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  const double lines = static_cast<double>(state.iterations()) * listingLines().size();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListingToFile)->Unit(benchmark::kMillisecond);

// The same listing into a printer command's pipe, written in blocks as a file is; the
// command (cat into /dev/null) reads on another processor.
void BM_ListingToCommand(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<PrinterPort> port = makePrinterPort("|cat >/dev/null");
    PrinterChannel printer(*port);
    printer.setWidth(LISTING_WIDTH);
    printListing(printer);
    printer.flush();
    port->release();
  }
  const double lines = static_cast<double>(state.iterations()) * listingLines().size();
  state.counters["lines"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
  state.counters["source_bytes"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * listingBytes(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListingToCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
