#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/line_kind.h"
#include "core/sites.h"
#include "testing/recording_handler.h"
#include "testing/run_rig.h"
#include "testing/scripted_console.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

// The first line is a single blank printed by a step of its own; the form feed begins the second
// step. Twenty blanks stand on each side of the program name, and month, hour and minute are
// padded to two digits.
constexpr std::string_view HEADER =
    " \r\n"
    "\f  DATE:03-14-2024                    PROGRAM NAME:PROG.FOR                    "
    "TIME:09:05:30\r\n";

// What was printed up to the first cross-reference page.
std::string listing(const test_support::RunRig& rig) {
  const std::string& paper = rig.port.printed();
  // A cross-reference page starts with a form feed directly before a line end. The page header's
  // form feed is followed by two blanks, so it does not match. Without such a page, find gives
  // npos and the whole paper is returned.
  return paper.substr(0, paper.find("\f\r\n"));
}

// Inheriting the rig lets the tests name source, console, port and printer directly, and gives
// each test a fresh set of them.
class RunTest : public ::testing::Test, protected test_support::RunRig {
 protected:
  // The qualification is needed: inside the class the member hides the free function of the same
  // name, and the call would not compile.
  std::string listing() const { return fxref::listing(*this); }
};

TEST_F(RunTest, ListsEveryLineWithANumberBeforeEachStatement) {
  source.addFile("PROG.FOR",
                 "C COMMENT\r\n"
                 "c lower-case comment\r\n"
                 "* NOT A COMMENT\r\n"
                 "      X = 1\r\n"
                 "     1  + 2\r\n"
                 "     0Y = 3\r\n"
                 "\r\n"
                 "      END\r\n");
  console.type("PROG");
  EXPECT_EQ(run(), RunEnd::Normal);
  // A number goes to each line that begins a statement. C and c lines and the continuation, with 1
  // in column 6, get five blanks instead, while 0 in column 6 begins a statement and so takes
  // number 3. The asterisk line counts as a statement, and the empty line is listed as six blanks
  // under number 4.
  EXPECT_EQ(listing(), std::string(HEADER) +
                           "     C COMMENT\r\n"
                           "     c lower-case comment\r\n"
                           "    1* NOT A COMMENT\r\n"
                           "    2      X = 1\r\n"
                           "          1  + 2\r\n"
                           "    3     0Y = 3\r\n"
                           "    4      \r\n"
                           "    5      END\r\n");
  EXPECT_EQ(console.transcript(), "PROGRAM TO XREF:PROG\n");
  EXPECT_FALSE(source.isOpen());
}

TEST_F(RunTest, LongLinesBreakAtThePrinterWidth) {
  // Blank label fields, so that every line begins a statement.
  const std::string l127 = "      " + std::string(121, 'A'),
                    l128 = "      " + std::string(122, 'B'),
                    l133 = "      " + std::string(127, 'D'),
                    l255 = "      " + std::string(249, 'E');
  source.addFile("PROG.FOR", l127 + "\r\n" + l128 + "\r\n" + l133 + "\r\n" + l255 + "\r\n");
  console.type("PROG");
  run();
  // The number field takes 5 of the 132 columns. A text of 133 characters therefore leaves 1 for
  // its second row, and one of 255 leaves 123.
  EXPECT_EQ(listing(), std::string(HEADER) +
                           // 5 + 127 fills the line: it ends at once, then the line's own end.
                           "    1" + l127 + "\r\n\r\n" +
                           // 128 do not fit behind the number: a new line first.
                           "    2\r\n" + l128 + "\r\n" + "    3\r\n" + l133.substr(0, 132) +
                           "\r\n" + l133.substr(132) + "\r\n" + "    4\r\n" + l255.substr(0, 132) +
                           "\r\n" + l255.substr(132) + "\r\n" +
                           // A line of 255 is cut there, so its CR LF ends an empty line.
                           "    5      \r\n");
}

