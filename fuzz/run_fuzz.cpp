// The whole run over the scripted platform, with a fuzz-chosen source file, a schedule
// of console, printer and source-file failures, and the operator's replies.
//
// Checked:
// - The paper. A plain model of the run (the reading rules, the line kinds, the unit
//   loop, a table model with its limits and the report's layout, fed with the tokens
//   that the scanner cuts) gives the printer steps of the fault-free run; the line
//   model turns them into bytes. The fault-free run prints exactly that. The faulted
//   run prints the same steps in the same order (all of them when it ends normally),
//   each as one or more attempts: every attempt but the last ends with the failing
//   operation, and is a beginning of the step; the last is the whole step, unless the
//   run stopped there. So nothing is lost or printed twice but the repeated part of a
//   repeated step, and every recorded occurrence is printed exactly once, in order.
// - The dialogue. The trap is never entered twice without a key or a reply read in
//   between, never without a failure since its last entry, and always by the rule
//   that fits that failure (its code and site); a failure it cannot take over ends
//   the run with the failure's text and the right site; and the way the run ended
//   fits what the operator answered and what failed (RunEnd).
// - Nothing stored beyond 750 names or 1150 blocks.
//
// Input: byte 0, the number of failures (low three bits); byte 1, a generated prelude
// of many names and occurrences when its high four bits are set (to reach the table's
// limits); byte 2, the block size of the source file; three bytes per failure; a count
// of replies and one byte per reply; the rest is the source file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sites.h"
#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "fuzz_check.h"
#include "no_failure_expected.h"
#include "platform/failure_codes.h"
#include "reading_model.h"
#include "table_model.h"
#include "testing/paper_model.h"
#include "testing/run_rig.h"
#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace {

using namespace fxref;
using fuzz::TableModel;
using test_support::LineModel;
using test_support::ModelOp;
using test_support::ModelStep;
using test_support::RunRig;

constexpr std::string_view FIX_PROMPT = "FIX THE PRINTER AND STRIKE A KEY WHEN READY ";
constexpr std::string_view ERROR_TEXT = "ERROR=";
constexpr std::string_view MISSING_TEXT = "PROGRAM ";
constexpr std::string_view TITLE = " CROSS REFERENCE LISTING ";
constexpr std::string_view NOTICE = " REFERENCES NOT RECORDED, TABLE FULL:";

const int PRINTER_SITES[] = {
    PRINTER_WIDTH_SITE,   PAGE_HEADER_SITE,         NUMBERED_LINE_SITE,   UNNUMBERED_LINE_SITE,
    REPORT_HEAD_SITE,     REPORT_BLANK_LINE_SITE,   REPORT_NAME_SITE,     FULL_ROW_INDENT_SITE,
    FULL_ROW_NUMBER_SITE, FULL_ROW_END_SITE,        LAST_ROW_INDENT_SITE, LAST_ROW_NUMBER_SITE,
    FINAL_NUMBER_SITE,    NOT_RECORDED_NOTICE_SITE, END_RUN_SITE,         FINAL_STEP_SITE};
const int DEVICE_CODES[] = {DEVICE_TIMEOUT, DEVICE_FAULT, OUT_OF_PAPER, DEVICE_UNAVAILABLE};
const int FILE_CODES[] = {FILE_NOT_FOUND, DISK_WRITE_PROTECT, DISK_NOT_READY, DISK_MEDIA_ERROR,
                          BAD_FILE_NUMBER};
// Replies without commas or quotes, so that every line typed is accepted as it stands.
const std::string_view REPLIES[] = {"", "PROG", "NOPE", "END", "  PROG  ", "end"};

// ---------------------------------------------------------------------------------
// The scenario the input describes.

struct Fault {
  enum Device { PrinterOperation, PrinterSite, Console, Source };
  Device device;
  int which;  // the site, or the console or source operation
  int nth;
  int code;
};

