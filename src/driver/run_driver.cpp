#include "driver/run_driver.h"

#include <cctype>
#include <cstdio>
#include <type_traits>

#include "core/sites.h"
#include "driver/read_reply.h"

namespace fxref {
namespace {

constexpr std::string_view PROMPT = "PROGRAM TO XREF:";
constexpr std::string_view TWENTY_BLANKS = "                    ";

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

RunDriver::RunDriver(Console& console, PrinterChannel& printer, SourceFile& source, Clock& clock,
                     std::optional<std::string> firstReply, const ReadingOptions& reading,
                     IncludeFiles::MakeSource makeIncluded, UnitTables* tables)
    : console_(console),
      printer_(printer),
      source_(source),
      clock_(clock),
      firstReply_(std::move(firstReply)),
      reading_(reading),
      ownTables_(tables != nullptr ? nullptr : std::make_unique<UnitTables>()),
      tables_(tables != nullptr ? *tables : *ownTables_),
      unit_(tables_.unit),
      rules_(reading, source, programName_, std::move(makeIncluded)),
      scanner_(console, steps_, rules_.lastColumn()),
      pool_(tables_.pool),
      table_(tables_.table),
      report_(unit_, table_, pool_, printer, steps_),
      lineReader_(source, console, printer, steps_, unit_),
      listenedTable_(unit_, table_) {
  if (tables != nullptr) tables->clear();
  if (reading.fortran77) {
    fortran77_ = std::make_unique<Fortran77Scan>(reading.lastColumn, reading.fileLineNumbers);
    fortran77Report_ =
        std::make_unique<Fortran77Report>(unit_, fortran77_->table(), printer, steps_, reading);
    if (reading.fileLineNumbers) lineReader_.numberFileLines();
  }
}

void RunDriver::listen(RunListener& listener) {
  listener_ = &listener;
  lineReader_.listen(listener);
  telling_ = &listener == &SILENT_LISTENER ? Telling::Nothing
             : listener.wantsPlaces()     ? Telling::Places
                                          : Telling::Words;
  if (fortran77_) {
    fortran77_->listen(listener, telling_ == Telling::Places);
  } else if (telling_ == Telling::Places) {
    rules_.trace();
  }
}

const UnitTable& RunDriver::listenedTable() const {
  if (fortran77_) return fortran77_->listenedTable();
  return listenedTable_;
}

ReportOutcome RunDriver::printReport() {
  if (fortran77Report_) return fortran77Report_->print(fortran77_->heading());
  return report_.print();
}

RunEnd RunDriver::run(FailureHandler& handler) {
  try {
    StopReason reason;
    try {
      startUp(handler);
      askForSource();
      printPageHeader();
      listener_->runBegins(programName_, reading_);
      unitLoop();
      endRun();
      return rules_.incomplete() ? RunEnd::ListingIncomplete : RunEnd::Normal;
    } catch (const StopRunUnwind& stop) {
      reason = stop.reason;
    }
    tellStopped();
    return stopRun(reason);
  } catch (const TrapFailed&) {
    tellStopped();
    return endAtOnce();
  } catch (...) {
    // An interrupt: it goes on to whoever made the run.
    tellStopped();
    throw;
  }
}

void RunDriver::tellStopped() {
  if (!unitOpen_) return;
  unitOpen_ = false;
  listener_->unitStopped(listenedTable());
}

void RunDriver::startUp(FailureHandler& handler) {
  steps_.arm(handler);
  steps_.perform(PRINTER_WIDTH_SITE, [&] { printer_.setWidth(LISTING_WIDTH); });
}

void RunDriver::askForSource() {
  if (firstFile_) {
    steps_.perform(ASK_FOR_SOURCE_SITE, [&] {
      console_.clearScreen();
      console_.write(PROMPT);
      console_.write(*firstFile_);
      console_.lineEnd();
    });
    programName_ = std::move(*firstFile_);
    firstFile_.reset();
    if (steps_.performOrAskAgain(SOURCE_OPEN_SITE, [&] { source_.open(programName_); }) ==
        StepEnd::Performed) {
      return;
    }
  }
  for (;;) {
    std::optional<std::string> reply;
    // The reply from the command line stands for the first answer, also when the step
    // is performed again; once the question has been answered it is used up.
    steps_.perform(ASK_FOR_SOURCE_SITE, [&] {
      console_.clearScreen();
      reply = readReply(console_, PROMPT, firstReply_);
    });
    firstReply_.reset();
    if (!reply) throw StopRunUnwind{StopReason::EndOfInput};
    programName_ = *reply;
    programName_ += SOURCE_EXTENSION;
    // A failed open may send the operator back to the question.
    if (steps_.performOrAskAgain(SOURCE_OPEN_SITE, [&] { source_.open(programName_); }) ==
        StepEnd::Performed) {
      return;
    }
  }
}

void RunDriver::printPageHeader() {
  steps_.perform(PAGE_HEADER_SITE, [&] { printer_.printLine(" "); });
  steps_.perform(PAGE_HEADER_SITE, [&] {
    const ClockReading now = clock_.now();
    const std::string date =
        "DATE:" + twoDigits(now.month) + "-" + twoDigits(now.day) + "-" + std::to_string(now.year);
    const std::string time =
        "TIME:" + twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
    printer_.printText("\f");
    printer_.printText("  ");
    printer_.printText(date);
    printer_.printText(TWENTY_BLANKS);
    printer_.printText("PROGRAM NAME:" + programName_);
    printer_.printText(TWENTY_BLANKS);
    printer_.printLine(time);
  });
}

void RunDriver::unitLoop() {
  unit_.endOfFile = false;
  for (;;) {
    unit_.lineNumber = 0;
    unit_.symbolCount = 0;
    unit_.blockCount = 0;
    unit_.notRecordedCount = 0;
    unitOpen_ = true;
    if (fortran77_) fortran77_->beginUnit();
    listener_->unitBegins();
    scanUnit();
    // A unit that numbered no line gets no page (Skipped), but ends the run only at the
    // end of the file, like every other unit: one that ends on a continuation line's
    // END before any statement lets the units after it be listed.
    const bool printed = printReport() == ReportOutcome::Printed;
    unitOpen_ = false;
    listener_->unitEnds(printed, listenedTable());
    if (unit_.endOfFile) return;
  }
}

void RunDriver::scanUnit() {
  // The reading's form is taken once a unit; each line and token then asks it at no
  // cost. So is the choice to place the words, made once when the listener came.
  rules_.visit([this](auto& reading) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(reading)>, Fortran77Reading>) {
      switch (telling_) {
        case Telling::Nothing:
          scanStatements<Telling::Nothing>(reading);
          break;
        case Telling::Words:
        case Telling::Places:
          scanStatements<Telling::Words>(reading);
          break;
      }
    } else {
      switch (telling_) {
        case Telling::Nothing:
          scanUnit(reading);
          break;
        case Telling::Words:
          scanTelling(reading);
          break;
        case Telling::Places:
          scanPlacing(reading);
          break;
      }
    }
  });
}

