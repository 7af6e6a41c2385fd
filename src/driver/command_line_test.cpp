/*
 * Table-driven tests of the command line parser and of the exit statuses of a run. Argument lists
 * go through parse(), which adds a fixed version, and the variant that comes back is checked for
 * which alternative it holds before its fields are compared. Small builders (options, reading,
 * names, fileLines) make the expected values, so a row states just what differs from a plain run.
 * Accepted arguments come first, then refused ones, then help and version. The last test does not
 * parse at all: it checks the number that exitStatus gives for an end of a run.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace fxref {
namespace {

using std::chrono::milliseconds;

// A made-up number that the help and version test finds again in the text of --version, which
// shows that the parser prints the version it is handed and not one of its own.
constexpr std::string_view VERSION = "9.8.7";

// The vector converts to the span that parseCommandLine takes. Both alternatives of the result
// hold strings of their own, so a result stays usable after the argument vector is gone.
std::variant<RunOptions, EarlyExit> parse(const std::vector<std::string_view>& arguments) {
  return parseCommandLine(arguments, VERSION);
}

// The arguments, as a shell would quote them, for test messages.
std::string shown(const std::vector<std::string_view>& arguments) {
  // Quoting makes blanks and empty arguments visible in a failure message: {"--printer", ""}
  // becomes fxref '--printer' ''.
  std::string text = "fxref";
  for (const std::string_view argument : arguments) {
    text += " '";
    text += argument;
    text += "'";
  }
  return text;
}

// Builds the expected result of a run with at most one program. The default values repeat what a
// run without arguments should have, 30000 ms included, so a changed default in RunOptions makes
// the first row of the next test fail. The reading, files, outputDirectory and jobs stay as
// RunOptions initialises them.
RunOptions options(std::string printer = {}, milliseconds timeout = milliseconds(30000),
                   std::optional<std::string> program = std::nullopt,
                   std::optional<std::string> html = std::nullopt,
                   std::optional<std::string> json = std::nullopt) {
  // The members are set by name because those wanted here are not adjacent in RunOptions: reading,
  // files, outputDirectory and jobs lie between program and html.
  RunOptions made;
  made.printer = std::move(printer);
  made.printerTimeout = timeout;
  made.program = std::move(program);
  made.html = std::move(html);
  made.json = std::move(json);
  return made;
}

// Covers runs with one program or none, where the name belongs in program and files must stay
// empty. It also pins how a value is attached: as the next argument, or after the first equals
// sign, so --printer=a=b gives the destination a=b.
TEST(CommandLine, ArgumentFormsGiveTheRunsOptions) {
  struct Row {
    std::vector<std::string_view> arguments;
    RunOptions expected;
  };
  // In the calls of options(), {} stands for an empty printer or an absent html, depending on its
  // position. The time-outs are worked out in milliseconds: 0.0044 s is 4.4 ms and rounds to 4,
  // 0.0046 s is 4.6 ms and rounds to 5. The upper limit, 31536000 s, becomes 31536000000 ms, which
  // does not fit in 32 bits.
  const Row rows[] = {
      // Without arguments the run is the plain one: the default printer file, 30 s.
      {{}, options()},
      {{"PROG"}, options({}, milliseconds(30000), "PROG")},
      // The program's name is the first reply as typed: the dialogue parses it.
      {{"  PROG, X"}, options({}, milliseconds(30000), "  PROG, X")},
      {{"--printer", "out.prn"}, options("out.prn")},
      {{"--printer=out.prn"}, options("out.prn")},
      {{"--printer=a=b"}, options("a=b")},
      {{"--printer", "-"}, options("-")},
      {{"--printer=|lp -o raw"}, options("|lp -o raw")},
      // The value of an option is the next argument, whatever it looks like.
      {{"--printer", "--help"}, options("--help")},
      {{"--printer", "a", "--printer=b"}, options("b")},
      {{"--printer-timeout", "2.5"}, options({}, milliseconds(2500))},
      {{"--printer-timeout=0.001"}, options({}, milliseconds(1))},
      // Whole milliseconds, the nearest.
      {{"--printer-timeout=0.0044"}, options({}, milliseconds(4))},
      {{"--printer-timeout=0.0046"}, options({}, milliseconds(5))},
      {{"--printer-timeout=31536000"}, options({}, milliseconds(31536000000))},
      {{"--printer-timeout=.5"}, options({}, milliseconds(500))},
      {{"--printer-timeout=5."}, options({}, milliseconds(5000))},
      {{"PROG", "--printer", "x", "--printer-timeout", "1"},
       options("x", milliseconds(1000), "PROG")},
      // A lone "-" is a name; after "--" everything is.
      {{"-"}, options({}, milliseconds(30000), "-")},
      {{"--", "--help"}, options({}, milliseconds(30000), "--help")},
      {{"--", "-x"}, options({}, milliseconds(30000), "-x")},
      {{"--printer", "p", "--", "--printer"}, options("p", milliseconds(30000), "--printer")},
      // The views, beside the printed run.
      {{"--html", "out", "PROG"}, options({}, milliseconds(30000), "PROG", "out")},
      {{"--json=x.json", "PROG"}, options({}, milliseconds(30000), "PROG", {}, "x.json")},
      {{"--json", "-", "--html=h", "PROG"}, options({}, milliseconds(30000), "PROG", "h", "-")},
  };
  for (const Row& row : rows) {
    const auto parsed = parse(row.arguments);
    // This has to be an ASSERT: std::get on the wrong alternative would throw. A failure here
    // leaves the test function, so the rows after it are not tried, whereas a failed EXPECT below
    // lets the loop go on.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << shown(row.arguments);
    const RunOptions& got = std::get<RunOptions>(parsed);
    EXPECT_EQ(got.printer, row.expected.printer) << shown(row.arguments);
    // The counts are compared as plain integers, which is exact since both sides are whole
    // milliseconds.
    EXPECT_EQ(got.printerTimeout.count(), row.expected.printerTimeout.count())
        << shown(row.arguments);
    EXPECT_EQ(got.program, row.expected.program) << shown(row.arguments);
    EXPECT_EQ(got.html, row.expected.html) << shown(row.arguments);
    EXPECT_EQ(got.json, row.expected.json) << shown(row.arguments);
    // A single program must not turn up among the files as well, since a filled list means a run
    // over many files.
    EXPECT_TRUE(got.files.empty()) << shown(row.arguments);
    // None of these rows has a reading option, so the reading must equal a default one. Together
    // with the first row of the next test, this fixes the defaults at no FORTRAN 77 and last
    // column 72.
    EXPECT_EQ(got.reading, ReadingOptions{}) << shown(row.arguments);
  }
}

// Fills the first three members of ReadingOptions by position, so their order there matters: the
// FORTRAN 77 switch, the last column, the INCLUDE directories. Later members, such as those set by
// names() and fileLines(), keep their defaults.
ReadingOptions reading(bool fortran77, int lastColumn = 72,
                       std::vector<std::string> directories = {}) {
  return {fortran77, lastColumn, std::move(directories)};
}

// Takes the options by value and returns the changed copy, so it can be wrapped around reading()
// inside a row, as in names(reading(true)).
ReadingOptions names(ReadingOptions options) {
  options.namesOnly = true;
  return options;
}
// The expected effect of --numbers=lines. There is no counterpart for statements, because a row
// that ends with --numbers=statements expects the plain reading again.
ReadingOptions fileLines(ReadingOptions options) {
  options.fileLineNumbers = true;
  return options;
}

// Checks that reading options work before or after the program and before or after --f77. The row
// that starts with -I b and gives --f77 later must be accepted, so the need for --f77 can be
// judged only once all the arguments are read.
TEST(CommandLine, ReadingOptionsChooseHowTheSourceIsRead) {
  struct Row {
    std::vector<std::string_view> arguments;
    ReadingOptions expected;
    // The defaults let a row stop after the reading it expects. A row with files has to write
    // std::nullopt for the program first, as the fields are filled by position.
    std::optional<std::string> program = std::nullopt;
    std::vector<std::string> files = {};
  };
  // The limits 7 and 255 are both taken as valid columns. A leading zero does not make a number
  // octal: 072 is column 72. For repeated options the last value counts for --columns and
  // --numbers, while -I collects: b, a and /usr/include stay in the order given.
  const Row rows[] = {
      {{}, reading(false)},
      {{"--f77"}, reading(true)},
      {{"--f77", "--f77"}, reading(true)},
      {{"--f77", "PROG"}, reading(true), "PROG"},
      {{"PROG", "--f77"}, reading(true), "PROG"},
      // The statement field's last column, in either reading.
      {{"--columns", "80"}, reading(false, 80)},
      {{"--columns=132"}, reading(false, 132)},
      {{"--columns=7"}, reading(false, 7)},
      {{"--columns=255"}, reading(false, 255)},
      {{"--columns=072"}, reading(false, 72)},
      {{"--columns=80", "--columns=132", "--f77"}, reading(true, 132)},
      // Directories for INCLUDE files, in the order given.
      {{"--f77", "-I", "inc"}, reading(true, 72, {"inc"})},
      {{"--f77", "-Iinc"}, reading(true, 72, {"inc"})},
      {{"-I", "b", "--f77", "-Ia", "-I", "/usr/include"},
       reading(true, 72, {"b", "a", "/usr/include"})},
      {{"--f77", "-I", "-x"}, reading(true, 72, {"-x"})},  // the next argument, whatever it is
      {{"--f77", "-I", "inc", "PROG"}, reading(true, 72, {"inc"}), "PROG"},
      // They hold for every file of a run over many.
      {{"--f77", "--columns=80", "a.f", "b.f"}, reading(true, 80), std::nullopt, {"a.f", "b.f"}},
      // After "--" they are names.
      {{"--", "--f77"}, reading(false), "--f77"},
      // The FORTRAN 77 reading's cross reference: names only, file lines.
      {{"--f77", "--names"}, names(reading(true))},
      {{"--names", "--f77"}, names(reading(true))},
      {{"--f77", "--numbers", "lines"}, fileLines(reading(true))},
      {{"--f77", "--numbers=lines", "--numbers=statements"}, reading(true)},
      {{"--f77", "--numbers=statements", "--names", "PROG"}, names(reading(true)), "PROG"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse(row.arguments);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << shown(row.arguments);
    const RunOptions& got = std::get<RunOptions>(parsed);
    EXPECT_EQ(got.reading, row.expected) << shown(row.arguments);
    EXPECT_EQ(got.program, row.program) << shown(row.arguments);
    EXPECT_EQ(got.files, row.files) << shown(row.arguments);
    // No row names a printer, so a reading option or its value that slipped into the destination
    // would show here.
    EXPECT_EQ(got.printer, "") << shown(row.arguments);
  }
}

// Two programs or more, or --output-dir, make a run over many files; the options hold
// for all of them.
TEST(CommandLine, ManyFilesAndTheirOptions) {
  using Files = std::vector<std::string>;
  // The fields are filled by position, so a row that expects a view writes {} for an empty
  // printer, and std::nullopt for html when it expects just the JSON.
  struct Row {
    std::vector<std::string_view> arguments;
    Files files;
    std::optional<std::string> directory;
    std::optional<int> jobs;
    std::string printer = {};
    std::optional<std::string> html = std::nullopt;
    std::optional<std::string> json = std::nullopt;
  };
  // Two names are enough for a run over many files, and with --output-dir a single a.f is too. The
  // forms -j 4, -j4, -j=2, --jobs 3 and --jobs=1024 set the same field, so in the row with -j=2
  // and then --jobs 3 the later 3 stays. The value 04 is 4, and 1024 is MAX_JOBS itself.
  const Row rows[] = {
      {{"A", "B"}, {"A", "B"}, std::nullopt, std::nullopt},
      {{"--", "A", "-B"}, {"A", "-B"}, std::nullopt, std::nullopt},
      {{"--output-dir", "out", "a.f"}, {"a.f"}, "out", std::nullopt},
      {{"--output-dir=out", "a.f", "b.f", "-j", "4"}, {"a.f", "b.f"}, "out", 4},
      {{"-j4", "--output-dir", "o", "a.f"}, {"a.f"}, "o", 4},
      {{"-j=2", "--jobs", "3", "--output-dir", "o", "a.f", "b.f"}, {"a.f", "b.f"}, "o", 3},
      {{"--jobs=1024", "--output-dir=o", "a.f", "b.f"}, {"a.f", "b.f"}, "o", 1024},
      {{"--output-dir=o", "-j", "04", "a.f"}, {"a.f"}, "o", 4},
      {{"--printer", "all.prn", "a.f", "b.f", "c.f"},
       {"a.f", "b.f", "c.f"},
       std::nullopt,
       std::nullopt,
       "all.prn"},
      // The views of every file, with a directory of printer files or onto one printer.
      {{"--html", "h", "a.f", "b.f"}, {"a.f", "b.f"}, std::nullopt, std::nullopt, {}, "h"},
      {{"--json=j", "--output-dir", "o", "-j3", "a.f"}, {"a.f"}, "o", 3, {}, std::nullopt, "j"},
      {{"--json", "-", "--html=h", "--printer", "p", "a.f", "b.f"},
       {"a.f", "b.f"},
       std::nullopt,
       std::nullopt,
       "p",
       "h",
       "-"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse(row.arguments);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << shown(row.arguments);
    const RunOptions& got = std::get<RunOptions>(parsed);
    // The names go into files even when there is one, so program must stay empty: a run has one or
    // the other.
    EXPECT_EQ(got.program, std::nullopt) << shown(row.arguments);
    EXPECT_EQ(got.files, row.files) << shown(row.arguments);
    EXPECT_EQ(got.outputDirectory, row.directory) << shown(row.arguments);
    EXPECT_EQ(got.jobs, row.jobs) << shown(row.arguments);
    EXPECT_EQ(got.printer, row.printer) << shown(row.arguments);
    EXPECT_EQ(got.html, row.html) << shown(row.arguments);
    EXPECT_EQ(got.json, row.json) << shown(row.arguments);
  }
}

// Covers three kinds of refusal: unknown options, missing or bad values, and options that are fine
// alone but not together. The last kind depends on the whole command line, such as -j without
// --output-dir.
TEST(CommandLine, BadArgumentsEndWithOneLineAndTheUsage) {
  // The limits are written out here and not computed from MIN_TIMEOUT_SECONDS and
  // MAX_TIMEOUT_SECONDS, so a change of either constant has to be made here too. 365 days of 86400
  // seconds are 31536000.
  const std::string range = "from 0.001 to 31536000 (365 days)";
  struct Row {
    std::vector<std::string_view> arguments;
    // The error line without the leading "fxref: " and without the usage, both of which the loop
    // adds.
    std::string message;
  };
  // Values just outside a range stand beside the ones accepted above: 0.0009 and 31536000.1
  // seconds, 0 and 1025 jobs, columns 6 and 256. Where two errors meet, the row fixes which one is
  // told: -j 0 A B lacks --output-dir too, yet the bad value is reported. The message repeats the
  // option as it was typed, -j or --jobs.
  const Row rows[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--printerx=1"}, "unknown option '--printerx=1'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"--output-dir"}, "--output-dir needs a value"},
      {{"--output-dir="}, "--output-dir needs a directory"},
      {{"--output-dir", "out"}, "--output-dir needs the FILEs to list"},
      {{"--printer", "x", "--output-dir", "out", "A"},
       "--printer and --output-dir cannot be given together"},
      {{"-j"}, "-j needs a value"},
      {{"-j", "0", "A", "B"}, "-j takes a number of files at a time from 1 to 1024, not '0'"},
      {{"-j1025"}, "-j takes a number of files at a time from 1 to 1024, not '1025'"},
      {{"-jx"}, "-j takes a number of files at a time from 1 to 1024, not 'x'"},
      {{"--jobs=2.5"}, "--jobs takes a number of files at a time from 1 to 1024, not '2.5'"},
      {{"-j-1"}, "unknown option '-j-1'"},
      {{"--html"}, "--html needs a value"},
      {{"--html=", "PROG"}, "--html needs a folder"},
      {{"--json=", "PROG"}, "--json needs a file, or - for standard output"},
      {{"--html", "h"}, "--html and --json need the PROGRAM: a run with views asks nothing"},
      {{"--json", "-", "--printer", "-", "PROG"},
       "--json - and --printer - cannot both write standard output"},
      {{"--json", "-", "--printer", "-", "a.f", "b.f"},
       "--json - and --printer - cannot both write standard output"},
      {{"--printer"}, "--printer needs a value"},
      {{"--printer-timeout"}, "--printer-timeout needs a value"},
      {{"--printer="}, "--printer needs a destination"},
      {{"--printer", ""}, "--printer needs a destination"},
      {{"--printer=|"}, "--printer '|' needs a command after the bar"},
      {{"--printer", "| \t "}, "--printer '|' needs a command after the bar"},
      {{"--printer-timeout", "nope"},
       "--printer-timeout takes a number of seconds " + range + ", not 'nope'"},
      {{"--printer-timeout="}, "--printer-timeout takes a number of seconds " + range + ", not ''"},
      {{"--printer-timeout=0"},
       "--printer-timeout takes a number of seconds " + range + ", not '0'"},
      {{"--printer-timeout=0.0009"},
       "--printer-timeout takes a number of seconds " + range + ", not '0.0009'"},
      {{"--printer-timeout=31536000.1"},
       "--printer-timeout takes a number of seconds " + range + ", not '31536000.1'"},
      {{"--printer-timeout=-1"},
       "--printer-timeout takes a number of seconds " + range + ", not '-1'"},
      {{"--printer-timeout=nan"},
       "--printer-timeout takes a number of seconds " + range + ", not 'nan'"},
      {{"--printer-timeout=inf"},
       "--printer-timeout takes a number of seconds " + range + ", not 'inf'"},
      {{"--printer-timeout=5s"},
       "--printer-timeout takes a number of seconds " + range + ", not '5s'"},
      // As strict as --columns: digits and one decimal point, nothing else.
      {{"--printer-timeout=0x10"},
       "--printer-timeout takes a number of seconds " + range + ", not '0x10'"},
      {{"--printer-timeout=1e3"},
       "--printer-timeout takes a number of seconds " + range + ", not '1e3'"},
      {{"--printer-timeout=1e1"},
       "--printer-timeout takes a number of seconds " + range + ", not '1e1'"},
      {{"--printer-timeout", " 5"},
       "--printer-timeout takes a number of seconds " + range + ", not ' 5'"},
      {{"--printer-timeout", "5 "},
       "--printer-timeout takes a number of seconds " + range + ", not '5 '"},
      {{"--printer-timeout=+5"},
       "--printer-timeout takes a number of seconds " + range + ", not '+5'"},
      {{"--printer-timeout=1.2.3"},
       "--printer-timeout takes a number of seconds " + range + ", not '1.2.3'"},
      {{"--printer-timeout=."},
       "--printer-timeout takes a number of seconds " + range + ", not '.'"},
      {{"-j", " 4", "--output-dir=o", "a.f"},
       "-j takes a number of files at a time from 1 to 1024, not ' 4'"},
      {{"-j+4", "--output-dir=o", "a.f"},
       "-j takes a number of files at a time from 1 to 1024, not '+4'"},
      {{"-j", "2", "a.f", "b.f"},
       "-j needs --output-dir: onto one printer the files are listed one after the other"},
      {{"--jobs=2", "--printer", "all.prn", "a.f", "b.f"},
       "-j needs --output-dir: onto one printer the files are listed one after the other"},
      {{"-j1", "PROG"},
       "-j needs --output-dir: onto one printer the files are listed one after the other"},
      // A value is shown as the transcript shows it: no byte of it controls the terminal.
      {{"--columns=\x1b]0;x\x07"}, "--columns takes a column from 7 to 255, not '\u2190]0;x\u2022'"},
      {{"--\x1b[2J"}, "unknown option '--\u2190[2J'"},
      {{"--columns"}, "--columns needs a value"},
      {{"--columns=6"}, "--columns takes a column from 7 to 255, not '6'"},
      {{"--columns=256"}, "--columns takes a column from 7 to 255, not '256'"},
      {{"--columns", "0"}, "--columns takes a column from 7 to 255, not '0'"},
      {{"--columns=-80"}, "--columns takes a column from 7 to 255, not '-80'"},
      {{"--columns=+80"}, "--columns takes a column from 7 to 255, not '+80'"},
      {{"--columns=80.0"}, "--columns takes a column from 7 to 255, not '80.0'"},
      {{"--columns=1000"}, "--columns takes a column from 7 to 255, not '1000'"},
      {{"--columns="}, "--columns takes a column from 7 to 255, not ''"},
      {{"--columns=x"}, "--columns takes a column from 7 to 255, not 'x'"},
      {{"--f77", "-I"}, "-I needs a directory"},
      {{"--f77", "-I", ""}, "-I needs a directory"},
      {{"-I", "inc"}, "-I needs --f77: INCLUDE lines are read in the FORTRAN 77 reading only"},
      {{"-Iinc", "PROG"}, "-I needs --f77: INCLUDE lines are read in the FORTRAN 77 reading only"},
      {{"--names"}, "--names needs --f77: the names are told apart in the FORTRAN 77 reading only"},
      {{"--numbers=statements", "PROG"},
       "--numbers needs --f77: the default reading numbers statements only"},
      {{"--f77", "--numbers=files"}, "--numbers takes statements or lines, not 'files'"},
      {{"--f77", "--numbers=Lines"}, "--numbers takes statements or lines, not 'Lines'"},
      {{"--f77", "--numbers"}, "--numbers needs a value"},
      {{"--f77=yes"}, "unknown option '--f77=yes'"},
      {{"--F77"}, "unknown option '--F77'"},
      // The first argument that is not understood decides, even before --help.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"A", "--printer-timeout=x", "B"},
       "--printer-timeout takes a number of seconds " + range + ", not 'x'"},
  };
  for (const Row& row : rows) {
    const auto parsed = parse(row.arguments);
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed)) << shown(row.arguments);
    const EarlyExit& exit = std::get<EarlyExit>(parsed);
    EXPECT_EQ(exit.status, 64) << shown(row.arguments);
    EXPECT_EQ(exit.standardOutput, "") << shown(row.arguments);
    // The whole text is compared, so one changed character in a message or anything written beside
    // it fails. For -j alone it is "fxref: -j needs a value", a line end, then USAGE.
    EXPECT_EQ(exit.standardError, "fxref: " + row.message + "\n" + std::string(USAGE))
        << shown(row.arguments);
  }
}

// Help and version are successful ends: their text goes to standard output, and standard error
// stays empty, the reverse of a refused command line.
TEST(CommandLine, HelpAndVersionEndTheProgramWithStatus0) {
  struct Row {
    std::vector<std::string_view> arguments;
    // How the text has to start. The rest of the help is left open here, and the next test looks
    // for its parts.
    std::string begins;
  };
  // USAGE ends with a line end of its own, so the one added here makes a blank line before the
  // description.
  const std::string help = std::string(USAGE) + "\nfxref lists a fixed-form FORTRAN program";
  const std::string version = "fxref 9.8.7\nCopyright (C) 2026 the fxref authors.\n";
  // --version before --bogus succeeds, while --bogus before --help is an error in the test above:
  // reading stops at the first argument that settles the outcome. In the last row the program and
  // the printer read before --help have no effect.
  const Row rows[] = {
      {{"--help"}, help},
      {{"--version"}, version},
      // The first of them decides, and nothing after it is read.
      {{"--help", "--version"}, help},
      {{"--version", "--bogus"}, version},
      {{"PROG", "--printer=x", "--help", "A", "B"}, help},
  };
  for (const Row& row : rows) {
    const auto parsed = parse(row.arguments);
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed)) << shown(row.arguments);
    const EarlyExit& exit = std::get<EarlyExit>(parsed);
    EXPECT_EQ(exit.status, 0) << shown(row.arguments);
    EXPECT_TRUE(exit.standardOutput.starts_with(row.begins)) << shown(row.arguments) << ":\n"
                                                             << exit.standardOutput;
    // A full stop and a line end must close the text, so one that breaks off in the middle of a
    // sentence is noticed.
    EXPECT_TRUE(exit.standardOutput.ends_with(".\n")) << shown(row.arguments);
    EXPECT_EQ(exit.standardError, "") << shown(row.arguments);
  }
}

// The help names every option the parser takes, and the range of the time-out it
// enforces.
TEST(CommandLine, HelpNamesEveryOptionAndTheTimeOutsRange) {
  // The result needs a name because help refers to a string inside it; taken from a temporary, the
  // reference would dangle after the statement.
  const auto parsed = parse({"--help"});
  const std::string& help = std::get<EarlyExit>(parsed).standardOutput;
  // The parts are searched for literally, blanks and line breaks included. The last one spans two
  // lines of the help, so wrapping that paragraph differently fails the test even if the words
  // stay the same.
  for (const char* part :
       {"--printer DEST", "--printer-timeout SECONDS", "--output-dir DIR", "-j N, --jobs N",
        "--help, --version", "from 0.001 to 31536000 (365 days), default 30", "--f77", "-I DIR",
        "--columns N", "from 7 to 255", "--names", "--numbers KIND", "5 the run\nended but the listing is incomplete"}) {
    // An EXPECT, so one run of the test names all the missing parts and not just the first.
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

// Scripts that call the program can tell ends apart by these numbers, so they are written as
// literals: renumbering them has to be a deliberate change here as well.
TEST(CommandLine, ExitStatusOfEachEndOfARun) {
  struct Row {
    RunEnd end;
    int status;
  };
  // An error stop and an input that ended share status 2, so the status alone does not tell them
  // apart. An incomplete listing has 5, the number that the help test above also looks for.
  const Row rows[] = {
      {RunEnd::Normal, 0},     {RunEnd::OperatorStop, 1}, {RunEnd::ErrorStop, 2},
      {RunEnd::InputEnded, 2}, {RunEnd::TrapFailed, 3},   {RunEnd::ListingIncomplete, 5},
  };
  for (const Row& row : rows) {
    // The cast gives the message a plain number to print for the end that failed.
    EXPECT_EQ(exitStatus(row.end), row.status) << static_cast<int>(row.end);
  }
}

}  // namespace
}  // namespace fxref