struct Scenario {
  std::vector<Fault> faults;
  std::vector<std::string> replies;
  std::size_t blockSize = 7;
  std::string file;
};

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  std::string rest() const {
    return std::string(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Lines of blank-label statements that name the distinct names V0, V1, ... and then
// repeat V0 to V9 over lines, enough to fill the table and the pool. (Ten names share
// the repetitions: a chain is walked from its head for every occurrence.)
std::string prelude(int names, int repeatLines) {
  std::string text;
  std::string line = "      ";
  for (int i = 0; i < names; ++i) {
    const std::string name = "V" + std::to_string(i);
    if (line.size() + name.size() + 1 > 72) {
      text += line + "\r\n";
      line = "      ";
    }
    line += name + ",";
  }
  if (line.size() > 6) text += line + "\r\n";
  for (int i = 0; i < repeatLines; ++i) {
    line = "      ";
    for (int name = 0; line.size() + 3 <= 72; name = (name + 1) % 10) {
      line += "V" + std::to_string(name) + ",";
    }
    text += line + "\r\n";
  }
  return text;
}

Scenario decode(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  Scenario scenario;
  const int faults = input.next() % 8;
  const std::uint8_t generated = input.next();
  const std::uint8_t block = input.next();
  scenario.blockSize = block & 0x80 ? (block & 0x7f) * 64 + 1 : (block & 0x1f) + 1;
  for (int i = 0; i < faults; ++i) {
    const std::uint8_t kind = input.next();
    const int nth = input.next() + 1;
    const std::uint8_t which = input.next();
    Fault fault{static_cast<Fault::Device>(kind % 4), 0, nth, DEVICE_CODES[(kind / 4) % 4]};
    switch (fault.device) {
      case Fault::PrinterOperation:
        break;
      case Fault::PrinterSite:
        fault.which = PRINTER_SITES[which % std::size(PRINTER_SITES)];
        // Most steps happen once per line or name; aim at the first few of them.
        fault.nth = (nth - 1) % 16 + 1;
        break;
      case Fault::Console:
        fault.which = which % 6;
        break;
      case Fault::Source:
        fault.which = which % 4;
        fault.code = FILE_CODES[(kind / 4) % std::size(FILE_CODES)];
        break;
    }
    scenario.faults.push_back(fault);
  }
  const int replies = input.next() % 16;
  for (int i = 0; i < replies; ++i) {
    scenario.replies.emplace_back(REPLIES[input.next() % std::size(REPLIES)]);
  }
  // Rare, since it is large: 740 or 760 names (just below or above the table's limit),
  // and when asked 100 lines of repetitions (enough to use up the pool).
  if ((generated & 0xf0) == 0xf0) {
    scenario.file = prelude(generated & 1 ? 760 : 740, generated & 2 ? 100 : 0);
  }
  scenario.file += input.rest();
  return scenario;
}

// ---------------------------------------------------------------------------------
// The model of the fault-free run's printer steps.

class PaperOracle {
 public:
  std::vector<ModelStep> steps;

  explicit PaperOracle(const std::string& file) {
    header();
    const std::vector<std::string> lines = fuzz::modelLines(file);
    std::size_t next = 0;
    // The continuation lines of a FORMAT statement are listed, not scanned.
    bool skipStatement = false;
    for (;;) {
      // A unit: numbered from 1 again, with an empty table.
      int lineNumber = 0;
      table_.clear();
      bool endOfFile = false;
      for (bool unitComplete = false; !unitComplete;) {
        if (next == lines.size()) {
          endOfFile = true;
          break;
        }
        std::string line = lines[next++];
        if (line.size() < 6) line.append(6, ' ');
        const bool comment = line[0] == 'C' || line[0] == 'c';
        const bool continuation = !comment && line[5] != ' ' && line[5] != '0';
        if (!comment && !continuation) {
          skipStatement = false;
          ++lineNumber;
          step(NUMBERED_LINE_SITE, {{ModelOp::Number, test_support::numberField(lineNumber)}});
          step(NUMBERED_LINE_SITE, {{ModelOp::Text, line, true}});
        } else {
          step(UNNUMBERED_LINE_SITE, {{ModelOp::Text, "     "}, {ModelOp::Text, line, true}});
          if (comment || skipStatement) continue;
        }
        line[5] = ' ';
        const LineEnd end = scanner_.scanLine(
            line, [&](std::string_view token) { table_.record(token, lineNumber); });
        unitComplete = end == LineEnd::UnitComplete;
        if (end == LineEnd::StatementSkipped) skipStatement = true;
      }
      if (lineNumber > 0) report();
      if (endOfFile) return;
    }
  }

 private:
  void step(int site, std::vector<ModelOp> ops) { steps.push_back({site, std::move(ops)}); }

  void header() {
    const std::string blanks(20, ' ');
    step(PAGE_HEADER_SITE, {{ModelOp::Text, " ", true}});
    step(PAGE_HEADER_SITE, {{ModelOp::Text, "\f"},
                            {ModelOp::Text, "  "},
                            {ModelOp::Text, "DATE:03-14-2024"},
                            {ModelOp::Text, blanks},
                            {ModelOp::Text, "PROGRAM NAME:PROG.FOR"},
                            {ModelOp::Text, blanks},
                            {ModelOp::Text, "TIME:09:05:30", true}});
  }

  void report() {
    step(REPORT_HEAD_SITE, {{ModelOp::Text, "\f", true}});
    step(REPORT_HEAD_SITE, {{ModelOp::Text, std::string(TITLE), true}});
    step(REPORT_BLANK_LINE_SITE, {{ModelOp::Text, " ", true}});
    step(REPORT_BLANK_LINE_SITE, {{ModelOp::Text, " ", true}});
    for (const auto& [name, slots] : table_.chains) {
      step(REPORT_NAME_SITE, {{ModelOp::Text, " ", true}});
      std::string field = name.substr(0, 14);
      field.resize(14, ' ');
      step(REPORT_NAME_SITE, {{ModelOp::Text, field}});
      rows(TableModel::numbers(slots));
    }
    if (table_.notRecorded > 0) {
      step(NOT_RECORDED_NOTICE_SITE, {{ModelOp::Text, " ", true}});
      step(NOT_RECORDED_NOTICE_SITE,
           {{ModelOp::Text, std::string(NOTICE)},
            {ModelOp::Number, test_support::numberField(table_.notRecorded), true}});
    }
  }

  // Eighteen numbers to a row, each with its comma but the name's last; the first row
  // in the name's line, the others indented; a chain without numbers shows 0.
  void rows(const std::vector<int>& numbers) {
    const std::string indent(14, ' ');
    std::size_t at = 0;
    bool first = true;
    while (numbers.size() - at > 18) {
      if (!first) step(FULL_ROW_INDENT_SITE, {{ModelOp::Blanks, indent}});
      first = false;
      for (int i = 0; i < 18; ++i, ++at) {
        step(FULL_ROW_NUMBER_SITE, {{ModelOp::Number, test_support::numberField(numbers[at])}});
        step(FULL_ROW_NUMBER_SITE, {{ModelOp::Text, ","}});
      }
      step(FULL_ROW_END_SITE, {{ModelOp::Text, " ", true}});
    }
    if (!first) step(LAST_ROW_INDENT_SITE, {{ModelOp::Blanks, indent}});
    for (; at + 1 < numbers.size(); ++at) {
      step(LAST_ROW_NUMBER_SITE, {{ModelOp::Number, test_support::numberField(numbers[at])}});
      step(LAST_ROW_NUMBER_SITE, {{ModelOp::Text, ","}});
    }
    const int last = numbers.empty() ? 0 : numbers.back();
    step(FINAL_NUMBER_SITE, {{ModelOp::Number, test_support::numberField(last), true}});
  }

  ScriptedConsole quiet_;
  NoFailureExpected handler_;
  StepPerformer performer_{handler_};
  StatementScanner scanner_{quiet_, performer_};
  TableModel table_;
};

// ---------------------------------------------------------------------------------
// The run over the scripted platform, with a log of everything that happened.

using Event = test_support::RunEvent;
using EventLog = std::vector<Event>;

// Runs the scenario on the rig; nothing is stored beyond the table's limits.
RunEnd run(RunRig& rig, const Scenario& scenario) {
  rig.source.addFile("PROG.FOR", scenario.file);
  for (const std::string& reply : scenario.replies) rig.console.type(reply);
  for (const Fault& fault : scenario.faults) {
    switch (fault.device) {
      case Fault::PrinterOperation:
        rig.port.failOnce(fault.nth, fault.code);
        break;
      case Fault::PrinterSite:
        rig.port.failAtSite(fault.which, fault.nth, fault.code);
        break;
      case Fault::Console:
        rig.console.failOn(static_cast<ScriptedConsole::Operation>(fault.which), fault.nth,
                           fault.code);
        break;
      case Fault::Source:
        rig.source.failOn(static_cast<ScriptedSourceFile::Operation>(fault.which), fault.nth,
                          fault.code);
        break;
    }
  }
  const RunEnd end = rig.run();
  const UnitState& unit = rig.unit();
  FUZZ_CHECK(unit.symbolCount >= 0 && unit.symbolCount <= MAX_SYMBOLS);
  FUZZ_CHECK(unit.blockCount >= 0 && unit.blockCount <= MAX_BLOCKS);
  return end;
}

// ---------------------------------------------------------------------------------
// The checks.

// The paper of a run is the model's steps, in order, each printed as one or more
// attempts: the operations of an attempt are a beginning of the step's operations,
// every attempt but the last ends with the failed operation, and the last is the
// whole step unless the run stopped in it.
void checkPaper(const EventLog& log, const std::vector<ModelStep>& model, const std::string& paper,
                RunEnd end) {
  struct Attempted {
    int site;
    std::vector<std::vector<const Event*>> attempts;
  };
  std::vector<Attempted> performed;
  int site = 0;
  bool begun = false;
  for (const Event& event : log) {
    if (event.kind == Event::Step) {
      site = event.site;
      begun = false;
      continue;
    }
    // Setting the width and the final flush put nothing on paper.
    if (event.kind != Event::Printer || (event.text.empty() && !begun)) continue;
    if (!begun) performed.push_back({site, {{}}});
    begun = true;
    Attempted& step = performed.back();
    step.attempts.back().push_back(&event);
    if (event.failed) step.attempts.emplace_back();
  }

  FUZZ_CHECK(performed.size() <= model.size());
  if (end == RunEnd::Normal) FUZZ_CHECK(performed.size() == model.size());
  LineModel expected(LISTING_WIDTH);
  for (std::size_t i = 0; i < performed.size(); ++i) {
    const Attempted& step = performed[i];
    const ModelStep& clean = model[i];
    FUZZ_CHECK(step.site == clean.site);
    const bool last = i + 1 == performed.size();
    for (std::size_t a = 0; a < step.attempts.size(); ++a) {
      const auto& ops = step.attempts[a];
      FUZZ_CHECK(ops.size() <= clean.ops.size());
      // An attempt ends at its failed operation; the one that did not fail is whole.
      if (a + 1 == step.attempts.size() && (!last || end == RunEnd::Normal)) {
        FUZZ_CHECK(ops.size() == clean.ops.size());
      }
      for (std::size_t o = 0; o < ops.size(); ++o) expected.perform(clean.ops[o]);
    }
  }
  FUZZ_CHECK(paper == expected.paper());
}

bool isFailureText(std::string_view text) {
  for (const int code :
       {OUT_OF_STRING_SPACE, DEVICE_TIMEOUT, DEVICE_FAULT, OUT_OF_PAPER, BAD_FILE_NUMBER,
        FILE_NOT_FOUND, DEVICE_UNAVAILABLE, DISK_WRITE_PROTECT, DISK_NOT_READY, DISK_MEDIA_ERROR}) {
    if (failureText(code) == text) return true;
  }
  return false;
}

std::string trimmed(std::string reply) {
  const std::size_t start = reply.find_first_not_of(" \t");
  reply.erase(0, start == std::string::npos ? reply.size() : start);
  while (!reply.empty() && reply.back() == ' ') reply.pop_back();
  return reply;
}

// A number as the trap shows it: a blank, the digits, a blank.
std::string shown(int number) { return " " + std::to_string(number) + " "; }

bool isDialogueSite(int site) {
  return site == ERROR_LINE_SITE || site == MISSING_PROGRAM_SITE || site == PRINTER_DIALOGUE_SITE;
}

// The dialogue, read back from the log: the trap's entries, what the operator
// answered, and how the run had to end.
void checkDialogue(const EventLog& log, RunEnd end) {
  // The last thing shown on the console (the source file may be closed after it).
  std::size_t lastShown = log.size();
  while (lastShown > 0 && !log[lastShown - 1].onConsole()) --lastShown;
  const auto item = [&](std::size_t i) -> const Event* {
    return i < log.size() && log[i].kind == Event::Write && !log[i].failed ? &log[i] : nullptr;
  };

  // Why the run must stop; none while it may still end normally.
  std::optional<StopReason> reason;
  int dialogue = 0;       // the site of the trap's dialogue whose answer is due
  bool handling = false;  // as the trap's flag must stand
  bool answeredSinceEntry = true;
  bool failedSinceEntry = false;
  const Event* failure = nullptr;  // the last failure
  int failureSite = 0;             // the step it failed in
  bool failureWhileHandling = false;
  int failureInDialogue = 0;
  bool stopShown = false;
  bool messageShown = false;
  int stopLines = 0;
  int site = 0;

  for (std::size_t i = 0; i < log.size(); ++i) {
    const Event& event = log[i];
    if (event.kind == Event::Step) {
      site = event.site;
      continue;
    }
    if (event.failed) {
      failure = &event;
      failureSite = site;
      failureWhileHandling = handling;
      failureInDialogue = dialogue;
      failedSinceEntry = true;
      continue;
    }
    if (event.kind == Event::Write) {
      int entered = 0;
      if (event.text == FIX_PROMPT) entered = PRINTER_DIALOGUE_SITE;
      if (event.text == ERROR_TEXT) entered = ERROR_LINE_SITE;
      if (event.text == MISSING_TEXT) entered = MISSING_PROGRAM_SITE;
      if (entered != 0) {
        // Entered for a failure since the last entry, after that entry was answered,
        // by the rule that fits the failure.
        FUZZ_CHECK(answeredSinceEntry && failedSinceEntry && !handling);
        const bool open = failureSite == SOURCE_OPEN_SITE;
        const bool repairable = failure->code == DEVICE_FAULT || failure->code == OUT_OF_PAPER;
        FUZZ_CHECK(open == (entered == MISSING_PROGRAM_SITE));
        FUZZ_CHECK(open || repairable == (entered == PRINTER_DIALOGUE_SITE));
        if (entered == ERROR_LINE_SITE) {
          // The line's items follow one another; a failing write cuts it short, and
          // what comes after that belongs to the trap's message, not to the line.
          const Event* code = item(i + 1);
          const Event* words = code != nullptr ? item(i + 2) : nullptr;
          const Event* where = words != nullptr ? item(i + 3) : nullptr;
          FUZZ_CHECK(!code || code->text == shown(failure->code));
          FUZZ_CHECK(!words || words->text == " ON LINE NUMBER=");
          FUZZ_CHECK(!where || where->text == shown(failureSite));
        }
        answeredSinceEntry = failedSinceEntry = false;
        handling = true;
        dialogue = entered;
      }
      const Event* second = item(i + 1);
      const Event* third = item(i + 2);
      const bool closed =
          i + 3 < log.size() && log[i + 3].kind == Event::LineEnd && !log[i + 3].failed;
      if (event.text == "STOP" && second && second->text == " in line " && third &&
          third->text == "65500" && closed) {
        ++stopLines;
        stopShown = i + 4 == lastShown;
      }
      if (isFailureText(event.text) && second && second->text == " in line " && third &&
          i + 3 >= lastShown - 1) {
        // The trap could not take the failure over: its text and its site, and the end.
        messageShown = true;
        FUZZ_CHECK(failure != nullptr && event.text == failureText(failure->code));
        const int expected = failureInDialogue != 0 ? failureInDialogue
                             : failureWhileHandling ? failureSite
                                                    : 0;
        if (expected != 0) {
          FUZZ_CHECK(third->text == std::to_string(expected));
        } else {
          // The dialogue's first operation failed, before it showed anything.
          FUZZ_CHECK(isDialogueSite(std::stoi(third->text)));
        }
      }
      continue;
    }
    if (event.kind == Event::ReadLine || event.kind == Event::WaitKey) {
      answeredSinceEntry = true;
      switch (dialogue) {
        case 0:  // the prompt for the program's name
          if (!event.answered) reason = StopReason::EndOfInput;
          break;
        case MISSING_PROGRAM_SITE:
          handling = false;
          if (!event.answered) reason = StopReason::EndOfInput;
          if (event.answered && trimmed(event.text) == "END") reason = StopReason::OperatorEnd;
          break;
        case PRINTER_DIALOGUE_SITE:
          if (event.answered) handling = false;
          if (!event.answered) reason = StopReason::EndOfInput;
          break;
        case ERROR_LINE_SITE:
          reason = event.answered ? StopReason::ErrorLine : StopReason::EndOfInput;
          break;
      }
      dialogue = 0;
    }
  }

  switch (end) {
    case RunEnd::Normal:
      FUZZ_CHECK(!reason && stopLines == 0 && !handling && !messageShown);
      break;
    case RunEnd::ListingIncomplete:
      // Only the FORTRAN 77 reading leaves out a file, which the default one never reads.
      FUZZ_CHECK(false && "a listing incomplete in the default reading");
      break;
    case RunEnd::OperatorStop:
      FUZZ_CHECK(stopShown && reason == StopReason::OperatorEnd);
      break;
    case RunEnd::ErrorStop:
      FUZZ_CHECK(stopShown && reason == StopReason::ErrorLine);
      break;
    case RunEnd::InputEnded:
      FUZZ_CHECK(stopShown && reason == StopReason::EndOfInput);
      break;
    case RunEnd::TrapFailed:
      // The run ended at once with the message, unless the console itself failed.
      FUZZ_CHECK(!stopShown);
      FUZZ_CHECK(messageShown || (lastShown > 0 && log[lastShown - 1].failed));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scenario scenario = decode(data, size);
  const PaperOracle oracle(scenario.file);

  Scenario clean = scenario;
  clean.faults.clear();
  clean.replies = {"PROG"};
  RunRig fresh(clean.blockSize);
  const RunEnd cleanEnd = run(fresh, clean);
  FUZZ_CHECK(cleanEnd == RunEnd::Normal);
  checkPaper(fresh.log(), oracle.steps, fresh.port.printed(), cleanEnd);

  RunRig faulted(scenario.blockSize);
  const RunEnd end = run(faulted, scenario);
  checkPaper(faulted.log(), oracle.steps, faulted.port.printed(), end);
  checkDialogue(faulted.log(), end);
  return 0;
}