TEST_F(RunTest, ShowsTheLastLineReadOnRow15) {
  source.addFile("PROG.FOR", "      X = 1\r\nC LAST LINE\r\n");
  console.type("PROG");
  run();
  // Read after the run has ended, so the row must outlast the report and the closing steps. The
  // twelfth character, a blank, shows that no remains of other text follow directly.
  EXPECT_EQ(console.row(15).substr(0, 12), "C LAST LINE ");
}

TEST_F(RunTest, MissingProgramAnsweredEndStops) {
  console.type("NOPE");
  console.type("END");
  EXPECT_EQ(run(), RunEnd::OperatorStop);
  // The empty line before STOP comes from the final step, which ends the current console line
  // before it writes.
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:NOPE\n"
            "PROGRAM NOPE.FOR DOES NOT EXIST \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':END\n"
            "\n"
            "STOP in line 65500\n");
  // The open fails before the page header is printed, and setting the width puts nothing on the
  // paper.
  EXPECT_EQ(port.printed(), "");
  EXPECT_EQ(printer.width(), RESTORED_PRINTER_WIDTH);
}

TEST_F(RunTest, MissingProgramAskedAgainUntilAGoodName) {
  source.addFile("PROG.FOR", "      END\r\n");
  // Names and answers to the failure question alternate here. Only upper-case END stops the run:
  // "end" and the empty line both lead back to the prompt.
  for (const char* reply : {"NOPE", "end", "  MISSING", "", "PROG"}) console.type(reply);
  EXPECT_EQ(run(), RunEnd::Normal);
  // The blanks before MISSING are echoed as typed but are not part of the name that is opened.
  EXPECT_EQ(source.opened(), (std::vector<std::string>{"NOPE.FOR", "MISSING.FOR", "PROG.FOR"}));
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:NOPE\n"
            "PROGRAM NOPE.FOR DOES NOT EXIST \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':end\n"
            "PROGRAM TO XREF:  MISSING\n"
            "PROGRAM MISSING.FOR DOES NOT EXIST \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':\n"
            "PROGRAM TO XREF:PROG\n");
  // The header is printed only after an open has succeeded, so it carries the last name and none
  // of the failed ones.
  EXPECT_EQ(listing().substr(0, HEADER.size()), HEADER);
}

TEST_F(RunTest, ProgramFromTheCommandLineIsTheFirstReply) {
  source.addFile("PROG.FOR", "      END\r\n");
  // Nothing is typed, yet the transcript matches that of a typed answer, because the given reply
  // is echoed after the prompt.
  EXPECT_EQ(run("PROG"), RunEnd::Normal);
  EXPECT_EQ(console.transcript(), "PROGRAM TO XREF:PROG\n");
}

TEST_F(RunTest, ProgramFromTheCommandLineStandsAgainWhenTheQuestionIsRepeated) {
  source.addFile("PROG.FOR", "      END\r\n");
  // The second write, the reply shown after the prompt, fails; after the key the whole
  // question is asked again, and the command line's reply answers it again.
  console.failOn(ScriptedConsole::Operation::Write, 2, DEVICE_FAULT);
  console.pressKey();
  EXPECT_EQ(run("PROG"), RunEnd::Normal);
  // One open only: the fault struck inside the question's step, before the source was touched.
  EXPECT_EQ(source.opened(), std::vector<std::string>{"PROG.FOR"});
}

TEST_F(RunTest, FileNamedAsItStandsIsOpenedWithoutTheExtension) {
  // Not a reply: no reply rule (the comma and the blanks stay) and no ".FOR".
  source.addFile(" src/a,b.f", "      END\r\n");
  firstFile = " src/a,b.f";
  EXPECT_EQ(run(), RunEnd::Normal);
  EXPECT_EQ(source.opened(), std::vector<std::string>{" src/a,b.f"});
  EXPECT_EQ(console.transcript(), "PROGRAM TO XREF: src/a,b.f\n");
  // The two blanks after the name belong to the search text: they prove that no extension was
  // added in the header either.
  EXPECT_NE(port.printed().find("PROGRAM NAME: src/a,b.f  "), std::string::npos);
}

