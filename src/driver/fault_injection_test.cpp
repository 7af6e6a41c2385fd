// A failure at every site of the site table, with each code the printer and the
// console deliver, early in the run and late: the run must lose nothing that was
// printed before the failure, repeat exactly the failed step after a repaired printer
// fault, and otherwise stop right after the failed step with the STOP line; and it
// must end the way the trap decides.
//
// Each case is compared with the same run without the swept failure (its base). The
// expected paper is derived from the base's printer operations: cut after the failed
// operation when the run stops, or with the failed attempt of the step printed once
// more in front of the step when it is repeated. A repeated step is printed through
// the line model again (the printer's count includes what the failed attempt left on
// the line), so a repetition can move a line end; a small model of the line rules
// replays the operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/error_recovery.h"
#include "driver/run_driver.h"
#include "driver/sites.h"
#include "platform/failure_codes.h"
#include "platform/scripted_console.h"
#include "platform/scripted_printer_port.h"
#include "platform/scripted_source_file.h"
#include "testing/paper_model.h"

namespace fxref {
namespace {

using Operation = ScriptedConsole::Operation;
using test_support::LineModel;
using test_support::ModelOp;

constexpr std::string_view FIX_PROMPT = "FIX THE PRINTER AND STRIKE A KEY WHEN READY ";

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

// One operation of a run, on the printer or the console, or the beginning of a step.
struct Event {
  enum Kind { Step, Printer, Console };
  Kind kind;
  int site = 0;           // the step under way
  std::string text{};     // the bytes sent, or the item written
  Operation operation{};  // Console
  int ordinal = 0;        // Console: the operation's count, as failOn counts it
  bool failed = false;
};

// A whole run over the scripted platform that logs every operation.
struct Rig : StepObserver {
  struct LoggingPort : PrinterPort {
    explicit LoggingPort(Rig& rig) : rig(rig) {}
    void connect() override {
      rig.printer([&] { rig.port.connect(); }, "");
    }
    void send(std::string_view bytes) override {
      rig.printer([&] { rig.port.send(bytes); }, bytes);
    }
    void flush() override {
      rig.printer([&] { rig.port.flush(); }, "");
    }
    std::size_t release() noexcept override { return rig.port.release(); }
    Rig& rig;
  };

  struct LoggingConsole : Console {
    explicit LoggingConsole(Rig& rig) : rig(rig) {}
    void clearScreen() override {
      rig.console(Operation::ClearScreen, "", [&] { rig.screen.clearScreen(); });
    }
    void moveCursor(int row, int column) override {
      rig.console(Operation::MoveCursor, "", [&] { rig.screen.moveCursor(row, column); });
    }
    void write(std::string_view item) override {
      rig.console(Operation::Write, item, [&] { rig.screen.write(item); });
    }
    void echo(std::string_view item) override {
      rig.console(Operation::Write, item, [&] { rig.screen.echo(item); });
    }
    void lineEnd() override {
      rig.console(Operation::LineEnd, "", [&] { rig.screen.lineEnd(); });
    }
    std::optional<std::string> readLine() override {
      std::optional<std::string> line;
      rig.console(Operation::ReadLine, "", [&] { line = rig.screen.readLine(); });
      return line;
    }
    bool waitKey() override {
      bool struck = false;
      rig.console(Operation::WaitKey, "", [&] { struck = rig.screen.waitKey(); });
      return struck;
    }
    Rig& rig;
  };

  template <typename Call>
  void printer(Call&& call, std::string_view bytes) {
    log.push_back({Event::Printer, site, std::string(bytes)});
    try {
      call();
    } catch (const PlatformFailure&) {
      log.back().failed = true;
      throw;
    }
  }

  template <typename Call>
  void console(Operation operation, std::string_view item, Call&& call) {
    log.push_back(
        {Event::Console, site, std::string(item), operation, screen.calls(operation) + 1});
    try {
      call();
    } catch (const PlatformFailure&) {
      log.back().failed = true;
      throw;
    }
  }

  void stepBegins(int begun) override {
    site = begun;
    port.enterSite(begun);
    log.push_back({Event::Step, begun});
  }

