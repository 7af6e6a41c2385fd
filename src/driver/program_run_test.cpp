/*
 * Drives whole runs against a scripted machine and checks what each leaves behind: the paper, the
 * exit status, the sentences of its result and the text on standard error. The expected paper is
 * not written out but printed by a second run of the same source through the test rig, so those
 * tests show that two ways of running agree. The options of a file of many are the common starting
 * point, and tests change single fields of them. The later tests need no listing: they check which
 * outputs are refused before a run, and how two statuses combine into one.
 */
#include "driver/program_run.h"

#include <gtest/gtest.h>

#include "driver/run_driver.h"
#include "platform/failure_codes.h"
#include "testing/run_rig.h"
#include "testing/scripted_machine.h"

namespace fxref {
namespace {

// The last statement stands after END and has no END of its own, so a run that stopped at the
// first END would print a different paper.
constexpr std::string_view PROGRAM = "      X = 1\r\n      END\r\n      Y = 2\r\n";

// The paper of the program's run with the operator, the file named on the command line.
std::string paperOfAnOrdinaryRun(const std::string& name, std::string_view program = PROGRAM) {
  // The paper comes from a run made here, not from a stored text. A change to the layout moves
  // both sides of a comparison together, and the tests that use this will not notice it.
  test_support::RunRig rig;
  rig.source.addFile(name, std::string(program));
  rig.firstFile = name;
  // A run that ends otherwise fails the test but does not leave this function: the paper printed
  // so far is still returned and compared.
  EXPECT_EQ(rig.run(), RunEnd::Normal);
  return rig.port.printed();
}

// A file of a run over many files, named as it stands, onto printer.
ProgramRun::Options fileOfMany(const std::string& name, const std::string& printer) {
  // What is not set here keeps its default: no JSON file, no HTML folder, the default reading. A
  // test that needs one of them sets it on the returned copy.
  ProgramRun::Options options;
  options.printer = printer;
  options.program = ProgramArgument{ProgramArgument::Form::File, name};
  options.asks = false;
  // Independent of asks: a run with asks false and oneOfMany false also ends at its first failure,
  // but says its sentences on standard error.
  options.oneOfMany = true;
  return options;
}

// Hears the run's end and says what it could not write.
class EndingListener : public RunListener {
 public:
  // Without an argument the problem is empty, which stands for a listener that lost nothing, so it
  // adds no sentence to the result.
  explicit EndingListener(std::string problem = "") : problem_(std::move(problem)) {}
  // The view is turned into a string of its own, since the text behind it need not live longer
  // than this call, while the tests read ends after the run.
  void runEnds(std::string_view problem) override { ends.emplace_back(problem); }
  std::string problem() const override { return problem_; }
  std::vector<std::string> ends;