TEST_F(RunTest, MissingFileNamedAsItStandsIsAskedForAgainAsAReply) {
  source.addFile("PROG.FOR", "      END\r\n");
  // The empty line answers the missing-program question; PROG answers the prompt that follows. The
  // given name is used up by its first open, so the second name is an ordinary reply and gets
  // ".FOR".
  console.type("");
  console.type("PROG");
  firstFile = "covar.f";
  EXPECT_EQ(run(), RunEnd::Normal);
  EXPECT_EQ(source.opened(), (std::vector<std::string>{"covar.f", "PROG.FOR"}));
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:covar.f\n"
            "PROGRAM covar.f DOES NOT EXIST \n"
            "HIT 'ENTER' TO RESUME PROCESSING OR TYPE 'END':\n"
            "PROGRAM TO XREF:PROG\n");
}

// A printer fault repaired by the operator: the failed step is performed again whole,
// so its bytes stand twice on the paper and nothing else changes.
TEST_F(RunTest, RepairedPrinterFaultRepeatsTheStep) {
  const std::string file = "      X = 1\r\nC NOTE\r\n      Y = 2\r\n";
  struct Row {
    int site;
    // Operations are counted per site. A numbered line takes two, the number field and then the
    // text with its line end, and C NOTE prints under another site. Operation 3 at
    // NUMBERED_LINE_SITE is therefore the number field of the second statement.
    int nth;  // operation under that site
    int code;
    std::string before, after;  // a piece of the clean paper, and how it reads instead
    bool beforeThePrompt = false;
  };
  // The failing operation's bytes reach the paper too. In the header's second step the date is
  // operation 4, counting the blank line as 1, so the retry repeats the form feed and two blanks
  // along with the date.
  const Row rows[] = {
      {PRINTER_WIDTH_SITE, 1, OUT_OF_PAPER, "", "", true},
      {PAGE_HEADER_SITE, 1, DEVICE_FAULT, " \r\n\f", " \r\n \r\n\f"},
      {PAGE_HEADER_SITE, 4, OUT_OF_PAPER, "\f  DATE:03-14-2024 ",
       "\f  DATE:03-14-2024\f  DATE:03-14-2024 "},
      {NUMBERED_LINE_SITE, 1, OUT_OF_PAPER, "    1      X", "    1    1      X"},
      {NUMBERED_LINE_SITE, 2, DEVICE_FAULT, "    1      X = 1\r\n",
       "    1      X = 1\r\n      X = 1\r\n"},
      {NUMBERED_LINE_SITE, 3, OUT_OF_PAPER, "    2      Y", "    2    2      Y"},
      {UNNUMBERED_LINE_SITE, 2, DEVICE_FAULT, "     C NOTE\r\n", "     C NOTE\r\n     C NOTE\r\n"},
  };
  // A run without a fault supplies the expected paper, so a row needs to state only the piece that
  // changes.
  std::string clean;
  {
    test_support::RunRig fresh;
    fresh.source.addFile("PROG.FOR", file);
    fresh.console.type("PROG");
    fresh.run();
    clean = fresh.port.printed();
  }
  for (const Row& row : rows) {
    test_support::RunRig faulted;
    faulted.source.addFile("PROG.FOR", file);
    // The width is set before the prompt, so there the key must be queued ahead of the program
    // name. With the other sites the name is asked for first.
    if (row.beforeThePrompt) faulted.console.pressKey();
    faulted.console.type("PROG");
    if (!row.beforeThePrompt) faulted.console.pressKey();
    faulted.port.failAtSite(row.site, row.nth, row.code);
    EXPECT_EQ(faulted.run(), RunEnd::Normal) << row.site;
    std::string expected = clean;
    // An empty piece means that the paper must equal the clean one, as setting the width prints
    // nothing.
    if (!row.before.empty()) {
      const auto at = expected.find(row.before);
      // Stops the test if the piece is not on the clean paper, since replace() with npos as its
      // position would throw.
      ASSERT_NE(at, std::string::npos) << row.site;
      expected.replace(at, row.before.size(), row.after);
    }
    EXPECT_EQ(faulted.port.printed(), expected) << "site " << row.site << " op " << row.nth;
    EXPECT_EQ(faulted.console.transcript(),
              row.beforeThePrompt
                  ? "FIX THE PRINTER AND STRIKE A KEY WHEN READY \nPROGRAM TO XREF:PROG\n"
                  : "PROGRAM TO XREF:PROG\nFIX THE PRINTER AND STRIKE A KEY WHEN READY \n")
        << row.site;
  }
}

