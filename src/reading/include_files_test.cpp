/*
 * Checks where an included file is looked for, when it is refused, how levels are reused and what
 * the notices say. Most tests work on real files in a scratch directory, where each file's text is
 * its own name, so that the first line read tells which of several files of one name was opened.
 * The failing open is played by a scripted source file instead, and the notices need no file at
 * all.
 */
#include "reading/include_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "platform/posix_source_file.h"
#include "testing/scratch_directory.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

using Refusal = IncludeFiles::Refusal;

// Files on disk; each holds one line, its own name in the scratch directory.
class IncludeFilesTest : public test_support::ScratchDirectoryTest {
 protected:
  // The program is really opened, since every file found is compared with its identity to refuse a
  // program that includes itself.
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    write("PROG.FOR", "PROG.FOR\n");
    program.open(path("PROG.FOR"));
  }
  // Makes the directories above the file too: "inc1/sub/y.inc" needs inc1/sub to exist before it
  // is written.
  void file(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    write(name, name + "\n");
  }
  // The directories are given relative to the scratch directory. The function that makes source
  // files holds this fixture, so the result must not outlive the test.
  IncludeFiles includes(const std::vector<std::string>& directories = {}) {
    std::vector<std::string> paths;
    for (const std::string& directory : directories) paths.push_back(path(directory));
    return IncludeFiles(
        [this] {
          // Counts the source files made, which shows whether a level was reused or built anew.
          ++made;
          return std::make_unique<PosixSourceFile>();
        },
        paths);
  }
  // Passes the program's full path, so that at depth 0 the search begins in the scratch directory
  // and not in the working directory.
  Refusal open(IncludeFiles& files, const std::string& name) {
    return files.open(name, program, path("PROG.FOR")).refusal;
  }
  // The first line of the innermost included file: the name it was written under.
  static std::string firstLine(IncludeFiles& files) {
    // Reading moves the file on, so this gives the first line only when called once after an open.
    std::string line;
    files.current()->readLine(line);
    return line;
  }

  PosixSourceFile program;
  int made = 0;
};

TEST_F(IncludeFilesTest, LookedForBesideTheIncluderThenInEachDirectoryInOrder) {
  struct Row {
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::string name;
    std::string found;  // empty: not found
  };
  // Directories named in a row but holding none of its files do not exist at all: with only
  // "inc2/x.inc" written, the search must pass over a missing inc1. The row with "x.inc/keep"
  // makes x.inc itself a directory.
  const Row rows[] = {
      {{"x.inc", "inc1/x.inc"}, {"inc1"}, "x.inc", "x.inc"},
      {{"inc1/x.inc", "inc2/x.inc"}, {"inc1", "inc2"}, "x.inc", "inc1/x.inc"},
      {{"inc2/x.inc"}, {"inc1", "inc2"}, "x.inc", "inc2/x.inc"},
      {{"inc2/x.inc"}, {"inc1/", "inc2/"}, "x.inc", "inc2/x.inc"},
      // The one file whose name matches ignoring case, as for the program.
      {{"inc2/X.INC"}, {"inc1", "inc2"}, "x.inc", "inc2/X.INC"},
      {{"inc1/sub/y.inc"}, {"inc1"}, "sub/y.inc", "inc1/sub/y.inc"},
      // A directory of that name is no file: the search goes on.
      {{"x.inc/keep", "inc1/x.inc"}, {"inc1"}, "x.inc", "inc1/x.inc"},
      {{"inc1/x.inc"}, {}, "x.inc", ""},
      {{}, {"inc1"}, "none.inc", ""},
      {{}, {}, "", ""},
  };
  for (const Row& row : rows) {
    // These three names hold everything the rows create, so each row starts with the program
    // alone; a file left from the row before could be found first.
    std::filesystem::remove_all(path("inc1"));
    std::filesystem::remove_all(path("inc2"));
    std::filesystem::remove_all(path("x.inc"));
    for (const std::string& name : row.files) file(name);
    IncludeFiles files = includes(row.directories);
    const Refusal refusal = open(files, row.name);
    if (row.found.empty()) {
      EXPECT_EQ(refusal, Refusal::NotFound) << row.name;
      EXPECT_EQ(files.depth(), 0) << row.name;
      continue;
    }
    ASSERT_EQ(refusal, Refusal::None) << row.name << " in " << row.found;
    EXPECT_EQ(files.depth(), 1);
    EXPECT_EQ(firstLine(files), row.found) << row.name;
  }
}

