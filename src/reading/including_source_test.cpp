/*
 * Checks the order, depth and notices of lines read through nested includes, using files held in
 * memory. Most cases go through readAll, which drives the source in the order it needs (atEnd,
 * readLine, then include) and flattens lines and notices into one list to compare. Faults passed
 * to readAll strike included files only; a fault of the program is set on the fixture's own
 * program before the call. The last case drives the source by hand to watch an included file open
 * and close.
 */
#include "reading/including_source.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

using Operation = ScriptedSourceFile::Operation;

// Files in memory. A line "INCLUDE name" stands for an INCLUDE line: the test tells the
// source after reading it, as the reading does.
class IncludingSourceTest : public ::testing::Test {
 protected:
  // A failure with this code at the nth call of the operation, counted from 1: {AtEnd, 2, ...}
  // lets the first end test of an included file pass and fails the second.
  struct Fault {
    Operation operation;
    int nth;
    int code;
  };

  // Reads everything: each line as depth and text, each notice as "! text", in order.
  std::vector<std::string> readAll(const std::map<std::string, std::string>& files,
                                   const std::vector<Fault>& faults = {}) {
    program.addFile("dir/PROG.FOR", files.at("dir/PROG.FOR"));
    program.open("dir/PROG.FOR");
    IncludingSource source(program, programPath,
                           [&] {
                             auto file = std::make_unique<ScriptedSourceFile>();
                             for (const auto& [name, bytes] : files) file->addFile(name, bytes);
                             // Every source file made gets the faults: the cases read
                             // one included file at each depth.
                             for (const Fault& fault : faults) {
                               file->failOn(fault.operation, fault.nth, fault.code);
                             }
                             return file;
                           },
                           {"inc"});
    std::vector<std::string> read;
    const auto notices = [&] {
      // Stops at the empty text that takeNotice gives once its queue is empty.
      for (std::string_view notice; !(notice = source.takeNotice()).empty();) {
        read.push_back("! " + std::string(notice));
      }
    };
    std::string line;
    for (;;) {
      const bool atEnd = source.atEnd();
      // Taken before the end is acted on, because the atEnd that reports the end may itself have
      // queued a notice.
      notices();
      if (atEnd) break;
      source.readLine(line);
      read.push_back(std::to_string(source.depth()) + " " + line);
      notices();
      // Eight characters is the length of "INCLUDE " with its blank, so the rest of the line is
      // the name.
      if (line.starts_with("INCLUDE ")) source.include(line.substr(8));
    }
    // Copied to the fixture because the source is gone when readAll returns.
    leftOut = source.leftOut();
    return read;
  }

  ScriptedSourceFile program;
  std::string programPath = "dir/PROG.FOR";
  int leftOut = 0;
};

// b.inc is not in dir, so it comes from the directory inc. It is read at depth 2 from a.inc and at
// depth 1 from the program; the second time is no inclusion of itself, as the first has been
// closed.
TEST_F(IncludingSourceTest, IncludedLinesComeRightAfterTheIncludeLine) {
  const std::vector<std::string> read = readAll({
      {"dir/PROG.FOR", "P1\nINCLUDE a.inc\nP2\nINCLUDE b.inc\n"},
      {"dir/a.inc", "A1\nINCLUDE b.inc\nA2\n"},
      {"inc/b.inc", "B1\n"},
  });
  EXPECT_EQ(read, (std::vector<std::string>{"0 P1", "0 INCLUDE a.inc", "1 A1", "1 INCLUDE b.inc",
                                            "2 B1", "1 A2", "0 P2", "0 INCLUDE b.inc", "1 B1"}));
  EXPECT_EQ(leftOut, 0);
}

// A single atEnd opens e.inc, finds it ended, closes it and goes on to the program, so readLine is
// not called at depth 1.
TEST_F(IncludingSourceTest, AnEmptyFileGivesNoLine) {
  const std::vector<std::string> read = readAll({
      {"dir/PROG.FOR", "INCLUDE e.inc\nP\n"},
      {"dir/e.inc", ""},
  });
  EXPECT_EQ(read, (std::vector<std::string>{"0 INCLUDE e.inc", "0 P"}));
}

