// Reads the source program line by line: shows each line on console row 15, lists it
// on the printer (a number in front of every initial line of a statement), and hands
// on the lines to scan. Comment lines and the continuation lines of a skipped
// statement are listed inside the call and never reach the scanner.
#pragma once

#include <string>

#include "driver/run_listener.h"
#include "driver/run_record.h"
#include "driver/step_performer.h"
#include "platform/console.h"
#include "platform/printer_channel.h"
#include "platform/source_file.h"
#include "source/statement_text.h"

namespace fxref {

enum class NextLineResult { EndOfFile, LineReady };

enum class LineKind { Comment, Continuation, Initial };

class LineReader {
 public:
  static constexpr int MIN_LINE_LENGTH = 6;
  static constexpr int CONTINUATION_COLUMN = 6;
  static constexpr int ECHO_ROW = 15;
  static constexpr int ECHO_CLEAR_WIDTH = 79;

  LineReader(SourceFile& source, Console& console, PrinterChannel& printer, StepPerformer& steps,
             UnitState& unit, StatementText& statement)
      : source_(source),
        console_(console),
        printer_(printer),
        steps_(steps),
        unit_(unit),
        statement_(statement) {}

  // EndOfFile when the source holds no further line; otherwise LineReady with the line
  // to scan in the statement text, its column 6 blanked, already echoed and listed,
  // and lineNumber advanced when it is an initial line.
  NextLineResult nextLine();

  // Column 1 "C" or "c": a comment; otherwise column 6 other than blank or "0": a
  // continuation; everything else (an empty line too) begins a statement. The line
  // holds at least six characters.
  static LineKind classify(const std::string& line);

  // From now on every line listed is told to listener.
  void listen(RunListener& listener) { listener_ = &listener; }

 private:
  SourceFile& source_;
  Console& console_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
  UnitState& unit_;
  StatementText& statement_;
  std::string line_;  // the line just read; reused
  RunListener* listener_ = &SILENT_LISTENER;
};

}  // namespace fxref