TEST_F(IncludeFilesTest, AnAbsoluteNameIsTriedAsItStands) {
  // The second file of the same name shows that the directories given are not consulted.
  file("abs/z.inc");
  file("inc1/z.inc");
  IncludeFiles files = includes({"inc1"});
  ASSERT_EQ(open(files, path("abs/z.inc")), Refusal::None);
  EXPECT_EQ(firstLine(files), "abs/z.inc");
}

// Each file's own directory is searched first for what it includes.
TEST_F(IncludeFilesTest, ANestedFileIsLookedForBesideItself) {
  file("inc/a.inc");
  file("inc/b.inc");
  file("b.inc");
  IncludeFiles files = includes();
  // From here the includer is inc/a.inc, so "b.inc" becomes inc/b.inc, although a b.inc also lies
  // beside the program.
  ASSERT_EQ(open(files, "inc/a.inc"), Refusal::None);
  ASSERT_EQ(open(files, "b.inc"), Refusal::None);
  EXPECT_EQ(firstLine(files), "inc/b.inc");
  // Back in the program, its own directory is searched again.
  files.closeCurrent();
  files.closeCurrent();
  ASSERT_EQ(open(files, "b.inc"), Refusal::None);
  EXPECT_EQ(firstLine(files), "b.inc");
}

TEST_F(IncludeFilesTest, AFileThatIncludesItselfIsRefused) {
  file("a.inc");
  file("b.inc");
  file("c.inc");
  // The target is relative to the link's own directory, so it means the a.inc beside it. Both
  // links give a second name to a file, which comparing paths would miss.
  ASSERT_EQ(::symlink("a.inc", path("soft.inc").c_str()), 0);
  ASSERT_EQ(::link(path("b.inc").c_str(), path("hard.inc").c_str()), 0);
  struct Row {
    std::vector<std::string> chain;  // each includes the next; the last is refused or not
    Refusal last;
  };
  // "prog.for" is not on disk under that spelling: it is found by ignoring case and then refused
  // as the program. The last row shows that a chain of different files passes.
  const Row rows[] = {
      {{"a.inc", "a.inc"}, Refusal::IncludesItself},
      {{"a.inc", "b.inc", "a.inc"}, Refusal::IncludesItself},
      {{"a.inc", "b.inc", "c.inc", "b.inc"}, Refusal::IncludesItself},
      {{"PROG.FOR"}, Refusal::IncludesItself},
      {{"a.inc", "prog.for"}, Refusal::IncludesItself},
      {{"a.inc", "soft.inc"}, Refusal::IncludesItself},
      {{"b.inc", "c.inc", "hard.inc"}, Refusal::IncludesItself},
      {{"a.inc", "b.inc", "c.inc"}, Refusal::None},
  };
  for (const Row& row : rows) {
    IncludeFiles files = includes();
    // Opens all but the last of the chain; for the row with one name it opens nothing, and the
    // program itself is the includer.
    for (std::size_t i = 0; i + 1 < row.chain.size(); ++i) {
      ASSERT_EQ(open(files, row.chain[i]), Refusal::None) << row.chain[i];
    }
    const int depth = files.depth();
    EXPECT_EQ(open(files, row.chain.back()), row.last) << row.chain.back();
    if (row.last != Refusal::None) {
      EXPECT_EQ(files.depth(), depth) << "a refused file is not read";
    }
  }
}

TEST_F(IncludeFilesTest, AFileClosedMayBeIncludedAgain) {
  file("a.inc");
  IncludeFiles files = includes();
  ASSERT_EQ(open(files, "a.inc"), Refusal::None);
  files.closeCurrent();
  // The closed file's level is still kept, but only levels below depth_ are compared, so it does
  // not count as open.
  EXPECT_EQ(open(files, "a.inc"), Refusal::None);
}

