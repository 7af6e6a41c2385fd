#include "batch/file_run.h"

#include <gtest/gtest.h>

#include "driver/run_driver.h"
#include "platform/failure_codes.h"
#include "testing/run_rig.h"
#include "testing/scripted_printer_port.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

constexpr std::string_view PROGRAM = "      X = 1\r\n      END\r\n      Y = 2\r\n";

// The paper of the program's run with the operator, the file named on the command line.
std::string paperOfAnOrdinaryRun(const std::string& name, std::string_view program = PROGRAM) {
  test_support::RunRig rig;
  rig.source.addFile(name, std::string(program));
  rig.firstFile = name;
  EXPECT_EQ(rig.run(), RunEnd::Normal);
  return rig.port.printed();
}

TEST(FileRunTest, ListsTheFileAsTheProgramsOwnRunDoes) {
  ScriptedPrinterPort port;
  PrinterChannel printer(port);
  ScriptedSourceFile source;
  source.addFile("src/a.f", std::string(PROGRAM));
  FixedClock clock{{3, 14, 2024, 9, 5, 30}};
  const FileRunResult result = listOneFile("src/a.f", printer, source, clock, "out/a.f.PRN");
  EXPECT_EQ(result.status, FILE_LISTED);
  EXPECT_EQ(result.problem, "");
  EXPECT_EQ(port.printed(), paperOfAnOrdinaryRun("src/a.f"));
  EXPECT_FALSE(source.isOpen());
}

// Every failure ends the file's run without a question, and is told in one sentence.
TEST(FileRunTest, AFailureEndsTheFilesRunAndIsTold) {
  const struct {
    const char* name;
    bool fileThere;
    int failFrom, failTo, code;
    int status;
    const char* problem;
  } rows[] = {
      {"missing", false, 0, 0, 0, FILE_STOPPED, "a.f: File not found (error 53 at site 1810)"},
      {"printer fault", true, 2, 2, DEVICE_FAULT, FILE_STOPPED,
       "a.f: printer out/a.f.PRN: Device Fault (error 25 at site 1820)"},
      {"full disk", true, 2, 2, OUT_OF_PAPER, FILE_STOPPED,
       "a.f: printer out/a.f.PRN: Out of Paper (error 27 at site 1820)"},
      {"no printer", true, 1, 0, DEVICE_UNAVAILABLE, FILE_STOP_FAILED,
       "a.f: printer out/a.f.PRN: Device Unavailable (error 68 at site 1020), then Device "
       "Unavailable (error 68 at site 65500) while stopping"},
  };
  for (const auto& row : rows) {
    ScriptedPrinterPort port;
    if (row.code != 0) port.failFrom(row.failFrom, row.code, row.failTo);
    PrinterChannel printer(port);
    ScriptedSourceFile source;
    if (row.fileThere) source.addFile("a.f", std::string(PROGRAM));
    FixedClock clock{{3, 14, 2024, 9, 5, 30}};
    const FileRunResult result = listOneFile("a.f", printer, source, clock, "out/a.f.PRN");
    EXPECT_EQ(result.status, row.status) << row.name;
    EXPECT_EQ(result.problem, row.problem) << row.name;
    EXPECT_FALSE(source.isOpen()) << row.name;
  }
}

// Runs one after the other onto one printer print what the runs alone print, one after
// the other.
TEST(FileRunTest, RunsOntoOnePrinterFollowOneAnother) {
  ScriptedPrinterPort port;
  ScriptedSourceFile source;
  source.addFile("a.f", std::string(PROGRAM));
  source.addFile("b.f", "      Z = 3\r\n");
  FixedClock clock{{3, 14, 2024, 9, 5, 30}};
  for (const char* name : {"a.f", "b.f"}) {
    PrinterChannel printer(port);
    EXPECT_EQ(listOneFile(name, printer, source, clock, "-").status, FILE_LISTED) << name;
  }
  EXPECT_EQ(port.printed(),
            paperOfAnOrdinaryRun("a.f") + paperOfAnOrdinaryRun("b.f", "      Z = 3\r\n"));
}

// A file is read as the run's reading says: in the FORTRAN 77 reading its INCLUDE files
// are listed with it, and one left out makes its listing incomplete.
TEST(FileRunTest, EachFileIsReadInTheRunsReading) {
  ScriptedPrinterPort port;
  PrinterChannel printer(port);
  ScriptedSourceFile source;
  source.addFile("src/a.f", "      INCLUDE 'a.inc'\n      INCLUDE 'none.inc'\n      end\n");
  source.addFile("src/a.inc", "      X = 1\n");
  FixedClock clock{{3, 14, 2024, 9, 5, 30}};
  ReadingOptions reading;
  reading.fortran77 = true;
  const FileRunResult result = listOneFile("src/a.f", printer, source, clock, "-", reading,
                                           [&source] { return source.sibling(); });
  EXPECT_EQ(result.status, FILE_LISTING_INCOMPLETE);
  EXPECT_EQ(result.problem,
            "src/a.f: an INCLUDE file was left out; its listing tells which and why");
  EXPECT_NE(port.printed().find("    2+      X = 1\r\n"
                                "    3      INCLUDE 'none.inc'\r\n"
                                "     **** INCLUDE FILE 'none.inc' NOT FOUND\r\n"
                                "    4      end\r\n"),
            std::string::npos)
      << port.printed();
}

// The status of a run over many files is its files' gravest: the highest, but an
// incomplete listing is graver than a complete one only.
TEST(FileRunTest, TheGravestStatusOfTheFilesIsTheRuns) {
  const struct {
    int a, b, graver;
  } rows[] = {
      {FILE_LISTED, FILE_LISTED, FILE_LISTED},
      {FILE_LISTED, FILE_LISTING_INCOMPLETE, FILE_LISTING_INCOMPLETE},
      {FILE_LISTING_INCOMPLETE, FILE_LISTED, FILE_LISTING_INCOMPLETE},
      {FILE_LISTING_INCOMPLETE, FILE_STOPPED, FILE_STOPPED},
      {FILE_STOP_FAILED, FILE_LISTING_INCOMPLETE, FILE_STOP_FAILED},
      {FILE_LISTING_INCOMPLETE, FILE_OUTPUT_LOST, FILE_OUTPUT_LOST},
      {FILE_STOPPED, FILE_OUTPUT_LOST, FILE_OUTPUT_LOST},
      {128 + 15, FILE_LISTING_INCOMPLETE, 128 + 15},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(graverStatus(row.a, row.b), row.graver) << row.a << " " << row.b;
  }
}

}  // namespace
}  // namespace fxref