// The default reading's loop is flattened into one body with the scan and the symbol
// table in it, as it was when it was the only loop: with a second loop calling them,
// they would no longer be inlined into it, and it would run some 8% more instructions.
[[gnu::flatten]] void RunDriver::scanUnit(DefaultReading& reading) {
  scanLines<Telling::Nothing>(reading);
}

// With a listener that is told the words alone (the JSON document), in the run's
// thread, the loop is not flattened: what the listener does costs more than the calls.
template <typename Reading>
void RunDriver::scanTelling(Reading& reading) {
  scanLines<Telling::Words>(reading);
}

// With one that places them (the pages), it is: the pages follow on a thread of their
// own, and the run's thread is the one they wait for. (Not flattened, the run with both
// views takes some 5% longer on LAPACK as one file.)
template <typename Reading>
[[gnu::flatten]] void RunDriver::scanPlacing(Reading& reading) {
  scanLines<Telling::Places>(reading);
}

// The FORTRAN 77 reading's scan is the statement analyser: it hears every line before
// it is listed, and the words of each statement go into the unit's FORTRAN 77 table.
template <RunDriver::Telling TELLING>
void RunDriver::scanStatements(Fortran77Reading& reading) {
  Fortran77Scan& scan = *fortran77_;
  const auto watch = [&scan](std::string_view line, LineKind kind, int fileLine, int file,
                             int statement) { scan.line(line, kind, fileLine, file, statement); };
  for (;;) {
    if (lineReader_.nextLine(reading, watch) == NextLineResult::EndOfFile) {
      unit_.endOfFile = true;
      break;
    }
    if constexpr (TELLING != Telling::Nothing) scan.listed();
    if (reading.endsUnit()) break;
  }
  scan.endUnit();
}