TEST_F(IncludeFilesTest, NestingStopsAtItsDepthAndReusesItsFiles) {
  // One file more than may be open: d0.inc to d15.inc fill the 16 levels, and d16.inc is left to
  // be refused.
  for (int i = 0; i <= IncludeFiles::MAX_DEPTH; ++i) file("d" + std::to_string(i) + ".inc");
  IncludeFiles files = includes();
  for (int i = 0; i < IncludeFiles::MAX_DEPTH; ++i) {
    ASSERT_EQ(open(files, "d" + std::to_string(i) + ".inc"), Refusal::None) << i;
  }
  EXPECT_EQ(open(files, "d16.inc"), Refusal::TooDeep);
  EXPECT_EQ(files.depth(), IncludeFiles::MAX_DEPTH);
  files.closeCurrent();
  // With one level free again the same name is accepted, in the source file that held d15.inc
  // before.
  EXPECT_EQ(open(files, "d16.inc"), Refusal::None);
  files.closeAll();
  EXPECT_EQ(files.depth(), 0);
  EXPECT_EQ(files.current(), nullptr);
  // Opened once more from depth 0, so that the count below also covers reuse after closeAll.
  ASSERT_EQ(open(files, "d16.inc"), Refusal::None);
  // One source file for each depth, made when the depth is first reached.
  EXPECT_EQ(made, IncludeFiles::MAX_DEPTH);
}

// A failure other than "not found" ends the search: the file is there, and reading
// another of the same name in its place would list the wrong one.
TEST(IncludeFiles, AnOpenThatFailsOtherwiseEndsTheSearch) {
  ScriptedSourceFile program;
  program.addFile("PROG.FOR", "");
  program.open("PROG.FOR");
  // Points into the file that the level owns; it is good while files lives.
  ScriptedSourceFile* made = nullptr;
  IncludeFiles files(
      [&] {
        auto file = std::make_unique<ScriptedSourceFile>();
        // The name exists in directory "a", so a search that wrongly went on would succeed there
        // and be noticed.
        file->addFile("a/x.inc", "");
        file->failOn(ScriptedSourceFile::Operation::Open, 1, DISK_NOT_READY);
        made = file.get();
        return file;
      },
      {"a", "b"});
  const IncludeFiles::Outcome outcome = files.open("x.inc", program, "PROG.FOR");
  EXPECT_EQ(outcome.refusal, Refusal::CannotBeOpened);
  EXPECT_EQ(outcome.code, DISK_NOT_READY);
  // Only the first place was tried: "PROG.FOR" has no directory part, so that place is the bare
  // name.
  EXPECT_EQ(made->opened(), std::vector<std::string>{"x.inc"});
}

TEST(IncludeFiles, NoticeOfEachRefusal) {
  struct Row {
    IncludeFiles::Outcome outcome;
    std::string text;
  };
  // The codes are arbitrary here: they are only printed, and a refusal without a code leaves it at
  // 0 and out of the text.
  const Row rows[] = {
      {{Refusal::NotFound}, "**** INCLUDE FILE 'x.inc' NOT FOUND"},
      {{Refusal::CannotBeOpened, 71}, "**** INCLUDE FILE 'x.inc' CANNOT BE READ: ERROR=71"},
      {{Refusal::IncludesItself}, "**** INCLUDE FILE 'x.inc' INCLUDES ITSELF: NOT READ"},
      {{Refusal::TooDeep}, "**** INCLUDE FILE 'x.inc' NESTED MORE THAN 16 DEEP: NOT READ"},
      {{Refusal::CannotBeRead, 72},
       "**** INCLUDE FILE 'x.inc' CANNOT BE READ ON: ERROR=72, THE REST LEFT OUT"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IncludeFiles::notice("x.inc", row.outcome), row.text);
  }
}

}  // namespace
}  // namespace fxref
