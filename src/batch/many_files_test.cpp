#include "batch/many_files.h"

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "testing/run_rig.h"
#include "testing/scripted_machine.h"

namespace fxref {
namespace {

constexpr std::string_view A = "      X = 1\r\n      END\r\n";
constexpr std::string_view B = "      Z = 3\r\n";

std::string paperOf(const std::string& name, std::string_view program) {
  test_support::RunRig rig;
  rig.source.addFile(name, std::string(program));
  rig.firstFile = name;
  EXPECT_EQ(rig.run(), RunEnd::Normal);
  return rig.port.printed();
}

struct Told {
  std::size_t position;
  std::string name, folder, ends;
};

// Notes the listeners made, what each heard at its end, and the files' ends.
struct Rig {
  ScriptedMachine machine;
  ManyFiles run;
  std::vector<Told> listeners;
  std::vector<FileEnd> ended;

  Rig() {
    machine.addFile("a.f", std::string(A));
    machine.addFile("src/b.f", std::string(B));
    run.fileEnded = [this](const FileEnd& end) { ended.push_back(end); };
  }
  void listen() {
    class Listener : public RunListener {
     public:
      explicit Listener(Told& told) : told_(told) {}
      void runEnds(std::string_view problem) override { told_.ends = std::string(problem); }

     private:
      Told& told_;
    };
    listeners.reserve(16);
    run.viewsDirectory = "views";
    run.makeListener = [this](std::size_t position, const std::string& name,
                              const std::string& folder) -> std::unique_ptr<RunListener> {
      listeners.push_back({position, name, folder, "(not ended)"});
      return std::make_unique<Listener>(listeners.back());
    };
  }
  int list() { return listManyFiles(machine, run); }
};

// Onto one printer, the files follow one another in the order given; a file that
// cannot be listed is told, and the others are listed all the same.
TEST(ManyFilesTest, OntoOnePrinterTheFilesFollowOneAnother) {
  Rig rig;
  rig.run.programs = {"a.f", "nope.f", "src/b.f"};
  rig.run.printer = "all.prn";
  rig.listen();
  EXPECT_EQ(rig.list(), EXIT_STOPPED);
  EXPECT_EQ(rig.machine.printer("all.prn").printed(), paperOf("a.f", A) + paperOf("src/b.f", B));
  EXPECT_EQ(rig.machine.standardErrorText(),
            "fxref: nope.f: File not found; nothing was listed (error 53 at site 1810)\n");
  ASSERT_EQ(rig.ended.size(), 3u);
  EXPECT_EQ(rig.ended[1].status, EXIT_STOPPED);
  EXPECT_EQ(rig.ended[1].problem, "nope.f: File not found; nothing was listed (error 53 at site 1810)");
  ASSERT_EQ(rig.listeners.size(), 3u);
  EXPECT_EQ(rig.listeners[2].position, 2u);
  EXPECT_EQ(rig.listeners[2].name, "src/b.f");
  EXPECT_EQ(rig.listeners[2].folder, "src/b.f");
  EXPECT_EQ(rig.listeners[1].ends, "nope.f: File not found; nothing was listed (error 53 at site 1810)");
  EXPECT_EQ(rig.listeners[0].ends, "");
  EXPECT_EQ(rig.machine.openSources(), 0);
}

// Into a directory, each file into its own printer file, in directories made first; a
// program that could not be opened leaves no printer file behind.
TEST(ManyFilesTest, IntoADirectoryEachFileHasItsPrinterFile) {
  Rig rig;
  rig.run.programs = {"a.f", "nope.f", "src/b.f", "A,B"};
  rig.run.directory = "out";
  rig.run.jobs = 4;
  EXPECT_EQ(rig.list(), EXIT_STOPPED);
  EXPECT_EQ(rig.machine.printer("out/a.f.PRN").printed(), paperOf("a.f", A));
  EXPECT_EQ(rig.machine.printer("out/src/b.f.PRN").printed(), paperOf("src/b.f", B));
  EXPECT_FALSE(rig.machine.pathState("out/nope.f.PRN").exists);
  EXPECT_TRUE(rig.machine.pathState("out/a.f.PRN").exists);
  EXPECT_EQ(rig.machine.directories(), (std::set<std::string>{"out", "out/src"}));
  const std::string said = rig.machine.standardErrorText();
  EXPECT_NE(said.find("fxref: A,B: the reply rule refuses this name (name the file with its "
                      "extension)\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("fxref: nope.f: File not found; nothing was listed (error 53 at site 1810)\n"),
            std::string::npos)
      << said;
  ASSERT_EQ(rig.ended.size(), 4u);
}

// What could not be written of a file's printer file or views makes its status, and
// the run's, 4: graver than a stopped file.
TEST(ManyFilesTest, AFilesLostOutputIsGraverThanAStoppedFile) {
  Rig rig;
  rig.run.programs = {"nope.f", "a.f"};
  rig.run.directory = "out";
  rig.machine.failRelease("out/a.f.PRN", "3 bytes of printed output could not be written");
  EXPECT_EQ(rig.list(), EXIT_OUTPUT_LOST);
  EXPECT_NE(rig.machine.standardErrorText().find(
                "fxref: a.f: 3 bytes of printed output could not be written\n"),
            std::string::npos);
}

// A run that would write over its own programs, or give two programs one printer file,
// is refused before anything is written.
TEST(ManyFilesTest, ARefusedRunWritesNothing) {
  const struct {
    std::vector<std::string> programs;
    std::optional<std::string> directory;
    std::string printer;
    std::optional<std::string> json;
    const char* said;
  } rows[] = {
      {{"a.f", "./a.f"}, "out", "", std::nullopt,
       "fxref: a.f and ./a.f would share the printer file out/a.f.PRN\n"},
      {{"src/b.f", "a.f"}, std::nullopt, "a.f", std::nullopt,
       "fxref: a.f is the printer's file: the listing would write over it\n"},
      {{"a.f", "src/b.f"}, "out", "", "src/b.f",
       "fxref: --json src/b.f is the program: the JSON would write over it\n"},
      {{"a.f", "out/a.f.PRN"}, "out", "", std::nullopt,
       "fxref: out/a.f.PRN, the printer file of a.f, is a program to be listed: the listing "
       "would write over it\n"},
  };
  for (const auto& row : rows) {
    Rig rig;
    rig.machine.addFile("out/a.f.PRN", "listed before");
    rig.run.programs = row.programs;
    rig.run.directory = row.directory;
    rig.run.printer = row.printer;
    rig.run.json = row.json;
    bool begun = false;
    rig.run.begins = [&begun] { return begun = true; };
    EXPECT_EQ(rig.list(), EXIT_USAGE) << row.said;
    EXPECT_EQ(rig.machine.standardErrorText(), row.said);
    EXPECT_FALSE(begun) << row.said;
    EXPECT_TRUE(rig.ended.empty()) << row.said;
    EXPECT_TRUE(rig.machine.directories().empty()) << row.said;
  }
}

}  // namespace
}  // namespace fxref