  RunEnd run() {
    source.addFile("PROG.FOR", fixtureSource());
    RunDriver driver(loggingConsole, channel, source, clock);
    driver.observeSteps(this);
    return driver.run();
  }

  ScriptedConsole screen;
  ScriptedPrinterPort port;
  ScriptedSourceFile source{64};
  FixedClock clock{{3, 14, 2024, 9, 5, 30}};
  LoggingPort loggingPort{*this};
  LoggingConsole loggingConsole{*this};
  PrinterChannel channel{loggingPort};
  std::vector<Event> log;
  int site = 0;
};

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

void prepare(Rig& rig, Scenario scenario) {
  const bool missing = scenario == Scenario::MissingProgram;
  const bool end = scenario == Scenario::AfterOperatorEnd || scenario == Scenario::StopRepaired;
  if (missing || end) rig.screen.type("NOPE");
  if (end) rig.screen.type("END");
  // Every other answer, to the prompt, to a question or as a key, is the program's name.
  for (int i = 0; i < 4; ++i) rig.screen.type("PROG");
  switch (scenario) {
    case Scenario::AfterErrorLine:
      rig.port.failAtSite(SITE_NUMBERED_LINE, 3, DEVICE_TIMEOUT);
      break;
    case Scenario::AfterRepair:
      rig.port.failAtSite(SITE_NUMBERED_LINE, 3, OUT_OF_PAPER);
      break;
    case Scenario::WidthRepaired:
      rig.port.failAtSite(SITE_PRINTER_WIDTH, 1, OUT_OF_PAPER);
      break;
    case Scenario::EndRepaired:
      rig.port.failAtSite(SITE_END_RUN, 1, OUT_OF_PAPER);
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

// The operations of a step (the attempt that went through) as the site table says the
// step prints: the repetition of a failed step is only as right as these steps are.
// odd tells the first of the two steps a site covers from the second.
bool hasItsShape(int site, bool odd, const std::vector<std::string>& ops) {
  const auto one = [&](auto&& check) { return ops.size() == 1 && check(ops[0]); };
  const auto is = [&](std::string_view text) {
    return one([&](const std::string& op) { return op == text; });
  };
  const auto line = [](const std::string& op) { return op.ends_with("\r\n"); };
  const auto number = [](const std::string& op) { return isNumberField(op); };
  const auto numberLine = [](const std::string& op) {
    return op.ends_with("\r\n") && isNumberField(std::string_view(op).substr(0, op.size() - 2));
  };
  switch (site) {
    case SITE_PRINTER_WIDTH:
    case SITE_END_RUN:
    case FINAL_STEP_SITE:
      return is("");  // setting the width, the final flush: nothing on paper
    case SITE_PAGE_HEADER:
      return odd ? is(" \r\n") : ops.size() > 1 && ops.front() == "\f" && line(ops.back());
    case SITE_NUMBERED_LINE:
      return odd ? one(number) : one(line);
    case SITE_UNNUMBERED_LINE:
      return ops.size() == 2 && ops[0] == "     " && line(ops[1]);
    case SITE_REPORT_HEAD:
      return is(odd ? "\f\r\n" : " CROSS REFERENCE LISTING \r\n");
    case SITE_REPORT_BLANK_LINE:
    case SITE_FULL_ROW_END:
      return is(" \r\n");
    case SITE_REPORT_NAME:
      return odd ? is(" \r\n") : one([](const std::string& op) { return op.size() == 14; });
    case SITE_FULL_ROW_INDENT:
    case SITE_LAST_ROW_INDENT:
      return is("              ");
    case SITE_FULL_ROW_NUMBER:
    case SITE_LAST_ROW_NUMBER:
      return odd ? one(number) : is(",");
    case SITE_FINAL_NUMBER:
      return one(numberLine);
    case SITE_NOT_RECORDED_NOTICE:
      return odd ? is(" \r\n")
                 : ops.size() == 2 && ops[0] == " REFERENCES NOT RECORDED, TABLE FULL:" &&
                       numberLine(ops[1]);
  }
  return ops.empty();  // a console or file step
}

// The base run of a scenario, with its printer operations decoded for the line model.
struct Base {
  RunEnd end = RunEnd::Normal;
  std::string paper;
  std::string transcript;
  std::vector<Event> log;
  std::map<int, ModelOp> ops;       // by index in the log; setting the width and the
                                    // final flush put nothing on paper and have none
  std::map<int, int> attemptStart;  // log index of a printer operation -> the first
                                    // operation of its attempt of the step
};

Base runBase(Scenario scenario) {
  Rig rig;
  prepare(rig, scenario);
  Base base;
  base.end = rig.run();
  base.paper = rig.port.printed();
  base.transcript = rig.screen.transcript();
  base.log = rig.log;

  // Which operation of its step each one is decides its kind: the number field and the
  // text of a listing line are two steps, as are a row's number and its comma.
  std::map<int, int> stepsAtSite;
  int first = -1;
  int inAttempt = 0;
  for (int i = 0; i < static_cast<int>(base.log.size()); ++i) {
    const Event& event = base.log[i];
    if (event.kind == Event::Step) {
      ++stepsAtSite[event.site];
      first = -1;
      continue;
    }
    if (event.kind != Event::Printer) continue;
    if (first < 0) {
      first = i;
      inAttempt = 0;
    }
    base.attemptStart[i] = first;
    const int position = inAttempt++;
    if (event.failed) first = -1;
    if (event.text.empty()) continue;
    std::string payload = event.text;
    const bool lineEnd = payload.ends_with("\r\n");
    if (lineEnd) payload.resize(payload.size() - 2);
    // The fixture's lines are short: the channel ended no line of its own accord.
    EXPECT_EQ(payload.find('\r'), std::string::npos) << "a line end inside: " << payload;
    const bool odd = stepsAtSite[event.site] % 2 == 1;
    ModelOp::Kind kind = ModelOp::Text;
    switch (event.site) {
      case SITE_FULL_ROW_INDENT:
      case SITE_LAST_ROW_INDENT:
        kind = ModelOp::Blanks;
        break;
      case SITE_NUMBERED_LINE:
      case SITE_FULL_ROW_NUMBER:
      case SITE_LAST_ROW_NUMBER:
        if (odd) kind = ModelOp::Number;
        break;
      case SITE_FINAL_NUMBER:
        kind = ModelOp::Number;
        break;
      case SITE_NOT_RECORDED_NOTICE:
        if (position == 1) kind = ModelOp::Number;
        break;
    }
    base.ops[i] = {kind, payload, lineEnd};
  }
  // Every step, as the attempt that went through printed it, has the site's shape.
  {
    std::map<int, int> ordinal;
    for (std::size_t i = 0; i < base.log.size(); ++i) {
      if (base.log[i].kind != Event::Step) continue;
      const int site = base.log[i].site;
      std::vector<std::string> ops;
      bool again = false;  // the step is performed again after a failed operation
      for (std::size_t j = i + 1; j < base.log.size() && base.log[j].kind != Event::Step; ++j) {
        if (base.log[j].kind != Event::Printer) continue;
        if (std::exchange(again, base.log[j].failed)) ops.clear();
        ops.push_back(base.log[j].text);
      }
      const bool odd = ++ordinal[site] % 2 == 1;
      if (again) continue;  // the run stopped in the step
      EXPECT_TRUE(hasItsShape(site, odd, ops)) << "step " << ordinal[site] << " at site " << site;
    }
  }
  // The decoding is right when the model prints the base's paper from it.
  LineModel model;
  for (const auto& [index, op] : base.ops) model.perform(op);
  EXPECT_EQ(model.paper(), base.paper) << "the line model does not print the base run";
  return base;
}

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
std::vector<int> dialogueOperations(const std::vector<Event>& log, int site) {
  const std::string_view mark = site == SITE_PRINTER_DIALOGUE ? FIX_PROMPT
                                : site == SITE_ERROR_LINE     ? "ERROR="
                                                              : "PROGRAM ";
  std::vector<int> found;
  for (int i = 1; i < static_cast<int>(log.size()); ++i) {
    if (log[i].kind != Event::Console || log[i].text != mark) continue;
    for (int j = i - 1; j < static_cast<int>(log.size()) && log[j].kind == Event::Console; ++j) {
      found.push_back(j);
    }
    break;
  }
  return found;
}

// The log indices of the operations that a failure aimed at the case's site can hit.
std::vector<int> candidates(const Base& base, const Case& c) {
  if (c.site == SITE_ERROR_LINE || c.site == SITE_MISSING_PROGRAM ||
      c.site == SITE_PRINTER_DIALOGUE) {
    return dialogueOperations(base.log, c.site);
  }
  std::vector<int> found;
  const Event::Kind kind = c.device == Device::Printer ? Event::Printer : Event::Console;
  std::vector<int> dialogues;
  for (const int site : {SITE_ERROR_LINE, SITE_MISSING_PROGRAM, SITE_PRINTER_DIALOGUE}) {
    for (const int i : dialogueOperations(base.log, site)) dialogues.push_back(i);
  }
  for (int i = 0; i < static_cast<int>(base.log.size()); ++i) {
    const Event& event = base.log[i];
    if (event.kind != kind || event.site != c.site) continue;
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
    if (base.log[i].kind == Event::Printer) paper += base.log[i].text;
  }
  return paper;
}

// The base's paper with the attempt of the step up to the failed operation printed once
// more in front of the step's repetition.
std::string repeated(const Base& base, int index) {
  const int start = base.attemptStart.at(index);
  LineModel model;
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

const char* name(Occurrence occurrence) {
  return occurrence == Occurrence::First ? "first" : "last";
}

TEST(FaultInjectionTest, EverySiteWithEveryCode) {
  using enum Scenario;
  const Case cases[] = {
      // The printer steps.
      {Plain, Device::Printer, SITE_PRINTER_WIDTH, Occurrence::First},
      {WidthRepaired, Device::Printer, SITE_PRINTER_WIDTH, Occurrence::Last},
      {Plain, Device::Printer, SITE_PAGE_HEADER, Occurrence::First},
      {Plain, Device::Printer, SITE_PAGE_HEADER, Occurrence::Last},
      {Plain, Device::Printer, SITE_NUMBERED_LINE, Occurrence::First},
      {Plain, Device::Printer, SITE_NUMBERED_LINE, Occurrence::Last},
      {Plain, Device::Printer, SITE_UNNUMBERED_LINE, Occurrence::First},
      {Plain, Device::Printer, SITE_UNNUMBERED_LINE, Occurrence::Last},
      {Plain, Device::Printer, SITE_REPORT_HEAD, Occurrence::First},
      {Plain, Device::Printer, SITE_REPORT_HEAD, Occurrence::Last},
      {Plain, Device::Printer, SITE_REPORT_BLANK_LINE, Occurrence::First},
      {Plain, Device::Printer, SITE_REPORT_BLANK_LINE, Occurrence::Last},
      {Plain, Device::Printer, SITE_REPORT_NAME, Occurrence::First},
      {Plain, Device::Printer, SITE_REPORT_NAME, Occurrence::Last},
      {Plain, Device::Printer, SITE_FULL_ROW_INDENT, Occurrence::First},
      {Plain, Device::Printer, SITE_FULL_ROW_INDENT, Occurrence::Last},
      {Plain, Device::Printer, SITE_FULL_ROW_NUMBER, Occurrence::First},
      {Plain, Device::Printer, SITE_FULL_ROW_NUMBER, Occurrence::Last},
      {Plain, Device::Printer, SITE_FULL_ROW_END, Occurrence::First},
      {Plain, Device::Printer, SITE_FULL_ROW_END, Occurrence::Last},
      {Plain, Device::Printer, SITE_LAST_ROW_INDENT, Occurrence::First},
      {Plain, Device::Printer, SITE_LAST_ROW_INDENT, Occurrence::Last},
      {Plain, Device::Printer, SITE_LAST_ROW_NUMBER, Occurrence::First},
      {Plain, Device::Printer, SITE_LAST_ROW_NUMBER, Occurrence::Last},
      {Plain, Device::Printer, SITE_FINAL_NUMBER, Occurrence::First},
      {Plain, Device::Printer, SITE_FINAL_NUMBER, Occurrence::Last},
      {Plain, Device::Printer, SITE_NOT_RECORDED_NOTICE, Occurrence::First},
      {Plain, Device::Printer, SITE_NOT_RECORDED_NOTICE, Occurrence::Last},
      {Plain, Device::Printer, SITE_END_RUN, Occurrence::First},
      {EndRepaired, Device::Printer, SITE_END_RUN, Occurrence::Last},
      {AfterErrorLine, Device::Printer, FINAL_STEP_SITE, Occurrence::First},
      {AfterOperatorEnd, Device::Printer, FINAL_STEP_SITE, Occurrence::First},
      {StopRepaired, Device::Printer, FINAL_STEP_SITE, Occurrence::Last},
      // The console steps.
      {Plain, Device::Console, SITE_ASK_FOR_SOURCE, Occurrence::First},
      {Plain, Device::Console, SITE_ASK_FOR_SOURCE, Occurrence::Last},
      {Plain, Device::Console, SITE_LINE_ECHO, Occurrence::First},
      {Plain, Device::Console, SITE_LINE_ECHO, Occurrence::Last},
      {Plain, Device::Console, SITE_TOKEN_ECHO, Occurrence::First},
      {Plain, Device::Console, SITE_TOKEN_ECHO, Occurrence::Last},
      {AfterErrorLine, Device::Console, SITE_ERROR_LINE, Occurrence::First},
      {AfterErrorLine, Device::Console, SITE_ERROR_LINE, Occurrence::Last},
      {MissingProgram, Device::Console, SITE_MISSING_PROGRAM, Occurrence::First},
      {MissingProgram, Device::Console, SITE_MISSING_PROGRAM, Occurrence::Last},
      {AfterRepair, Device::Console, SITE_PRINTER_DIALOGUE, Occurrence::First},
      {AfterRepair, Device::Console, SITE_PRINTER_DIALOGUE, Occurrence::Last},
      {AfterErrorLine, Device::Console, FINAL_STEP_SITE, Occurrence::First},
      {AfterErrorLine, Device::Console, FINAL_STEP_SITE, Occurrence::Last},
      {AfterOperatorEnd, Device::Console, FINAL_STEP_SITE, Occurrence::First},
      {AfterOperatorEnd, Device::Console, FINAL_STEP_SITE, Occurrence::Last},
  };

  std::map<Scenario, Base> bases;
  for (const Case& c : cases) {
    if (!bases.contains(c.scenario)) bases.emplace(c.scenario, runBase(c.scenario));
    const Base& base = bases.at(c.scenario);
    const std::vector<int> hit = candidates(base, c);
    ASSERT_FALSE(hit.empty()) << "the fixture never reaches site " << c.site;
    if (c.occurrence == Occurrence::Last) {
      ASSERT_GE(hit.size(), 2u) << "site " << c.site << " has no later occurrence";
    }
    const int index = c.occurrence == Occurrence::First ? hit.front() : hit.back();
    const Event& target = base.log[index];
    // The trap's own dialogues, and stopRun after an error line, run with the trap's
    // flag set: a failure there ends the run at once.
    const bool whileHandling =
        c.site == SITE_ERROR_LINE || c.site == SITE_MISSING_PROGRAM ||
        c.site == SITE_PRINTER_DIALOGUE ||
        (c.site == FINAL_STEP_SITE && c.scenario == Scenario::AfterErrorLine);

    for (const int code : {DEVICE_TIMEOUT, DEVICE_FAULT, OUT_OF_PAPER, DEVICE_UNAVAILABLE}) {
      SCOPED_TRACE(::testing::Message()
                   << (c.device == Device::Printer ? "printer" : "console") << " site " << c.site
                   << ", " << name(c.occurrence) << " occurrence, code " << code);
      Rig rig;
      prepare(rig, c.scenario);
      if (c.device == Device::Printer) {
        int nth = 0;
        for (int i = 0; i <= index; ++i) {
          nth += base.log[i].kind == Event::Printer && base.log[i].site == c.site;
        }
        rig.port.failAtSite(c.site, nth, code);
      } else {
        rig.screen.failOn(target.operation, target.ordinal, code);
      }
      const RunEnd end = rig.run();
      const std::string& paper = rig.port.printed();
      const std::string& transcript = rig.screen.transcript();
      const bool printer = c.device == Device::Printer;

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
  }
}

}  // namespace
}  // namespace fxref
