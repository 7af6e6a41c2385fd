// The run from start to end: start-up, the dialogue that names the source program,
// the page header, the unit loop, and the two ends of a run. Owns all state of the
// run (the run record) and calls the subsystems in a fixed order.
#pragma once

#include <optional>
#include <string>

#include "driver/error_recovery.h"
#include "driver/run_record.h"
#include "driver/step_performer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/printer_channel.h"
#include "platform/source_file.h"
#include "report/cross_reference_report.h"
#include "scan/operator_stripper.h"
#include "scan/token_scanner.h"
#include "source/line_reader.h"
#include "source/statement_text.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"

namespace fxref {

// How the run ended; main turns it into the exit status.
enum class RunEnd {
  Normal,        // endRun after the last unit
  OperatorStop,  // stopRun after the operator answered END
  ErrorStop,     // stopRun after an error line
  InputEnded,    // stopRun because the operator's input ended
  TrapFailed,    // a failure while the trap was handling one: the run ended at once
};

class RunDriver {
 public:
  // firstReply, when given, stands for the operator's first answer to the prompt.
  RunDriver(Console& console, PrinterChannel& printer, SourceFile& source, Clock& clock,
            std::optional<std::string> firstReply = std::nullopt)
      : RunDriver(console, printer, source, clock, std::move(firstReply), nullptr) {}
  // A run whose failures go to failures instead of the operator's error trap (a run
  // that asks nothing). It ends through stopRun whenever failures answers StopRun.
  RunDriver(Console& console, PrinterChannel& printer, SourceFile& source, Clock& clock,
            FailureHandler& failures)
      : RunDriver(console, printer, source, clock, std::nullopt, &failures) {}

  // The first answer names the file as it stands: shown after the prompt as if typed,
  // and opened without the reply rule and without ".FOR". Later answers are replies.
  void nameFirstFile(std::string name) { firstFile_ = std::move(name); }

  RunEnd run();

  // Lets a test see every step before it is performed.
  void observeSteps(StepObserver* observer) { steps_.setObserver(observer); }

  // The run record, open to tests.
  const UnitState& unit() const { return unit_; }
  const std::string& programName() const { return programName_; }

 private:
  RunDriver(Console& console, PrinterChannel& printer, SourceFile& source, Clock& clock,
            std::optional<std::string> firstReply, FailureHandler* failures);

  void startUp();
  void askForSource();
  void printPageHeader();
  void unitLoop();
  // Reads and scans the lines of one unit; returns at its END line or the file's end.
  void scanUnit();
  void endRun();
  RunEnd stopRun();

  Console& console_;
  PrinterChannel& printer_;
  SourceFile& source_;
  Clock& clock_;
  std::optional<std::string> firstReply_;
  std::optional<std::string> firstFile_;

  std::string programName_;
  UnitState unit_;
  ErrorRecovery recovery_;
  StepPerformer steps_;
  StatementText statement_;
  OperatorStripper stripper_;
  TokenScanner scanner_;
  ReferencePool pool_;
  SymbolTable table_;
  CrossReferenceReport report_;
  LineReader lineReader_;
};

}  // namespace fxref