TEST_F(RunTest, PrinterTimeOutShowsTheErrorLineAndStops) {
  source.addFile("PROG.FOR", "      X = 1\r\n      Y = 2\r\n");
  console.type("PROG");
  // Answers the question under the error line. Unlike running out of paper, a time-out is not
  // retried after a key: the run goes on to its final step.
  console.type("");
  // Operation 3 is the number field of the second statement, hence the lone "    2" at the end of
  // the paper.
  port.failAtSite(NUMBERED_LINE_SITE, 3, DEVICE_TIMEOUT);
  EXPECT_EQ(run(), RunEnd::ErrorStop);
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:PROG\n"
            "ERROR= 24  ON LINE NUMBER= 2050 \n"
            "HIT 'ENTER' TO CONTINUE \n"
            "\n"
            "STOP in line 65500\n");
  // Everything printed before the fault is in place; the failed number field too.
  EXPECT_EQ(port.printed(), std::string(HEADER) + "    1      X = 1\r\n    2");
  EXPECT_FALSE(source.isOpen());
}

TEST_F(RunTest, NoPrinterEndsInTheTrapOfTheFinalStep) {
  source.addFile("PROG.FOR", "      END\r\n");
  // One answer is enough: the failure in the final step is shown without a question.
  console.type("");
  // Every printer operation fails, so the run breaks at the width step, before the prompt. The
  // final step also sets the width, and does so before it writes STOP, which is why that line is
  // absent.
  port.failFrom(1, DEVICE_UNAVAILABLE);
  EXPECT_EQ(run(), RunEnd::TrapFailed);
  EXPECT_EQ(console.transcript(),
            "ERROR= 68  ON LINE NUMBER= 1020 \n"
            "HIT 'ENTER' TO CONTINUE \n"
            "\n"
            "Device Unavailable in line 65500\n");
}

TEST_F(RunTest, EndedInputEndsTheRunAtEveryQuestion) {
  struct Row {
    const char* name;
    std::vector<std::string> replies;
    int faultSite;
    int faultCode;
  };
  const Row rows[] = {
      {"the first prompt", {}, 0, 0},
      {"the missing-program question", {"NOPE"}, 0, 0},
      {"the printer question", {"PROG"}, NUMBERED_LINE_SITE, OUT_OF_PAPER},
      {"the error line", {"PROG"}, NUMBERED_LINE_SITE, DEVICE_TIMEOUT},
  };
  // Each row supplies answers up to one question and none for it. Ended input then outranks the
  // fault that raised the question, but the final step is still performed, so STOP appears in each
  // case.
  for (const Row& row : rows) {
    test_support::RunRig t;
    t.source.addFile("PROG.FOR", "      X = 1\r\n");
    for (const std::string& reply : row.replies) t.console.type(reply);
    if (row.faultSite != 0) t.port.failAtSite(row.faultSite, 1, row.faultCode);
    EXPECT_EQ(t.run(), RunEnd::InputEnded) << row.name;
    EXPECT_NE(t.console.transcript().find("STOP in line 65500\n"), std::string::npos) << row.name;
  }
}

TEST_F(RunTest, SourceReadErrorEndsTheRunThroughTheErrorLine) {
  source.addFile("PROG.FOR", "      X = 1\r\n      Y = 2\r\n");
  // The first line is read normally; the second read fails under the read step's own site, 2011,
  // and is not retried.
  source.failOn(ScriptedSourceFile::Operation::ReadLine, 2, DISK_MEDIA_ERROR);
  console.type("PROG");
  console.type("");
  EXPECT_EQ(run(), RunEnd::ErrorStop);
  EXPECT_NE(console.transcript().find("ERROR= 72  ON LINE NUMBER= 2011 \n"), std::string::npos);
}

