// The source reader: BlockSourceFile's reading rules over a file held in memory, all
// of a few megabytes of generated FORTRAN read line by line as the line reader reads
// it (end-of-file test, then the line). Reports lines and bytes per second and the
// allocations per line once warm, which must be 0; the block size is the argument.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "counting_allocator.h"
#include "generate.h"
#include "platform/block_source_file.h"

namespace fxref {
namespace {

// Blocks straight from a string: the reading rules with nothing of the disk around them.
class MemorySourceFile : public BlockSourceFile {
 public:
  MemorySourceFile(std::string_view bytes, std::size_t blockSize)
      : BlockSourceFile(blockSize), bytes_(bytes) {}

 protected:
  void openFile(const std::string&) override { offset_ = 0; }
  std::size_t readBlock(char* data, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - offset_);
    std::memcpy(data, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  void closeFile() override {}

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

const std::string& generated() {
  static const std::string text = bench::generateFortran(8'000'000);
  return text;
}

// The generated text with every line ended by CR LF.
const std::string& generatedCrLf() {
  static const std::string text = [] {
    std::string out;
    const std::string& in = generated();
    out.reserve(in.size() + in.size() / 20);
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
      out += in[i];
    }
    return out;
  }();
  return text;
}

std::int64_t readAll(MemorySourceFile& source, std::string& line) {
  std::int64_t lines = 0;
  source.open("BENCH.FOR");
  while (!source.atEnd()) {
    source.readLine(line);
    benchmark::DoNotOptimize(line.data());
    ++lines;
  }
  source.close();
  return lines;
}

void readLines(benchmark::State& state, const std::string& text) {
  MemorySourceFile source(text, static_cast<std::size_t>(state.range(0)));
  std::string line;
  readAll(source, line);  // warm: the line has its storage
  std::int64_t lines = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    lines += readAll(source, line);
    allocations += bench::allocationCount() - before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["allocs_per_line"] = static_cast<double>(allocations) / static_cast<double>(lines);
}

// The generated mix: some units end their lines with CR LF, the others with LF.
void BM_ReadLinesMixed(benchmark::State& state) { readLines(state, generated()); }
BENCHMARK(BM_ReadLinesMixed)->Arg(256 * 1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_ReadLinesCrLf(benchmark::State& state) { readLines(state, generatedCrLf()); }
BENCHMARK(BM_ReadLinesCrLf)->Arg(256 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fxref

BENCHMARK_MAIN();
