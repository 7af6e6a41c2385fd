// A whole run over the scripted platform, for the tests and fuzz targets that drive
// the run driver: type the operator's replies, add source files, aim failures at
// operations or sites, run, and read back the paper, the dialogue and a log of every
// operation of the console, the printer and the source file with the step it belongs
// to. The run is composed as the program composes it: the driver and the error trap
// on the same console, unless the test hands the run another handler of failures;
// a listener set here is told of the run as the views are.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/printer_channel.h"
#include "core/step_performer.h"
#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure_codes.h"
#include "platform/printer_port.h"
#include "platform/source_file.h"
#include "reading/reading_options.h"
#include "symbols/unit_tables.h"
#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref::test_support {

// One entry of a run's log: the beginning of a step, or one operation of a device.
struct RunEvent {
  enum Kind {
    Step,
    Printer,
    // The console's operations; an Echo (the progress display) is counted as a Write.
    ClearScreen,
    MoveCursor,
    Write,
    Echo,
    LineEnd,
    ReadLine,
    WaitKey,
    Source,
  };

  Kind kind;
  int site = 0;           // Step: the step begun; otherwise the step under way
  std::string text{};     // Printer: the bytes; Write, Echo: the item; ReadLine: the line
  int ordinal = 0;        // console: the operation's count, as ScriptedConsole::failOn counts it
  bool answered = false;  // ReadLine: a line was read; WaitKey: a key was struck
  bool failed = false;
  int code = 0;  // the failure code of a failed operation

  bool onConsole() const { return kind != Step && kind != Printer && kind != Source; }
  // The console operation as ScriptedConsole::failOn names it.
  ScriptedConsole::Operation consoleOperation() const {
    switch (kind) {
      case ClearScreen:
        return ScriptedConsole::Operation::ClearScreen;
      case MoveCursor:
        return ScriptedConsole::Operation::MoveCursor;
      case LineEnd:
        return ScriptedConsole::Operation::LineEnd;
      case ReadLine:
        return ScriptedConsole::Operation::ReadLine;
      case WaitKey:
        return ScriptedConsole::Operation::WaitKey;
      default:
        return ScriptedConsole::Operation::Write;
    }
  }
};

class RunRig : private StepObserver {
 public:
  static constexpr ClockReading CLOCK = {3, 14, 2024, 9, 5, 30};

  // blockSize: the blocks the source file is read in.
  explicit RunRig(std::size_t blockSize = 7) : source(blockSize) {}
  RunRig(const RunRig&) = delete;
  RunRig& operator=(const RunRig&) = delete;

  // A run with the error trap; firstReply stands for the first answer to the prompt,
  // as the command line's PROGRAM does.
  RunEnd run(std::optional<std::string> firstReply = std::nullopt) {
    makeDriver(std::move(firstReply));
    ErrorRecovery trap(console_, driver_->programName());
    return driver_->run(trap);
  }
  // A run whose failures go to handler instead.
  RunEnd run(FailureHandler& handler, std::optional<std::string> firstReply = std::nullopt) {
    makeDriver(std::move(firstReply));
    return driver_->run(handler);
  }

  // The run record of the last run.
  const UnitState& unit() const { return driver_->unit_; }

  // Everything the runs did, in order.
  const std::vector<RunEvent>& log() const { return log_; }