template <RunDriver::Telling TELLING, typename Reading>
void RunDriver::scanLines(Reading& reading) {
  constexpr bool PLACES = TELLING == Telling::Places;
  const UnitEnd end = scanner_.scanUnit<PLACES>(lineReader_, reading, [&](std::string_view token) {
    if constexpr (TELLING == Telling::Nothing) {
      table_.record(token, unit_.lineNumber);
    } else {
      const int notRecorded = unit_.notRecordedCount;
      table_.record(token, unit_.lineNumber);
      const int entry = unit_.notRecordedCount == notRecorded ? table_.lastEntry() : -1;
      WordUse use;
      if constexpr (PLACES) use.place = reading.listedPlace(scanner_.place());
      listener_->wordRecorded(token, unit_.lineNumber, entry, use);
    }
  });
  if (end == UnitEnd::EndOfFile) {
    unit_.endOfFile = true;
  } else if constexpr (Reading::END_BY_FIRST_TOKEN) {
    // Once a unit: was its END line an END IF or END DO of FORTRAN 77?
    noteEndLine(lineReader_.line());
  }
}

void RunDriver::noteEndLine(std::string_view line) {
  auto word = [&line](std::size_t& at) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::string word;
    while (at < line.size() && word.size() < 4 &&
           std::isalnum(static_cast<unsigned char>(line[at]))) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
    }
    return word;
  };
  std::size_t at = CONTINUATION_COLUMN;
  if (word(at) != "END") return;
  const std::string next = word(at);
  if (next == "IF") forms_.endIf = true;
  if (next == "DO") forms_.endDo = true;
}

void RunDriver::endRun() {
  steps_.perform(END_RUN_SITE, [&] {
    // What the printer port still holds is sent as part of the normal end, so that a
    // full disk at the very end is a printer fault the operator can repair.
    printer_.flush();
    source_.close();
    rules_.closeIncluded();
    console_.lineEnd();
  });
}

RunEnd RunDriver::stopRun(StopReason reason) {
  try {
    performFinalStep();
  } catch (const StopRunUnwind& again) {
    // The final step failed and the failure has been shown: stop again, once. (The
    // error trap, still handling that failure, ends the run itself when it fails again.)
    reason = again.reason;
    try {
      performFinalStep();
    } catch (const StopRunUnwind&) {
      return endAtOnce();
    }
  }
  switch (reason) {
    case StopReason::OperatorEnd:
      return RunEnd::OperatorStop;
    case StopReason::EndOfInput:
      return RunEnd::InputEnded;
    case StopReason::ErrorLine:
      break;
  }
  return RunEnd::ErrorStop;
}

void RunDriver::performFinalStep() {
  steps_.perform(FINAL_STEP_SITE, [&] {
    source_.close();
    rules_.closeIncluded();
    printer_.setWidth(RESTORED_PRINTER_WIDTH);
    console_.lineEnd();
    console_.write("STOP");
    console_.write(" in line ");
    console_.write(std::to_string(FINAL_STEP_SITE));
    console_.lineEnd();
  });
}

RunEnd RunDriver::endAtOnce() {
  // A close that fails now has nowhere left to go: the handler has already given up.
  try {
    source_.close();
  } catch (const PlatformFailure&) {
  }
  rules_.closeIncluded();
  return RunEnd::TrapFailed;
}

}  // namespace fxref
