// A failure at every site of the site table, with each code the printer and the
// console deliver, early in the run and late, each its own case: the run must lose
// nothing that was printed before the failure, repeat exactly the failed step after a
// repaired printer fault, and otherwise stop right after the failed step with the STOP
// line; and it must end the way the trap decides.
//
// Each case is compared with the same run without the swept failure (its base). The
// expected paper is derived from the base's printer operations: cut after the failed
// operation when the run stops, or with the failed attempt of the step printed once
// more in front of the step when it is repeated. A repeated step is printed through
// the line model again (the printer's count includes what the failed attempt left on
// the line), so a repetition can move a line end; the line model replays the
// operations. Where one site covers two steps, the first operation a step prints
// tells which of them it is (a number field or a listing line's text, a number or its
// comma), and every step of the base is checked to have the shape of its kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sites.h"
#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "platform/failure_codes.h"
#include "testing/paper_model.h"
#include "testing/run_rig.h"

namespace fxref {
namespace {

using test_support::LineModel;
using test_support::ModelOp;
using test_support::RunEvent;
using test_support::RunRig;

constexpr std::string_view FIX_PROMPT = "FIX THE PRINTER AND STRIKE A KEY WHEN READY ";
constexpr std::string_view NOTICE = " REFERENCES NOT RECORDED, TABLE FULL:";
// The fixture is read in blocks of this size.
constexpr std::size_t BLOCK_SIZE = 64;

// Two units. The first has comments, a continuation line, a FORMAT statement, and two
// names with long chains: I with 59 numbers (a full first row, two further full rows,
// both indented, and an indented last row) and J with 39 (two full rows and a last
// row). The second names more than 750 names, so that its page ends with the notice
// of the references not recorded.
std::string fixtureSource() {
  std::string text =
      "C     TWO UNITS: THIS ONE WITH LONG CHAINS\r\n"
      "      PROGRAM MAIN\r\n"
      "      DIMENSION A(40)\r\n"
      "      DO 10 I = 1, 40\r\n"
      "      A(I) = I * 2.5\r\n"
      "   10 CONTINUE\r\n"
      "      X = A(1) + A(2)\r\n"
      "     1  + A(3)\r\n"
      "      WRITE (6, 100) X\r\n"
      "  100 FORMAT (F10.2, 'X=')\r\n"
      "c     LONG CHAINS\r\n";
  for (int i = 0; i < 14; ++i) text += "      I = I + I + I + J\r\n";
  for (int i = 0; i < 5; ++i) text += "      J = J + J + J + J\r\n";
  text +=
      "      IF (X .GT. 0.0) STOP\r\n"
      "      END\r\n"
      "      SUBROUTINE FULL\r\n";
  std::string line = "      ";
  for (int i = 0; i < 760; ++i) {
    const std::string name = "N" + std::to_string(i);
    if (line.size() + name.size() + 1 > 72) {
      text += line + "\r\n";
      line = "      ";
    }
    line += name + ",";
  }
  text += line + "\r\n      END\r\n";
  return text;
}

// What runs before the swept failure, and why the run gets there.
enum class Scenario {
  Plain,             // the program named, the run goes through
  AfterErrorLine,    // a time-out at the third listing step: the error line, stopRun
  AfterRepair,       // out of paper at the third listing step, repaired
  MissingProgram,    // a name that does not exist first, then the program
  AfterOperatorEnd,  // a name that does not exist, answered END: stopRun
  WidthRepaired,     // setting the width fails once and is repaired
  EndRepaired,       // the final flush fails once and is repaired
  StopRepaired,      // after END, setting the width back fails once and is repaired
};

const char* name(Scenario scenario) {
  switch (scenario) {
    case Scenario::Plain:
      return "plain";
    case Scenario::AfterErrorLine:
      return "after_error_line";
    case Scenario::AfterRepair:
      return "after_repair";
    case Scenario::MissingProgram:
      return "missing_program";
    case Scenario::AfterOperatorEnd:
      return "after_operator_end";
    case Scenario::WidthRepaired:
      return "width_repaired";
    case Scenario::EndRepaired:
      return "end_repaired";
    case Scenario::StopRepaired:
      return "stop_repaired";
  }
  return "?";
}

void PrintTo(Scenario scenario, std::ostream* out) { *out << name(scenario); }

void prepare(RunRig& rig, Scenario scenario) {
  rig.source.addFile("PROG.FOR", fixtureSource());
  const bool missing = scenario == Scenario::MissingProgram;
  const bool end = scenario == Scenario::AfterOperatorEnd || scenario == Scenario::StopRepaired;
  if (missing || end) rig.console.type("NOPE");
  if (end) rig.console.type("END");
  // Every other answer, to the prompt, to a question or as a key, is the program's name.
  for (int i = 0; i < 4; ++i) rig.console.type("PROG");
  switch (scenario) {
    case Scenario::AfterErrorLine:
      rig.port.failAtSite(NUMBERED_LINE_SITE, 3, DEVICE_TIMEOUT);
      break;
    case Scenario::AfterRepair:
      rig.port.failAtSite(NUMBERED_LINE_SITE, 3, OUT_OF_PAPER);
      break;
    case Scenario::WidthRepaired:
      rig.port.failAtSite(PRINTER_WIDTH_SITE, 1, OUT_OF_PAPER);
      break;
    case Scenario::EndRepaired:
      rig.port.failAtSite(END_RUN_SITE, 1, OUT_OF_PAPER);
      break;
    case Scenario::StopRepaired:
      rig.port.failAtSite(FINAL_STEP_SITE, 1, OUT_OF_PAPER);
      break;
    default:
      break;
  }
}

bool isNumberField(std::string_view text) {
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (text.starts_with('%')) return text.size() >= 7 && digits(text.substr(1));
  const std::size_t blanks = text.find_first_not_of(' ');
  return text.size() == 5 && blanks != std::string_view::npos && digits(text.substr(blanks));
}

// The steps of the site table. Where a site covers two steps, the first printer
// operation of a step tells which of them it is.
enum class StepKind {
  NoPrinting,      // a console or file step
  NothingOnPaper,  // setting the width, the final flush: an operation without bytes
  BlankLine,       // one blank and the line end
  PageHeader,      // from the form feed to the end of the header line
  NumberField,     // the number of a listing line or of a row of the report
  ListingText,     // the text of a numbered listing line and its line end
  UnnumberedLine,  // five blanks, the text and the line end
  PageStart,       // the form feed and a line end
  Title,           // the title line
  NameField,       // a name in its fourteen positions
  Indent,          // the fourteen blanks before a further row
  Comma,           // the comma after a number of a row
  FinalNumber,     // the last number of a name, with the line end
  Notice,          // the notice of the references not recorded, with its count
};

StepKind kindOf(int site, std::string_view first) {
  switch (site) {
    case PRINTER_WIDTH_SITE:
    case END_RUN_SITE:
    case FINAL_STEP_SITE:
      return StepKind::NothingOnPaper;
    case PAGE_HEADER_SITE:
      return first == " \r\n" ? StepKind::BlankLine : StepKind::PageHeader;
    case NUMBERED_LINE_SITE:
      return isNumberField(first) ? StepKind::NumberField : StepKind::ListingText;
    case UNNUMBERED_LINE_SITE:
      return StepKind::UnnumberedLine;
    case REPORT_HEAD_SITE:
      return first == "\f\r\n" ? StepKind::PageStart : StepKind::Title;
    case REPORT_BLANK_LINE_SITE:
    case FULL_ROW_END_SITE:
      return StepKind::BlankLine;
    case REPORT_NAME_SITE:
      return first == " \r\n" ? StepKind::BlankLine : StepKind::NameField;
    case FULL_ROW_INDENT_SITE:
    case LAST_ROW_INDENT_SITE:
      return StepKind::Indent;
    case FULL_ROW_NUMBER_SITE:
    case LAST_ROW_NUMBER_SITE:
      return first == "," ? StepKind::Comma : StepKind::NumberField;
    case FINAL_NUMBER_SITE:
      return StepKind::FinalNumber;
    case NOT_RECORDED_NOTICE_SITE:
      return first == " \r\n" ? StepKind::BlankLine : StepKind::Notice;
  }
  return StepKind::NoPrinting;
}

// The operations of a step (the attempt that went through) as the site table says the
// step prints: the repetition of a failed step is only as right as these steps are.
bool hasItsShape(StepKind kind, const std::vector<std::string>& ops) {
  const auto one = [&](auto&& check) { return ops.size() == 1 && check(ops[0]); };
  const auto is = [&](std::string_view text) {
    return one([&](const std::string& op) { return op == text; });
  };
  const auto line = [](const std::string& op) { return op.ends_with("\r\n"); };
  const auto numberLine = [](const std::string& op) {
    return op.ends_with("\r\n") && isNumberField(std::string_view(op).substr(0, op.size() - 2));
  };
  switch (kind) {
    case StepKind::NoPrinting:
      return ops.empty();
    case StepKind::NothingOnPaper:
      return is("");
    case StepKind::BlankLine:
      return is(" \r\n");
    case StepKind::PageHeader:
      return ops.size() > 1 && ops.front() == "\f" && line(ops.back());
    case StepKind::NumberField:
      return one([](const std::string& op) { return isNumberField(op); });
    case StepKind::ListingText:
      return one(line);
    case StepKind::UnnumberedLine:
      return ops.size() == 2 && ops[0] == "     " && line(ops[1]);
    case StepKind::PageStart:
      return is("\f\r\n");
    case StepKind::Title:
      return is(" CROSS REFERENCE LISTING \r\n");
    case StepKind::NameField:
      return one([](const std::string& op) { return op.size() == 14; });
    case StepKind::Indent:
      return is("              ");
    case StepKind::Comma:
      return is(",");
    case StepKind::FinalNumber:
      return one(numberLine);
    case StepKind::Notice:
      return ops.size() == 2 && ops[0] == NOTICE && numberLine(ops[1]);
  }
  return false;
}

// How the line model takes the operation at position in a step of the kind.
ModelOp::Kind modelKind(StepKind kind, std::size_t position) {
  switch (kind) {
    case StepKind::Indent:
      return ModelOp::Blanks;
    case StepKind::NumberField:
    case StepKind::FinalNumber:
      return ModelOp::Number;
    case StepKind::Notice:
      return position == 1 ? ModelOp::Number : ModelOp::Text;
    default:
      return ModelOp::Text;
  }
}

// A step as the log shows it: its printer operations (indices into the log) in
// attempts; every attempt but the last ends with a failed operation, and so does the
// last when the run stopped in the step.
struct PerformedStep {
  int site;
  StepKind kind = StepKind::NoPrinting;
  std::vector<std::vector<int>> attempts;

