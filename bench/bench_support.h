// Platform stand-ins shared by the benchmarks: a printer that counts and drops what it
// is sent, a console that drops everything, and a trap that must never be asked.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/step_performer.h"
#include "platform/console.h"
#include "platform/printer_port.h"

namespace fxref::bench {

// Like a port written in blocks it has a 64 KiB queue, which is dropped instead of
// written when it is full, so that the benchmarks pay what a printer file costs short
// of the system calls.
class DiscardingPort : public PrinterPort {
 public:
  DiscardingPort() { queue_.open(64 * 1024); }
  void connect() override {}
  void send(std::string_view bytes) override {
    empty();
    if (!queue_.take(bytes)) bytes_ += bytes.size();
  }
  void flush() override { empty(); }
  std::size_t release() noexcept override { return 0; }
  PrinterQueue* queue() override { return &queue_; }
  std::uint64_t bytes() const { return bytes_ + queue_.queued().size(); }

 private:
  void empty() {
    benchmark::DoNotOptimize(queue_.queued().data());
    bytes_ += queue_.queued().size();
    queue_.written(queue_.queued().size());
  }

  PrinterQueue queue_;
  std::uint64_t bytes_ = 0;
};

// Answers every prompt with reply (none: the input has ended) and every key wait.
class DroppingConsole : public Console {
 public:
  explicit DroppingConsole(std::optional<std::string> reply = std::nullopt)
      : reply_(std::move(reply)) {}
  void clearScreen() override {}
  void moveCursor(int, int) override {}
  void write(std::string_view item) override { benchmark::DoNotOptimize(item.data()); }
  void echo(std::string_view item) override { benchmark::DoNotOptimize(item.data()); }
  void lineEnd() override {}
  std::optional<std::string> readLine() override { return reply_; }
  bool waitKey() override { return reply_.has_value(); }

 private:
  std::optional<std::string> reply_;
};

// Nothing fails on these stand-ins, so the trap is never asked.
class UnreachableHandler : public FailureHandler {
 public:
  Answer handle(const Failure&) override { std::abort(); }
};

}  // namespace fxref::bench