 private:
  std::string problem_;
};

TEST(ProgramRunTest, ListsTheFileAsTheProgramsOwnRunDoes) {
  ScriptedMachine machine;
  machine.addFile("src/a.f", std::string(PROGRAM));
  // The run keeps a reference to the machine, so the machine has to be declared before it and
  // outlive it.
  ProgramRun run(machine, fileOfMany("src/a.f", "out/a.f.PRN"));
  const ProgramRun::Result result = run.run();
  EXPECT_EQ(result.status, EXIT_LISTED);
  EXPECT_EQ(result.problem, "");
  EXPECT_EQ(machine.printer("out/a.f.PRN").printed(), paperOfAnOrdinaryRun("src/a.f"));
  // The run object still exists here, so a count of 0 shows that run() itself closed the source
  // and did not leave it to the destructor.
  EXPECT_EQ(machine.openSources(), 0);
  EXPECT_EQ(machine.standardErrorText(), "");
}

// Every failure ends the file's run without a question, and is told in one sentence.
TEST(ProgramRunTest, AFailureEndsTheFilesRunAndIsTold) {
  // A code of 0 means that no printer failure is set up. The rows that fail from 2 to 2 stop with
  // one sentence. The row from 1 with failTo 0 fails again while the run is stopping, which adds
  // the "then ... while stopping" part and changes the status to EXIT_TRAP_FAILED.
  const struct {
    const char* name;
    bool fileThere;
    int failFrom, failTo, code;
    int status;
    const char* problem;
  } rows[] = {
      {"missing", false, 0, 0, 0, EXIT_STOPPED, "a.f: File not found; nothing was listed (error 53 at site 1810)"},
      {"printer fault", true, 2, 2, DEVICE_FAULT, EXIT_STOPPED,
       "a.f: printer out/a.f.PRN: Device Fault; nothing was listed (error 25 at site 1820)"},
      {"full disk", true, 2, 2, OUT_OF_PAPER, EXIT_STOPPED,
       "a.f: printer out/a.f.PRN: Out of Paper; nothing was listed (error 27 at site 1820)"},
      {"no printer", true, 1, 0, DEVICE_UNAVAILABLE, EXIT_TRAP_FAILED,
       "a.f: printer out/a.f.PRN: Device Unavailable; nothing was listed (error 68 at site 1020), then Device "
       "Unavailable (error 68 at site 65500) while stopping"},
  };
  for (const auto& row : rows) {
    ScriptedMachine machine;
    // The code goes between the two bounds here, unlike the order of the row's fields. All are
    // plain ints, so a swap would compile.
    if (row.code != 0) machine.printer("out/a.f.PRN").failFrom(row.failFrom, row.code, row.failTo);
    if (row.fileThere) machine.addFile("a.f", std::string(PROGRAM));
    EndingListener listener;
    // The run is a temporary, gone at the end of this statement. The result is returned by value
    // and the listener is declared outside, so both can still be read below.
    const ProgramRun::Result result =
        ProgramRun(machine, fileOfMany("a.f", "out/a.f.PRN")).run(listener);
    EXPECT_EQ(result.status, row.status) << row.name;
    EXPECT_EQ(result.problem, row.problem) << row.name;
    // Comparing the whole list checks the number of calls too: a run that never told the listener
    // of its end, or told it twice, would fail even with the right sentence.
    EXPECT_EQ(listener.ends, std::vector<std::string>{row.problem}) << row.name;
    EXPECT_EQ(machine.openSources(), 0) << row.name;
    EXPECT_EQ(machine.standardErrorText(), "") << row.name << ": a file of many says nothing";
  }
}

// Runs one after the other onto one printer print what the runs alone print, one after
// the other.
TEST(ProgramRunTest, RunsOntoOnePrinterFollowOneAnother) {
  ScriptedMachine machine;
  machine.addFile("a.f", std::string(PROGRAM));
  machine.addFile("b.f", "      Z = 3\r\n");
  // The test owns the port and keeps it across both runs, as runOnto() does not release it. It is
  // declared after the machine that made it, and so is destroyed before it.
  std::unique_ptr<SystemPrinterPort> port = machine.printerPort("-", DEFAULT_PRINTER_TIMEOUT);
  for (const char* name : {"a.f", "b.f"}) {
    EXPECT_EQ(ProgramRun(machine, fileOfMany(name, "-")).runOnto(*port).status, EXIT_LISTED)
        << name;
  }
  // The two papers are joined with nothing between them, and the second is that of b.f run alone.
  // Anything carried over from the first run to the second, or printed between them, would show as
  // a difference.
  EXPECT_EQ(machine.printer("-").printed(),
            paperOfAnOrdinaryRun("a.f") + paperOfAnOrdinaryRun("b.f", "      Z = 3\r\n"));
}

// A file is read as the run's reading says: in the FORTRAN 77 reading its INCLUDE files
// are listed with it, and one left out makes its listing incomplete.
TEST(ProgramRunTest, EachFileIsReadInTheRunsReading) {
  // The name 'a.inc' is found as src/a.inc, beside the program that includes it, while 'none.inc'
  // exists nowhere.
  ScriptedMachine machine;
  machine.addFile("src/a.f", "      INCLUDE 'a.inc'\n      INCLUDE 'none.inc'\n      end\n");
  machine.addFile("src/a.inc", "      X = 1\n");
  ProgramRun::Options options = fileOfMany("src/a.f", "-");
  options.reading.fortran77 = true;
  const ProgramRun::Result result = ProgramRun(machine, options).run();
  // A missing INCLUDE file does not stop the run: the listing goes on to the last line, and only
  // the status and the sentence tell that something was left out.
  EXPECT_EQ(result.status, EXIT_LISTING_INCOMPLETE);
  EXPECT_EQ(result.problem,
            "src/a.f: an INCLUDE file was left out; its listing tells which and why");
  const std::string& printed = machine.printer("-").printed();
  EXPECT_NE(printed.find("    2+      X = 1\r\n"
                         "    3       INCLUDE 'none.inc'\r\n"
                         "     **** INCLUDE FILE 'none.inc' NOT FOUND\r\n"
                         "    4       end\r\n"),
            std::string::npos)
      << printed;
}

// A run with the dialogue asks for its program on the console, and lists it.
TEST(ProgramRunTest, TheDialogueAsksForTheProgram) {
  ScriptedMachine machine;
  machine.addFile("PROG.FOR", std::string(PROGRAM));
  // Only PROG is typed, while the file is PROG.FOR: the run has to supply the extension to find
  // it.
  machine.type("PROG");
  // The defaults make this the dialogue: no program is named, and asks is true.
  ProgramRun::Options options;
  options.printer = "x.prn";
  ProgramRun run(machine, options);
  ASSERT_TRUE(run.accepted());
  EXPECT_EQ(run.run().status, EXIT_LISTED);
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // transcript begins and leaves the rest of it open.
  EXPECT_EQ(machine.transcript().rfind("PROGRAM TO XREF:PROG", 0), 0u) << machine.transcript();
  EXPECT_EQ(machine.printer("x.prn").printed(), paperOfAnOrdinaryRun("PROG.FOR"));
  EXPECT_EQ(machine.openSources(), 0);
}

// What a run alone could not write is said on standard error; it makes the status 4
// only for a run that listed its program to its end. A file of many hands it back,
// naming the file, and counts it as the graver status.
TEST(ProgramRunTest, OutputLostOutweighsOnlyARunThatWentThrough) {
  // Up to three sentences meet here: the run's own failure, the printer's release and the
  // listener's problem. A run alone puts the release before the listener, a file of many the
  // listener before the release, with the file's name before each. With the file missing, the run
  // alone stays at EXIT_STOPPED, but the file of many gets EXIT_OUTPUT_LOST.
  const struct {
    bool fileThere;
    bool oneOfMany;
    int status;
    const char* said;
    const char* problem;
  } rows[] = {
      {true, false, EXIT_OUTPUT_LOST,
       "fxref: 7 bytes could not be written\nfxref: --json: cannot write j\n",
       "7 bytes could not be written\n--json: cannot write j"},
      {false, false, EXIT_STOPPED,
       "fxref: a.f: File not found; nothing was listed (error 53 at site 1810)\n"
       "fxref: 7 bytes could not be written\nfxref: --json: cannot write j\n",
       "a.f: File not found; nothing was listed (error 53 at site 1810)\n7 bytes could not be written\n"
       "--json: cannot write j"},
      {true, true, EXIT_OUTPUT_LOST, "",
       "a.f: --json: cannot write j\na.f: 7 bytes could not be written"},
      {false, true, EXIT_OUTPUT_LOST, "",
       "a.f: File not found; nothing was listed (error 53 at site 1810)\na.f: --json: cannot write j\n"
       "a.f: 7 bytes could not be written"},
  };
  for (const auto& row : rows) {
    ScriptedMachine machine;
    if (row.fileThere) machine.addFile("a.f", std::string(PROGRAM));
    // Set for every row, also those without a source file: the printer is released, and its loss
    // told, even when nothing was listed.
    machine.failRelease("p", "7 bytes could not be written");
    ProgramRun::Options options = fileOfMany("a.f", "p");
    // Only this field differs between the two kinds of run. The label printed on a failure is the
    // two flags in order, so "10" is a run alone whose file is there.
    options.oneOfMany = row.oneOfMany;
    EndingListener listener("--json: cannot write j");
    const ProgramRun::Result result = ProgramRun(machine, options).run(listener);
    EXPECT_EQ(result.status, row.status) << row.fileThere << row.oneOfMany;
    EXPECT_EQ(result.problem, row.problem) << row.fileThere << row.oneOfMany;
    EXPECT_EQ(machine.standardErrorText(), row.said) << row.fileThere << row.oneOfMany;
  }
}

// Before anything is written, no output may be an input or another output, nor lie in
// the HTML folder: each refusal with its sentence, naming both.
TEST(ProgramRunTest, RefusesAnOutputThatIsAnInput) {
  const auto none = std::nullopt;
  const struct {
    const char* name;
    // The values stand in the order programs, printer, printerFiles, json, html. In the last row
    // nothing is refused: h/../b.f resolves to a place outside h, and hh only begins with the same
    // letter as the folder h.
    RunFiles files;
    std::optional<std::string> refused;
    const char* standardOutput = nullptr;  // the file standard output writes into
  } rows[] = {
      {"apart", {{"a.f", "b.f"}, none, {"out/a.f.PRN", "out/b.f.PRN"}, "j.json", none}, none},
      {"printer file is a program",
       {{"a.f", "out/b.f.PRN"}, none, {"out/b.f.PRN", "out/out/b.f.PRN"}, none, none},
       "out/b.f.PRN, the printer file of a.f, is a program to be listed: the listing would write "
       "over it"},
      {"a missing program by another name",
       {{"nope.f", "b.f"}, none, {"./nope.f", "x/b.f.PRN"}, none, none},
       "./nope.f, the printer file of nope.f, is a program to be listed: the listing would write "
       "over it"},
      {"a missing program in a missing directory",
       {{"new/c.f", "b.f"}, none, {"new/c.f", "new/b.f.PRN"}, none, none},
       "new/c.f, the printer file of new/c.f, is a program to be listed: the listing would "
       "write over it"},
      {"json is the program", {{"a.f"}, none, {}, "a.f", none},
       "--json a.f is the program: the JSON would write over it"},
      {"json is a printer file", {{"a.f"}, none, {"out/a.f.PRN"}, "out/a.f.PRN", none},
       "--json out/a.f.PRN is a printer file: the JSON would write over it"},
      {"json is a printer file not made yet",
       {{"a.f", "b.f"}, none, {"o/a.f.PRN", "o/b.f.PRN"}, "./o/b.f.PRN", none},
       "--json ./o/b.f.PRN is a printer file: the JSON would write over it"},
      {"json and printer one new file", {{"a.f", "b.f"}, "all.prn", {}, "all.prn", none},
       "--json all.prn is the printer's file: the JSON would write over it"},
      {"json on standard output", {{"a.f"}, none, {}, "-", none}, none},
      {"json on standard output that is the program", {{"a.f"}, "/dev/null", {}, "-", none},
       "--json - (standard output, a.f) is the program a.f: the JSON would write over it", "a.f"},
      {"json on standard output that is a printer file",
       {{"a.f"}, none, {"out/a.f.PRN"}, "-", none},
       "--json - (standard output, out/a.f.PRN) is the printer file out/a.f.PRN: the JSON would "
       "write over it",
       "out/a.f.PRN"},
      {"json on standard output that is the printer's file", {{"a.f"}, "b.f", {}, "-", none},
       "--json - (standard output, b.f) is the printer's file b.f: the JSON would write over it",
       "b.f"},
      {"json on standard output that is the printer's new file",
       {{"a.f"}, "x.prn", {}, "-", none},
       "--json - (standard output, x.prn) is the printer's file x.prn: the JSON would write "
       "over it",
       "x.prn"},
      {"printer on standard output that is the program", {{"a.f"}, "-", {}, none, none},
       "a.f is the printer's file: the listing would write over it", "a.f"},
      {"printer on standard output that is the json file", {{"a.f"}, "-", {}, "b.f", none},
       "--json b.f is the printer's file: the JSON would write over it", "b.f"},
      {"a device twice", {{"a.f"}, "/dev/null", {}, "/dev/null", none}, none},
      {"program in the pages' folder", {{"h/unit-0001.html"}, "/dev/null", {}, none, "h"},
       "h/unit-0001.html, a program to be listed, lies in the folder of --html h: the pages "
       "would write over it"},
      {"printer in the pages' folder", {{"a.f"}, "h/index.html", {}, none, "./h/"},
       "the printer's file h/index.html lies in the folder of --html ./h/: the pages would "
       "write over it"},
      {"json in the pages' folder", {{"a.f"}, "/dev/null", {}, "h/index.html", "h"},
       "--json h/index.html lies in the folder of --html h: the pages would write over it"},
      {"json on standard output in the pages' folder", {{"a.f"}, "/dev/null", {}, "-", "h"},
       "--json - (standard output, h/index.html) lies in the folder of --html h: the pages "
       "would write over it",
       "h/index.html"},
      {"printer file in the pages' folder", {{"a.f"}, none, {"h/a.f.PRN"}, none, "h"},
       "the printer file h/a.f.PRN of a.f lies in the folder of --html h: the pages would "
       "write over it"},
      {"pages' folder apart", {{"a.f", "h/../b.f"}, "hh/x.prn", {"hh/a.f.PRN"}, "hh.json", "h"},
       none},
  };
  for (const auto& row : rows) {
    // Each row gets a new machine with the same files. Names such as nope.f, new/c.f and x.prn are
    // left out on purpose of this set, so those rows compare names that lead to no file yet, while
    // a.f and out/a.f.PRN are compared as existing files.
    ScriptedMachine machine;
    machine.addFile("a.f", std::string(PROGRAM));
    machine.addFile("b.f", std::string(PROGRAM));
    machine.addFile("h/unit-0001.html", "a page");
    machine.addFile("out/b.f.PRN", "listed before");
    machine.addFile("out/a.f.PRN", "listed before");
    machine.makeDirectories("h");
    machine.addDevice("/dev/null");
    // Without this, "-" is none of the named files, and the row with JSON on plain standard output
    // passes. With it, "-" counts as the file given, which the sentence then names in brackets.
    if (row.standardOutput != nullptr) machine.standardOutputInto(row.standardOutput);
    EXPECT_EQ(refusal(machine, row.files), row.refused) << row.name;
  }
}

// A run alone refuses a program that is its printer's file, and a JSON file that is
// either, saying so on standard error.
TEST(ProgramRunTest, ARunAloneRefusesToWriteOverItsProgram) {
  const struct {
    const char* printer;
    std::optional<std::string> json;
    const char* said;
  } rows[] = {
      {"a.f", std::nullopt, "fxref: a.f is the printer's file: the listing would write over it\n"},
      {"x.prn", "a.f", "fxref: --json a.f is the program: the JSON would write over it\n"},
      {"b.f", "b.f", "fxref: --json b.f is the printer's file: the JSON would write over it\n"},
      {"x.prn", "new.json", ""},
  };
  for (const auto& row : rows) {
    ScriptedMachine machine;
    machine.addFile("a.f", std::string(PROGRAM));
    machine.addFile("b.f", std::string(PROGRAM));
    // oneOfMany stays false, which matters here: accepted() does not check a file of many by
    // itself.
    ProgramRun::Options options;
    options.printer = row.printer;
    options.program = ProgramArgument{ProgramArgument::Form::File, "a.f"};
    options.json = row.json;
    // An empty sentence in the row means that the run may go on, so one field gives both the
    // expected answer and the expected text.
    EXPECT_EQ(ProgramRun(machine, options).accepted(), std::string(row.said).empty())
        << row.printer;
    EXPECT_EQ(machine.standardErrorText(), row.said) << row.printer;
    // This holds for the accepted row too: accepted() only checks, and the printer is not
    // connected before the run is performed.
    EXPECT_FALSE(machine.printer(row.printer).connected()) << "nothing is written";
  }
}

// The status of a run over many files is its files' gravest: the highest, but an
// incomplete listing is graver than a complete one only.
TEST(ProgramRunTest, TheGravestStatusOfTheFilesIsTheRuns) {
  // Rows two and three are the same pair swapped, so the order of the files must not matter.
  // EXIT_STOPPED with EXIT_OUTPUT_LOST gives EXIT_OUTPUT_LOST, the same outcome as for a single
  // file of many that both stopped and lost output.
  const struct {
    int a, b, graver;
  } rows[] = {
      {EXIT_LISTED, EXIT_LISTED, EXIT_LISTED},
      {EXIT_LISTED, EXIT_LISTING_INCOMPLETE, EXIT_LISTING_INCOMPLETE},
      {EXIT_LISTING_INCOMPLETE, EXIT_LISTED, EXIT_LISTING_INCOMPLETE},
      {EXIT_LISTING_INCOMPLETE, EXIT_STOPPED, EXIT_STOPPED},
      {EXIT_TRAP_FAILED, EXIT_LISTING_INCOMPLETE, EXIT_TRAP_FAILED},
      {EXIT_LISTING_INCOMPLETE, EXIT_OUTPUT_LOST, EXIT_OUTPUT_LOST},
      {EXIT_STOPPED, EXIT_OUTPUT_LOST, EXIT_OUTPUT_LOST},
      {128 + 15, EXIT_LISTING_INCOMPLETE, 128 + 15},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(graverStatus(row.a, row.b), row.graver) << row.a << " " << row.b;
  }
}

}  // namespace
}  // namespace fxref