  bool whole(const std::vector<RunEvent>& log) const {
    return attempts.empty() || !log[attempts.back().back()].failed;
  }
};

std::vector<PerformedStep> stepsOf(const std::vector<RunEvent>& log) {
  std::vector<PerformedStep> steps;
  bool attemptEnded = true;
  for (int i = 0; i < static_cast<int>(log.size()); ++i) {
    const RunEvent& event = log[i];
    if (event.kind == RunEvent::Step) {
      steps.push_back({event.site, StepKind::NoPrinting, {}});
      attemptEnded = true;
      continue;
    }
    if (event.kind != RunEvent::Printer || steps.empty()) continue;
    if (std::exchange(attemptEnded, event.failed)) steps.back().attempts.emplace_back();
    steps.back().attempts.back().push_back(i);
  }
  for (PerformedStep& step : steps) {
    step.kind = kindOf(step.site, step.attempts.empty() ? "" : log[step.attempts[0][0]].text);
  }
  return steps;
}

// The base run of a scenario, with its printer operations decoded for the line model.
struct Base {
  RunEnd end = RunEnd::Normal;
  std::string paper;
  std::string transcript;
  std::vector<RunEvent> log;
  std::vector<PerformedStep> steps;
  std::map<int, ModelOp> ops;       // by index in the log; setting the width and the
                                    // final flush put nothing on paper and have none
  std::map<int, int> attemptStart;  // log index of a printer operation -> the first
                                    // operation of its attempt of the step
};

Base runBase(Scenario scenario) {
  RunRig rig(BLOCK_SIZE);
  prepare(rig, scenario);
  Base base;
  base.end = rig.run();
  base.paper = rig.port.printed();
  base.transcript = rig.console.transcript();
  base.log = rig.log();
  base.steps = stepsOf(base.log);
  for (const PerformedStep& step : base.steps) {
    for (const std::vector<int>& attempt : step.attempts) {
      for (std::size_t position = 0; position < attempt.size(); ++position) {
        const int index = attempt[position];
        base.attemptStart[index] = attempt.front();
        std::string payload = base.log[index].text;
        if (payload.empty()) continue;
        const bool lineEnd = payload.ends_with("\r\n");
        if (lineEnd) payload.resize(payload.size() - 2);
        base.ops[index] = {modelKind(step.kind, position), payload, lineEnd};
      }
    }
  }
  return base;
}

const Base& baseOf(Scenario scenario) {
  static std::map<Scenario, Base> bases;
  auto found = bases.find(scenario);
  if (found == bases.end()) found = bases.emplace(scenario, runBase(scenario)).first;
  return found->second;
}

// The decoding of every base run, on which the sweep's expectations rest: every step
// has the shape of its kind, and the line model prints the base's paper from the
// decoded operations.
class BaseRunTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(BaseRunTest, DecodesIntoStepsOfTheirShapeThatPrintThePaper) {
  const Base& base = baseOf(GetParam());
  std::map<int, int> ordinal;
  for (const PerformedStep& step : base.steps) {
    ++ordinal[step.site];
    if (!step.whole(base.log)) continue;  // the run stopped in the step
    std::vector<std::string> ops;
    if (!step.attempts.empty()) {
      for (const int index : step.attempts.back()) ops.push_back(base.log[index].text);
    }
    EXPECT_TRUE(hasItsShape(step.kind, ops))
        << "step " << ordinal[step.site] << " at site " << step.site;
  }
  for (const auto& [index, op] : base.ops) {
    // The fixture's lines are short: the channel ended no line of its own accord.
    EXPECT_EQ(op.payload.find('\r'), std::string::npos) << "a line end inside: " << op.payload;
  }
  LineModel model(LISTING_WIDTH);
  for (const auto& [index, op] : base.ops) model.perform(op);
  EXPECT_EQ(model.paper(), base.paper) << "the line model does not print the base run";
}

INSTANTIATE_TEST_SUITE_P(EveryScenario, BaseRunTest,
                         ::testing::Values(Scenario::Plain, Scenario::AfterErrorLine,
                                           Scenario::AfterRepair, Scenario::MissingProgram,
                                           Scenario::AfterOperatorEnd, Scenario::WidthRepaired,
                                           Scenario::EndRepaired, Scenario::StopRepaired),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(name(info.param));
                         });

enum class Device { Printer, Console };
enum class Occurrence { First, Last };

struct Case {
  Scenario scenario;
  Device device;
  int site;
  Occurrence occurrence;
};

// The console operations of the trap's dialogues: from the clear before the item the
// dialogue is known by to the last operation before the run goes on.
std::vector<int> dialogueOperations(const std::vector<RunEvent>& log, int site) {
  const std::string_view mark = site == PRINTER_DIALOGUE_SITE ? FIX_PROMPT
                                : site == ERROR_LINE_SITE     ? "ERROR="
                                                              : "PROGRAM ";
  std::vector<int> found;
  for (int i = 1; i < static_cast<int>(log.size()); ++i) {
    if (log[i].kind != RunEvent::Write || log[i].text != mark) continue;
    for (int j = i - 1; j < static_cast<int>(log.size()) && log[j].onConsole(); ++j) {
      found.push_back(j);
    }
    break;
  }
  return found;
}

bool isDialogueSite(int site) {
  return site == ERROR_LINE_SITE || site == MISSING_PROGRAM_SITE || site == PRINTER_DIALOGUE_SITE;
}

// The log indices of the operations that a failure aimed at the case's site can hit.
std::vector<int> candidates(const Base& base, const Case& c) {
  if (isDialogueSite(c.site)) return dialogueOperations(base.log, c.site);
  std::vector<int> dialogues;
  for (const int site : {ERROR_LINE_SITE, MISSING_PROGRAM_SITE, PRINTER_DIALOGUE_SITE}) {
    for (const int i : dialogueOperations(base.log, site)) dialogues.push_back(i);
  }
  std::vector<int> found;
  for (int i = 0; i < static_cast<int>(base.log.size()); ++i) {
    const RunEvent& event = base.log[i];
    const bool onDevice =
        c.device == Device::Printer ? event.kind == RunEvent::Printer : event.onConsole();
    if (!onDevice || event.site != c.site) continue;
    if (std::find(dialogues.begin(), dialogues.end(), i) != dialogues.end()) continue;
    found.push_back(i);
  }
  return found;
}

int count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Everything the base printed up to the operation at index (and with it, when the
// failing operation is a printer's: its bytes reached the paper).
std::string printedUpTo(const Base& base, int index, bool including) {
  std::string paper;
  for (int i = 0; i < index + (including ? 1 : 0); ++i) {
    if (base.log[i].kind == RunEvent::Printer) paper += base.log[i].text;
  }
  return paper;
}

// The base's paper with the attempt of the step up to the failed operation printed once
// more in front of the step's repetition.
std::string repeated(const Base& base, int index) {
  const int start = base.attemptStart.at(index);
  LineModel model(LISTING_WIDTH);
  bool again = false;
  for (const auto& [i, op] : base.ops) {
    if (!again && i >= start) {
      again = true;
      for (auto failed = base.ops.lower_bound(start);
           failed != base.ops.end() && failed->first <= index; ++failed) {
        model.perform(failed->second);
      }
    }
    model.perform(op);
  }
  return model.paper();
}

constexpr Case CASES[] = {
    // The printer steps.
    {Scenario::Plain, Device::Printer, PRINTER_WIDTH_SITE, Occurrence::First},
    {Scenario::WidthRepaired, Device::Printer, PRINTER_WIDTH_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, PAGE_HEADER_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, PAGE_HEADER_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, NUMBERED_LINE_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, NUMBERED_LINE_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, UNNUMBERED_LINE_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, UNNUMBERED_LINE_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, REPORT_HEAD_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, REPORT_HEAD_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, REPORT_BLANK_LINE_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, REPORT_BLANK_LINE_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, REPORT_NAME_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, REPORT_NAME_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, FULL_ROW_INDENT_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, FULL_ROW_INDENT_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, FULL_ROW_NUMBER_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, FULL_ROW_NUMBER_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, FULL_ROW_END_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, FULL_ROW_END_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, LAST_ROW_INDENT_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, LAST_ROW_INDENT_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, LAST_ROW_NUMBER_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, LAST_ROW_NUMBER_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, FINAL_NUMBER_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, FINAL_NUMBER_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, NOT_RECORDED_NOTICE_SITE, Occurrence::First},
    {Scenario::Plain, Device::Printer, NOT_RECORDED_NOTICE_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Printer, END_RUN_SITE, Occurrence::First},
    {Scenario::EndRepaired, Device::Printer, END_RUN_SITE, Occurrence::Last},
    {Scenario::AfterErrorLine, Device::Printer, FINAL_STEP_SITE, Occurrence::First},
    {Scenario::AfterOperatorEnd, Device::Printer, FINAL_STEP_SITE, Occurrence::First},
    {Scenario::StopRepaired, Device::Printer, FINAL_STEP_SITE, Occurrence::Last},
    // The console steps.
    {Scenario::Plain, Device::Console, ASK_FOR_SOURCE_SITE, Occurrence::First},
    {Scenario::Plain, Device::Console, ASK_FOR_SOURCE_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Console, LINE_ECHO_SITE, Occurrence::First},
    {Scenario::Plain, Device::Console, LINE_ECHO_SITE, Occurrence::Last},
    {Scenario::Plain, Device::Console, TOKEN_ECHO_SITE, Occurrence::First},
    {Scenario::Plain, Device::Console, TOKEN_ECHO_SITE, Occurrence::Last},
    {Scenario::AfterErrorLine, Device::Console, ERROR_LINE_SITE, Occurrence::First},
    {Scenario::AfterErrorLine, Device::Console, ERROR_LINE_SITE, Occurrence::Last},
    {Scenario::MissingProgram, Device::Console, MISSING_PROGRAM_SITE, Occurrence::First},
    {Scenario::MissingProgram, Device::Console, MISSING_PROGRAM_SITE, Occurrence::Last},
    {Scenario::AfterRepair, Device::Console, PRINTER_DIALOGUE_SITE, Occurrence::First},
    {Scenario::AfterRepair, Device::Console, PRINTER_DIALOGUE_SITE, Occurrence::Last},
    {Scenario::AfterErrorLine, Device::Console, FINAL_STEP_SITE, Occurrence::First},
    {Scenario::AfterErrorLine, Device::Console, FINAL_STEP_SITE, Occurrence::Last},
    {Scenario::AfterOperatorEnd, Device::Console, FINAL_STEP_SITE, Occurrence::First},
    {Scenario::AfterOperatorEnd, Device::Console, FINAL_STEP_SITE, Occurrence::Last},
};

constexpr int CODES[] = {DEVICE_TIMEOUT, DEVICE_FAULT, OUT_OF_PAPER, DEVICE_UNAVAILABLE};

// For gtest's messages and test listings.
void PrintTo(const Case& c, std::ostream* out) {
  *out << (c.device == Device::Printer ? "printer" : "console") << " site " << c.site << ", "
       << (c.occurrence == Occurrence::First ? "first" : "last") << " occurrence, "
       << name(c.scenario) << " run";
}

// One failure, of one code, at the first or last operation of one site.
class FaultInjectionTest : public ::testing::TestWithParam<std::tuple<Case, int>> {};

// The case's name: device, site, occurrence, the scenario when it is not the plain run,
// and the code; "printer_2050_last_code_27".
std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, int>>& info) {
  const auto& [c, code] = info.param;
  std::string text = c.device == Device::Printer ? "printer_" : "console_";
  text += std::to_string(c.site);
  text += c.occurrence == Occurrence::First ? "_first" : "_last";
  if (c.scenario != Scenario::Plain) text += std::string("_") + name(c.scenario);
  text += "_code_" + std::to_string(code);
  return text;
}

TEST_P(FaultInjectionTest, LosesNothingAndEndsAsTheTrapDecides) {
  const auto& [c, code] = GetParam();
  const Base& base = baseOf(c.scenario);
  const std::vector<int> hit = candidates(base, c);
  ASSERT_FALSE(hit.empty()) << "the fixture never reaches site " << c.site;
  if (c.occurrence == Occurrence::Last) {
    ASSERT_GE(hit.size(), 2u) << "site " << c.site << " has no later occurrence";
  }
  const int index = c.occurrence == Occurrence::First ? hit.front() : hit.back();
  const RunEvent& target = base.log[index];
  // The trap's own dialogues, and stopRun after an error line, run with the trap's
  // flag set: a failure there ends the run at once.
  const bool whileHandling = isDialogueSite(c.site) ||
                             (c.site == FINAL_STEP_SITE && c.scenario == Scenario::AfterErrorLine);

  RunRig rig(BLOCK_SIZE);
  prepare(rig, c.scenario);
  const bool printer = c.device == Device::Printer;
  if (printer) {
    int nth = 0;
    for (int i = 0; i <= index; ++i) {
      nth += base.log[i].kind == RunEvent::Printer && base.log[i].site == c.site;
    }
    rig.port.failAtSite(c.site, nth, code);
  } else {
    rig.console.failOn(target.consoleOperation(), target.ordinal, code);
  }
  const RunEnd end = rig.run();
  const std::string& paper = rig.port.printed();
  const std::string& transcript = rig.console.transcript();

  if (whileHandling) {
    EXPECT_EQ(end, RunEnd::TrapFailed);
    EXPECT_EQ(paper, printedUpTo(base, index, printer));
    const std::string message =
        std::string(failureText(code)) + " in line " + std::to_string(c.site) + "\n";
    EXPECT_TRUE(transcript.ends_with(message)) << transcript;
  } else if (code == DEVICE_FAULT || code == OUT_OF_PAPER) {
    EXPECT_EQ(end, base.end);
    EXPECT_EQ(paper, printer ? repeated(base, index) : base.paper);
    EXPECT_EQ(count(transcript, FIX_PROMPT), count(base.transcript, FIX_PROMPT) + 1);
  } else {
    EXPECT_EQ(end, RunEnd::ErrorStop);
    EXPECT_EQ(paper, printedUpTo(base, index, printer));
    const std::string stop = "ERROR= " + std::to_string(code) +
                             "  ON LINE NUMBER= " + std::to_string(c.site) +
                             " \nHIT 'ENTER' TO CONTINUE PROG\n\nSTOP in line 65500\n";
    EXPECT_TRUE(transcript.ends_with(stop)) << transcript;
  }
}

INSTANTIATE_TEST_SUITE_P(EverySiteAndCode, FaultInjectionTest,
                         ::testing::Combine(::testing::ValuesIn(CASES), ::testing::ValuesIn(CODES)),
                         caseName);

}  // namespace
}  // namespace fxref