TEST_F(RunTest, ConsoleFailureAtTheTokenEchoEndsTheRun) {
  source.addFile("PROG.FOR", "      X = A(I) + 1\r\n");
  console.type("PROG");
  console.type("");
  // Writes: the prompt, the 79 blanks, the line, the four blanks, then the first token.
  console.failOn(ScriptedConsole::Operation::Write, 5, DEVICE_UNAVAILABLE);
  // Only the fifth write fails, so the error line and the STOP line still reach the same console.
  EXPECT_EQ(run(), RunEnd::ErrorStop);
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:PROG\n"
            "ERROR= 68  ON LINE NUMBER= 2791 \n"
            "HIT 'ENTER' TO CONTINUE \n"
            "\n"
            "STOP in line 65500\n");
}

// The run takes its answers from whichever handler of failures it is given: one that
// asks nothing (as a run over many files must) is composed like the error trap. AskAgain
// goes back to the prompt only from the open, where there is a question to go back to.
TEST(RunWithAnyHandler, TheHandlersAnswersDecideTheRun) {
  struct Row {
    const char* name;
    Resolution answer;
    std::optional<std::string> first;  // the command line's PROGRAM
    std::vector<std::string> replies;
    int faultSite;  // 0: none; -1: no printer at all
    int faultCode;
    RunEnd end;
    // One entry for each failure handed over, in order, so a repeated site means that the step
    // failed again.
    std::vector<int> sitesSeen;
    std::string transcript;
  };
  // The fixed answer applies to every failure in a row. StopRun from the handler ends as
  // ErrorStop, and so does AskAgain outside the open. With no printer the transcript stays empty,
  // because the width step precedes the prompt and both tries of the final step fail before their
  // first console output.
  const Row rows[] = {
      {"a missing program stopped",
       Resolution::StopRun,
       "NOPE",
       {},
       0,
       0,
       RunEnd::ErrorStop,
       {SOURCE_OPEN_SITE},
       "PROGRAM TO XREF:NOPE\n\nSTOP in line 65500\n"},
      {"a missing program asked again",
       Resolution::AskAgain,
       std::nullopt,
       {"NOPE", "PROG"},
       0,
       0,
       RunEnd::Normal,
       {SOURCE_OPEN_SITE},
       "PROGRAM TO XREF:NOPE\nPROGRAM TO XREF:PROG\n"},
      {"AskAgain where there is no question to go back to",
       Resolution::AskAgain,
       "PROG",
       {},
       NUMBERED_LINE_SITE,
       DEVICE_TIMEOUT,
       RunEnd::ErrorStop,
       {NUMBERED_LINE_SITE},
       // The STOP line's own line end closes the progress display, which the
       // transcript leaves out.
       "PROGRAM TO XREF:PROG\nSTOP in line 65500\n"},
      {"a printer fault retried",
       Resolution::RetryStep,
       "PROG",
       {},
       NUMBERED_LINE_SITE,
       OUT_OF_PAPER,
       RunEnd::Normal,
       {NUMBERED_LINE_SITE},
       "PROGRAM TO XREF:PROG\n"},
      // Stopped again and again: the final step is tried twice, then the run ends.
      {"no printer, stopped at every failure",
       Resolution::StopRun,
       "PROG",
       {},
       -1,
       DEVICE_UNAVAILABLE,
       RunEnd::TrapFailed,
       {PRINTER_WIDTH_SITE, FINAL_STEP_SITE, FINAL_STEP_SITE},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::RunRig rig;
    rig.source.addFile("PROG.FOR", "      X = 1\r\n      END\r\n");
    for (const std::string& reply : row.replies) rig.console.type(reply);
    if (row.faultSite == -1) rig.port.failFrom(1, row.faultCode);
    // Greater than zero keeps out both special values, 0 for no fault and -1 for no printer.
    if (row.faultSite > 0) rig.port.failAtSite(row.faultSite, 1, row.faultCode);
    test_support::RecordingHandler handler(row.answer);
    EXPECT_EQ(rig.run(handler, row.first), row.end);
    std::vector<int> sites;
    for (const Failure& failure : handler.seen) sites.push_back(failure.site);
    EXPECT_EQ(sites, row.sitesSeen);
    EXPECT_EQ(rig.console.transcript(), row.transcript);
    // Holds for every way a run ends here: the normal end, the final step and the immediate end
    // each close the source.
    EXPECT_FALSE(rig.source.isOpen());
  }
}

TEST(RunWithAnyHandler, TheHandlerIsArmedAtTheStartOfEveryRun) {
  // Counts the calls of arm(), which the driver makes at start-up before its first step.
  struct CountingHandler : test_support::RecordingHandler {
    CountingHandler() : RecordingHandler(Resolution::StopRun) {}
    void arm() override { ++armed; }
    int armed = 0;
  } handler;
  test_support::RunRig rig;
  rig.source.addFile("PROG.FOR", "      END\r\n");
  rig.run(handler, "PROG");
  rig.run(handler, "PROG");
  EXPECT_EQ(handler.armed, 2);
  // Neither run failed, so the count comes from starting the runs and not from handling failures.
  EXPECT_TRUE(handler.seen.empty());
}

// Checks what the run tells of each unit against the unit's table at its end: every
// word told with an entry is that entry's name, the table's names stand in byte order,
// and a placed word stands in its listed line where it was placed.
class CheckingListener : public RunListener {
 public:
  explicit CheckingListener(bool places) : places_(places) {}
  bool wantsPlaces() const override { return places_; }
  void runBegins(std::string_view, const ReadingOptions& reading) override {
    folded_ = reading.fortran77;
  }
  void unitBegins() override { words_.clear(); }
  void lineListed(std::string_view line, LineKind, int, int fileLine) override {
    lines_[fileLine].assign(line);
    last_ = fileLine;
    fileLines.push_back(fileLine);
  }
  void wordRecorded(std::string_view name, int, int entry, const WordUse& use) override {
    const WordPlace place = use.place;
    words_.emplace_back(std::string(name), entry);
    if (entry < 0) ++notRecorded;
    // A word comes from the line listed last, or from the line its use names, which
    // has been listed.
    const int fileLine = use.fileLine == 0 ? last_ : use.fileLine;
    EXPECT_TRUE(lines_.contains(fileLine)) << name;
    if (folded_) {
      EXPECT_LE(fileLine, last_) << name;
      roles.push_back(std::string(name) + ":" + std::to_string(fileLine) + ":" +
                      std::string(roleName(use.role)));
    } else {
      EXPECT_EQ(use.fileLine, 0);
      EXPECT_EQ(use.role, WordRole::None);
    }
    if (!place.known()) {
      ++unplaced;
      return;
    }
    const std::string& line_ = lines_[fileLine];
    std::string there = line_.substr(static_cast<std::size_t>(place.column),
                                     static_cast<std::size_t>(place.length));
    // A name in either case; a character constant as written.
    if (folded_ && name.front() != '\'') {
      for (char& c : there) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    EXPECT_EQ(there, name) << line_;
    ++placed;
  }
  void unitEnds(bool, const UnitTable& table) override { check(table); }
  void unitStopped(const UnitTable& table) override {
    ++stops;
    check(table);
  }

  int placed = 0, unplaced = 0, notRecorded = 0, units = 0, stops = 0;
  std::vector<int> fileLines;
  // In the FORTRAN 77 reading: each word as NAME:LINE:ROLE.
  std::vector<std::string> roles;

 private:
  void check(const UnitTable& table) {
    ++units;
    std::map<int, std::string> byEntry;
    for (int position = 1; position <= table.size(); ++position) {
      byEntry[table.entry(position)] = std::string(table.name(position));
      if (position > 1) {
        EXPECT_LT(table.name(position - 1), table.name(position));
      }
    }
    for (const auto& [name, entry] : words_) {
      if (entry >= 0) {
        EXPECT_EQ(byEntry[entry], name);
      }
    }
  }

  bool places_;
  bool folded_ = false;
  std::map<int, std::string> lines_;
  int last_ = 0;
  std::vector<std::pair<std::string, int>> words_;
};

TEST_F(RunTest, TheListenerIsToldEachWordsEntryAndPlaceAndEachUnitsTable) {
  const std::string program =
      "C A COMMENT\n"
      "      SUBROUTINE S(A, B)\n"
      "      IF (A.EQ.B) CALL T('X Y', B)\n"
      "     &   , Z\n"
      "      AB'x'CD = 1\n"
      "      END\n"
      "      X = Y\n";
  for (const bool fortran77 : {false, true}) {
    for (const bool places : {false, true}) {
      CheckingListener checking(places);
      listener = &checking;
      reading.fortran77 = fortran77;
      source.addFile("PROG.FOR", program);
      console.type("PROG");
      ASSERT_EQ(run(), RunEnd::Normal);
      EXPECT_EQ(checking.units, 2);
      EXPECT_EQ(checking.stops, 0);
      EXPECT_EQ(checking.fileLines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
      if (!fortran77) {
        // Every word but ABCD, whose pieces a string parts, is placed when asked.
        EXPECT_EQ(checking.placed, places ? 16 : 0);
        EXPECT_EQ(checking.unplaced, places ? 1 : 17);
        continue;
      }
      // Every word is placed when asked, in the line it starts on, with its role.
      EXPECT_EQ(checking.placed, places ? 21 : 0);
      EXPECT_EQ(checking.unplaced, places ? 0 : 21);
      EXPECT_EQ(checking.roles,
                (std::vector<std::string>{
                    "SUBROUTINE:2:keyword", "S:2:declared", "A:2:declared", "B:2:declared",
                    "IF:3:keyword", "A:3:used", ".EQ.:3:operator", "B:3:used",
                    "CALL:3:keyword", "T:3:called", "'X Y':3:constant", "B:3:argument",
                    "Z:4:unknown", "AB:5:unknown", "'x':5:constant", "CD:5:unknown",
                    "1:5:unknown", "END:6:keyword", "X:7:set", "=:7:operator", "Y:7:used"}));
      checking.roles.clear();
    }
  }
}

TEST_F(RunTest, ARunThatStopsInAUnitTellsItsTableAsItStood) {
  CheckingListener checking(true);
  listener = &checking;
  source.addFile("PROG.FOR", "      X = Y\n      Z = X\n      END\n");
  // The printer times out at the second line; the error line's question is answered.
  port.failAtSite(NUMBERED_LINE_SITE, 2, 24);
  console.type("PROG");
  console.type("");
  EXPECT_EQ(run(), RunEnd::ErrorStop);
  EXPECT_EQ(checking.stops, 1);
  EXPECT_EQ(checking.units, 1);
}

// A process that lists many files lends each run the same tables: a run after one that
// filled them to the brim and stopped in mid-unit lists as a run on tables of its own.
TEST(RunOnLentTables, ListsAsARunOnTablesOfItsOwn) {
  std::string crowded;  // more names than the table holds
  for (int i = 0; i < MAX_SYMBOLS + 50; ++i) crowded += "      N" + std::to_string(i) + " = 1\r\n";
  crowded += "      END\r\n";
  const std::string program = "      X = Y\r\n      Y = X + Z\r\n      END\r\n      Z = 2\r\n      END\r\n";
  UnitTables tables;
  {
    test_support::RunRig first;
    first.tables = &tables;
    first.source.addFile("BIG.FOR", crowded);
    // A numbered line is two sends: its number and its text.
    first.port.failAtSite(NUMBERED_LINE_SITE, 2 * (MAX_SYMBOLS + 20), DEVICE_TIMEOUT);
    test_support::RecordingHandler stop(Resolution::StopRun);
    EXPECT_EQ(first.run(stop, "BIG"), RunEnd::ErrorStop);
    EXPECT_EQ(tables.unit.symbolCount, MAX_SYMBOLS);  // the run filled the lent tables
  }
  test_support::RunRig lent, own;
  lent.tables = &tables;
  for (test_support::RunRig* rig : {&lent, &own}) {
    rig->source.addFile("PROG.FOR", program);
    EXPECT_EQ(rig->run("PROG"), RunEnd::Normal);
  }
  EXPECT_EQ(lent.port.printed(), own.port.printed());
  EXPECT_NE(own.port.printed().find("Z"), std::string::npos);
}

}  // namespace
}  // namespace fxref