 private:
  // Logs an operation, failed or not, with the step under way, and passes its failure
  // on.
  template <typename Operation>
  auto logged(RunEvent event, Operation&& operation) {
    event.site = site_;
    if (event.onConsole()) event.ordinal = console.calls(event.consoleOperation()) + 1;
    try {
      if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        log_.push_back(std::move(event));
      } else {
        auto result = operation();
        log_.push_back(std::move(event));
        return result;
      }
    } catch (const PlatformFailure& failure) {
      event.failed = true;
      event.code = failure.code;
      log_.push_back(std::move(event));
      throw;
    }
  }

  struct LoggingConsole : Console {
    explicit LoggingConsole(RunRig& rig) : rig(rig) {}
    void clearScreen() override {
      rig.logged({RunEvent::ClearScreen}, [&] { rig.console.clearScreen(); });
    }
    void moveCursor(int row, int column) override {
      rig.logged({RunEvent::MoveCursor}, [&] { rig.console.moveCursor(row, column); });
    }
    void write(std::string_view item) override {
      rig.logged({RunEvent::Write, 0, std::string(item)}, [&] { rig.console.write(item); });
    }
    // The progress display is told apart from the dialogue: a source line can read
    // exactly like one of the trap's texts.
    void echo(std::string_view item) override {
      rig.logged({RunEvent::Echo, 0, std::string(item)}, [&] { rig.console.echo(item); });
    }
    void lineEnd() override {
      rig.logged({RunEvent::LineEnd}, [&] { rig.console.lineEnd(); });
    }
    std::optional<std::string> readLine() override {
      std::optional<std::string> line =
          rig.logged({RunEvent::ReadLine}, [&] { return rig.console.readLine(); });
      RunEvent& read = rig.log_.back();
      read.text = line.value_or("");
      read.answered = line.has_value();
      return line;
    }
    bool waitKey() override {
      const bool struck = rig.logged({RunEvent::WaitKey}, [&] { return rig.console.waitKey(); });
      rig.log_.back().answered = struck;
      return struck;
    }
    RunRig& rig;
  };

  struct LoggingPort : PrinterPort {
    explicit LoggingPort(RunRig& rig) : rig(rig) {}
    void connect() override {
      rig.logged({RunEvent::Printer}, [&] { rig.port.connect(); });
    }
    void flush() override {
      rig.logged({RunEvent::Printer}, [&] { rig.port.flush(); });
    }
    std::size_t release() noexcept override { return rig.port.release(); }
    void send(std::string_view bytes) override {
      rig.logged({RunEvent::Printer, 0, std::string(bytes)}, [&] { rig.port.send(bytes); });
    }

   private:
    RunRig& rig;
  };

  struct LoggingSource : SourceFile {
    explicit LoggingSource(RunRig& rig) : rig(rig) {}
    void open(const std::string& name) override {
      rig.logged({RunEvent::Source}, [&] { rig.source.open(name); });
    }
    bool atEnd() override {
      return rig.logged({RunEvent::Source}, [&] { return rig.source.atEnd(); });
    }
    void readLine(std::string& line) override {
      rig.logged({RunEvent::Source}, [&] { rig.source.readLine(line); });
    }
    void close() override {
      rig.logged({RunEvent::Source}, [&] { rig.source.close(); });
    }
    bool isOpen() const override { return rig.source.isOpen(); }
    std::optional<SourceIdentity> identity() const override { return rig.source.identity(); }
    RunRig& rig;
  };

  void stepBegins(int site) override {
    site_ = site;
    port.enterSite(site);
    log_.push_back({RunEvent::Step, site});
  }

  void makeDriver(std::optional<std::string> firstReply) {
    driver_ = std::make_unique<RunDriver>(console_, printer, source_, clock, std::move(firstReply),
                                          reading, [this] { return source.sibling(); }, tables);
    if (firstFile) driver_->nameFirstFile(*firstFile);
    driver_->steps_.setObserver(this);
    if (listener != nullptr) driver_->listen(*listener);
  }

  std::vector<RunEvent> log_;
  int site_ = 0;
  LoggingConsole console_{*this};
  LoggingPort port_{*this};
  LoggingSource source_{*this};

 public:
  // The scripted platform under the log: queue input and failures here, and read back
  // the screen, the transcript and the paper.
  ScriptedConsole console;
  ScriptedPrinterPort port;
  ScriptedSourceFile source;
  FixedClock clock{CLOCK};
  // How the runs read the source; the files that INCLUDE lines name are the source's.
  ReadingOptions reading;
  // The channel the run prints through.
  PrinterChannel printer{port_};
  // A file named on the command line as it stands, the first answer of every run.
  std::optional<std::string> firstFile;
  // Told of every run as it goes, when set.
  RunListener* listener = nullptr;
  // The tables the runs fill, when set; otherwise each run makes its own.
  UnitTables* tables = nullptr;

 private:
  std::unique_ptr<RunDriver> driver_;
};

}  // namespace fxref::test_support
