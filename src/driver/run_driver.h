// The run from start to end: start-up, the dialogue that names the source program,
// the page header, the unit loop, and the two ends of a run. Owns all state of the
// run (the run record) and calls the subsystems in a fixed order.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/printer_channel.h"
#include "core/run_listener.h"
#include "core/run_record.h"
#include "core/step_performer.h"
#include "driver/fortran77_scan.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/source_file.h"
#include "reading/include_files.h"
#include "reading/reading_options.h"
#include "reading/reading_rules.h"
#include "report/cross_reference_report.h"
#include "report/fortran77_report.h"
#include "scan/statement_scanner.h"
#include "source/line_reader.h"
#include "symbols/reference_pool.h"
#include "symbols/symbol_table.h"
#include "symbols/unit_tables.h"

namespace fxref {

namespace test_support {
class RunRig;
}

// How the run ended; main turns it into the exit status.
enum class RunEnd {
  Normal,             // endRun after the last unit
  ListingIncomplete,  // endRun after the last unit, but a file that an INCLUDE line
                      // names could not be read: the listing lacks it
  OperatorStop,       // stopRun after the operator answered END
  ErrorStop,          // stopRun after a failure that ends the run (the error line)
  InputEnded,         // stopRun because the operator's input ended
  TrapFailed,         // the handler could not take a failure over, or stopRun could not be
                      // performed: the run ended at once
};

class RunDriver {
 public:
  // firstReply, when given, stands for the operator's first answer to the prompt. The
  // source is read as reading says (the default reading by default); makeIncluded
  // makes the source files that the FORTRAN 77 reading reads INCLUDE files with. The
  // run fills tables when they are lent (cleared first), and tables of its own if not.
  RunDriver(Console& console, PrinterChannel& printer, SourceFile& source, Clock& clock,
            std::optional<std::string> firstReply = std::nullopt,
            const ReadingOptions& reading = {}, IncludeFiles::MakeSource makeIncluded = {},
            UnitTables* tables = nullptr);

  // The first answer names the file as it stands: shown after the prompt as if typed,
  // and opened without the reply rule and without ".FOR". Later answers are replies.
  void nameFirstFile(std::string name) { firstFile_ = std::move(name); }

  // Performs a whole run and tells how it ended. Every failure of a step goes to
  // handler, which decides how the run goes on: the error trap asks the operator, a
  // run that must ask nothing is given a handler that does not.
  RunEnd run(FailureHandler& handler);

  // Tells listener of the run as it goes (the views). Without it the run tells the
  // silent listener, which does nothing. Whether the run keeps track of where each
  // word stands, for the listener, is decided here, once.
  void listen(RunListener& listener);

  // The error trap names the program.
  const std::string& programName() const { return programName_; }
  // The program's line listed last (0 before any): what a listing cut short holds.
  int lastListedLine() const { return lineReader_.lastListedLine(); }
  // Forms of FORTRAN 77 that the default reading met, which the FORTRAN 77 reading
  // reads otherwise: a unit ended by an END IF or END DO line, a "*" line numbered.
  struct Fortran77Forms {
    bool endIf = false;
    bool endDo = false;
    bool starLines = false;
    bool any() const { return endIf || endDo || starLines; }
  };
  Fortran77Forms fortran77Forms() const {
    Fortran77Forms forms = forms_;
    forms.starLines = lineReader_.numberedStarLine();
    return forms;
  }
  // The names, as INCLUDE lines wrote them, of the files left out because the run
  // writes them, in the order met.
  const std::vector<std::string>& outputsIncluded() const { return rules_.outputsIncluded(); }

 private:
  // The rig of the tests sees every step before it is performed, and the run record.
  friend class test_support::RunRig;

  void startUp(FailureHandler& handler);
  // Asks for the source program until one is open.
  void askForSource();
  void printPageHeader();
  void unitLoop();
  // Reads and scans the lines of one unit; returns at its END line or the file's end.
  void scanUnit();
  // The same, in the form of the reading that the run reads in.
  void scanUnit(DefaultReading& reading);
  // What the listener is told of each word: nothing (the silent listener), the word,
  // or the word and where it stands in its listed line.
  enum class Telling { Nothing, Words, Places };
  // The same as scanUnit, telling the listener of each word, or of each word and its
  // place.
  template <typename Reading>
  void scanTelling(Reading& reading);
  template <typename Reading>
  void scanPlacing(Reading& reading);
  template <Telling TELLING, typename Reading>
  void scanLines(Reading& reading);
  // In the FORTRAN 77 reading: every line goes to the statement analyser.
  template <Telling TELLING>
  void scanStatements(Fortran77Reading& reading);
  // The unit's page, in the form of the run's reading.
  ReportOutcome printReport();
  // The table the listener reads at a unit's end.
  const UnitTable& listenedTable() const;
  // The default reading's unit ended at line: notes an END IF or END DO.
  void noteEndLine(std::string_view line);
  void endRun();
  RunEnd stopRun(StopReason reason);
  void performFinalStep();
  // The end of a run that cannot go on even to stopRun.
  RunEnd endAtOnce();
  // The run stops in a unit: the listener is told of its table as it stands.
  void tellStopped();

  Console& console_;
  PrinterChannel& printer_;
  SourceFile& source_;
  Clock& clock_;
  std::optional<std::string> firstReply_;
  std::optional<std::string> firstFile_;
  ReadingOptions reading_;

  std::string programName_;
  std::unique_ptr<UnitTables> ownTables_;  // when none were lent
  UnitTables& tables_;
  UnitState& unit_;
  ReadingRules rules_;
  StepPerformer steps_;
  StatementScanner scanner_;
  ReferencePool& pool_;
  SymbolTable& table_;
  CrossReferenceReport report_;
  LineReader lineReader_;
  ListenedTable listenedTable_;
  // In the FORTRAN 77 reading: the scan by statements, its table and its page.
  std::unique_ptr<Fortran77Scan> fortran77_;
  std::unique_ptr<Fortran77Report> fortran77Report_;
  RunListener* listener_ = &SILENT_LISTENER;
  Telling telling_ = Telling::Nothing;
  bool unitOpen_ = false;  // the listener was told that a unit began, not yet its end
  Fortran77Forms forms_;
};

}  // namespace fxref