TEST_F(IncludingSourceTest, AFileThatCannotBeReadIsLeftOutWithANotice) {
  struct Row {
    std::string name;
    std::map<std::string, std::string> files;
    std::vector<Fault> faults;
    std::vector<std::string> read;
  };
  // The place of the notice shows which call failed. A second end test that fails comes before any
  // read, so the notice follows "1 A1" directly; a second read that fails still yields a line, the
  // empty "1 ", and the notice comes after it.
  const Row rows[] = {
      {"not found",
       {{"dir/PROG.FOR", "INCLUDE x.inc\nP\n"}},
       {},
       {"0 INCLUDE x.inc", "! **** INCLUDE FILE 'x.inc' NOT FOUND", "0 P"}},
      {"open fails",
       {{"dir/PROG.FOR", "INCLUDE a.inc\nP\n"}, {"dir/a.inc", "A\n"}},
       {{Operation::Open, 1, DISK_NOT_READY}},
       {"0 INCLUDE a.inc", "! **** INCLUDE FILE 'a.inc' CANNOT BE READ: ERROR=71", "0 P"}},
      {"includes itself",
       {{"dir/PROG.FOR", "INCLUDE a.inc\nP\n"}, {"dir/a.inc", "A\nINCLUDE a.inc\nA2\n"}},
       {},
       {"0 INCLUDE a.inc", "1 A", "1 INCLUDE a.inc",
        "! **** INCLUDE FILE 'a.inc' INCLUDES ITSELF: NOT READ", "1 A2", "0 P"}},
      {"end test fails",
       {{"dir/PROG.FOR", "INCLUDE a.inc\nP\n"}, {"dir/a.inc", "A1\nA2\n"}},
       {{Operation::AtEnd, 2, DISK_MEDIA_ERROR}},
       {"0 INCLUDE a.inc", "1 A1",
        "! **** INCLUDE FILE 'a.inc' CANNOT BE READ ON: ERROR=72, THE REST LEFT OUT", "0 P"}},
      {"read fails",
       {{"dir/PROG.FOR", "INCLUDE a.inc\nP\n"}, {"dir/a.inc", "A1\nA2\nA3\n"}},
       {{Operation::ReadLine, 2, DISK_MEDIA_ERROR}},
       {"0 INCLUDE a.inc", "1 A1", "1 ",
        "! **** INCLUDE FILE 'a.inc' CANNOT BE READ ON: ERROR=72, THE REST LEFT OUT", "0 P"}},
      {"nested one missing",
       {{"dir/PROG.FOR", "INCLUDE a.inc\nP\n"}, {"dir/a.inc", "INCLUDE y.inc\nA\n"}},
       {},
       {"0 INCLUDE a.inc", "1 INCLUDE y.inc", "! **** INCLUDE FILE 'y.inc' NOT FOUND", "1 A",
        "0 P"}},
  };
  for (const Row& row : rows) {
    // The program of the row before has been opened and read to its end, so each row starts with a
    // new one.
    program = ScriptedSourceFile();
    EXPECT_EQ(readAll(row.files, row.faults), row.read) << row.name;
    EXPECT_EQ(leftOut, 1) << row.name;
  }
}

TEST_F(IncludingSourceTest, FailuresOfTheProgramAreThePrograms) {
  // The first end test comes before P1, the second before P2; the second one throws through atEnd,
  // which catches failures of included files only.
  program.failOn(Operation::AtEnd, 2, DISK_MEDIA_ERROR);
  try {
    readAll({{"dir/PROG.FOR", "P1\nP2\n"}});
    ADD_FAILURE() << "the program's failure was kept";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.code, DISK_MEDIA_ERROR);
  }
}

TEST_F(IncludingSourceTest, ClosingTheIncludedFilesLeavesTheProgramToItsOwner) {
  program.addFile("dir/PROG.FOR", "INCLUDE a.inc\nP\n");
  program.open("dir/PROG.FOR");
  ScriptedSourceFile* included = nullptr;
  IncludingSource source(program, programPath,
                         [&] {
                           auto file = std::make_unique<ScriptedSourceFile>();
                           file->addFile("dir/a.inc", "A\n");
                           included = file.get();
                           return file;
                         },
                         {});
  std::string line;
  ASSERT_FALSE(source.atEnd());
  source.readLine(line);
  source.include("a.inc");
  // This call is what makes and opens the file, so included is null until it returns.
  ASSERT_FALSE(source.atEnd());
  ASSERT_TRUE(included->isOpen());
  source.closeIncluded();
  EXPECT_FALSE(included->isOpen());
  EXPECT_TRUE(program.isOpen());
  // Nothing is read after the end: the INCLUDE line read last opens nothing now.
  source.include("a.inc");
  source.closeIncluded();
  // False because the program still has the line P. Had the name survived closeIncluded, this call
  // would have opened a.inc again.
  EXPECT_FALSE(source.atEnd());
  EXPECT_FALSE(included->isOpen());
}

}  // namespace
}  // namespace fxref
