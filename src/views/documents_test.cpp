/*
 * Checks how FileFolder turns documents into files on disk and, briefly, how MemoryFolder keeps
 * one in memory. A test creates documents from a folder, gives them text by write or take, closes
 * them, and then looks at what came out. Where background is true, finish has to come before the
 * files are read. Several tests run the same steps with background off and on and expect the same
 * outcome.
 */
#include "views/documents.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"

namespace fxref {
namespace {

class FileFolderTest : public test_support::ScratchDirectoryTest {
 protected:
  // Two documents written at once, in small pieces and in buffers taken whole, some
  // larger than the blocks a file is written in.
  static void writeTwo(FileFolder& folder) {
    auto index = folder.create("index.html");
    auto page = folder.create("unit-0001.html");
    // The index stays open while the page is written and closed, so the folder has to keep two
    // unfinished documents apart.
    index->write("<h1>");
    TextBuffer text;
    for (int i = 0; i < 3000; ++i) {
      text.append("line " + std::to_string(i) + "\n");
      // A line has 7 to 10 bytes, so the buffer is handed over with at most 5010 bytes in it. It
      // comes back empty, and appending goes on in the same buffer.
      if (text.size() > 5000) page->take(text);
    }
    page->take(text);
    EXPECT_EQ(text.size(), 0u);
    page->write(std::string(300000, 'x'));
    page->close();
    index->write("</h1>");
    index->close();
  }
  // The names in the folder.
  static std::set<std::string> names(const std::string& folder) {
    std::set<std::string> found;
    // The walk does not enter subfolders, but it does report names that begin with a dot, so
    // temporary files left behind are seen.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  // The number of a process that has ended and been waited for.
  static pid_t goneProcess() {
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the streams it copied
    // from the test program. The wait that follows matters too: until then an ended child still
    // holds its process number.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
  static std::string expectedPage() {
    std::string page;
    for (int i = 0; i < 3000; ++i) page += "line " + std::to_string(i) + "\n";
    return page + std::string(300000, 'x');
  }
};

TEST_F(FileFolderTest, WritesEachDocumentAsAFileInAFolderItMakes) {
  for (const bool background : {false, true}) {
    const std::string folderPath = path(background ? "b/c" : "s/c");
    FileFolder folder(folderPath, FileFolder::Names::Own, background);
    EXPECT_EQ(folder.problem(), "");
    writeTwo(folder);
    folder.finish();
    EXPECT_EQ(folder.problem(), "") << background;
    EXPECT_EQ(contents(folderPath + "/index.html"), "<h1></h1>") << background;
    EXPECT_EQ(contents(folderPath + "/unit-0001.html"), expectedPage()) << background;
  }
}

TEST_F(FileFolderTest, AnOldFileIsReplacedNotWrittenOver) {
  for (const bool background : {false, true}) {
    const std::string folderPath = path(background ? "b" : "s");
    std::filesystem::create_directories(folderPath);
    write(std::string(background ? "b" : "s") + "/index.html", "old contents");
    // A second name of the old file keeps what it held.
    std::filesystem::create_hard_link(folderPath + "/index.html", folderPath + "/kept.html");
    FileFolder folder(folderPath, FileFolder::Names::Own, background);
    writeTwo(folder);
    folder.finish();
    EXPECT_EQ(contents(folderPath + "/index.html"), "<h1></h1>");
    // Both names lead to one file at first, so writing into it in place would show the new text
    // here too.
    EXPECT_EQ(contents(folderPath + "/kept.html"), "old contents");
  }
}

TEST_F(FileFolderTest, TheFirstFailureIsKeptAndWhatFollowsIsDropped) {
  for (const bool background : {false, true}) {
    const std::string folderPath = path(background ? "b" : "s");
    // Not a file, and not removed: a folder that holds something.
    std::filesystem::create_directories(folderPath + "/unit-0001.html/held");
    FileFolder folder(folderPath, FileFolder::Names::Own, background);
    writeTwo(folder);
    // Created after the page was closed on a name it cannot take, so nothing of it may reach the
    // folder.
    auto later = folder.create("later.html");
    later->write("dropped");
    later->close();
    folder.finish();
    EXPECT_EQ(folder.problem(), "cannot write " + folderPath + "/unit-0001.html: Is a directory")
        << background;
    // The index was created before the failing page and is closed after it, and still has to come
    // out whole.
    EXPECT_EQ(contents(folderPath + "/index.html"), "<h1></h1>");
    EXPECT_FALSE(std::filesystem::exists(folderPath + "/later.html"));
    // The page that could not take its name is not left under another.
    EXPECT_EQ(names(folderPath), (std::set<std::string>{"index.html", "unit-0001.html"}));
  }
}

TEST_F(FileFolderTest, AFileBearsItsNameOnlyOnceItIsWhole) {
  for (const FileFolder::Names kind : {FileFolder::Names::Own, FileFolder::Names::Given}) {
    const std::string folderPath = path(kind == FileFolder::Names::Own ? "own" : "given");
    std::filesystem::create_directories(folderPath);
    write(folderPath.substr(path("").size()) + "/a.json", "an earlier run's");
    FileFolder folder(folderPath, kind);
    auto document = folder.create("a.json");
    document->write(std::string(100000, 'x'));
    // Written under another name beside its own (or, for a name of the views' own where
    // the file system allows, under none); the earlier file is never the one written
    // into.
    const std::set<std::string> during = names(folderPath);
    std::size_t temporaries = 0;
    for (const std::string& name : during) {
      // rfind with position 0 matches at the start of the name alone: for process 1234 the name
      // must begin with .a.json.fxref-1234-.
      if (name.rfind(".a.json.fxref-" + std::to_string(::getpid()) + "-", 0) == 0) ++temporaries;
    }
    if (kind == FileFolder::Names::Given) {
      EXPECT_EQ(temporaries, 1u);
      EXPECT_EQ(during.size(), 2u);
      EXPECT_EQ(contents(folderPath + "/a.json"), "an earlier run's");
    } else {
      // With Own the earlier file is already gone while the new one is being written; with Given
      // it stays readable until close.
      EXPECT_EQ(during.count("a.json"), 0u);
      EXPECT_EQ(during.size(), temporaries);
      EXPECT_LE(temporaries, 1u);
    }
    document->close();
    // There is no finish here: close alone must have put the file under its name and left no
    // temporary.
    EXPECT_EQ(names(folderPath), std::set<std::string>{"a.json"});
    EXPECT_EQ(contents(folderPath + "/a.json"), std::string(100000, 'x'));
    EXPECT_EQ(folder.problem(), "");
  }
}

TEST_F(FileFolderTest, AFolderIsMadeWithItsFirstFileAndNotBefore) {
  FileFolder folder(path("new/sub"), FileFolder::Names::Own, true);
  EXPECT_EQ(folder.problem(), "");
  folder.remove("index.html");
  EXPECT_FALSE(std::filesystem::exists(path("new")));
  // A document closed without any text still becomes a file, and both levels of the path are made
  // for it.
  folder.create("index.html")->close();
  folder.finish();
  EXPECT_TRUE(std::filesystem::is_regular_file(path("new/sub/index.html")));
}

TEST_F(FileFolderTest, WhatAProcessKilledOutrightLeftIsRemovedByTheNextThatWritesThere) {
  const std::string gone = std::to_string(goneProcess());
  const std::string alive = std::to_string(::getpid());
  std::filesystem::create_directories(path("h"));
  // Pages of a killed run, a page being written by a live one, a file of the user's.
  for (const std::string& name : std::vector<std::string>{
           ".unit-0001.html.fxref-" + gone + "-0", ".index.html.fxref-" + gone + "-7",
           ".index.html.fxref-" + alive + "-900", ".notes.fxref-x", "mine.html",
           ".j.json.fxref-" + gone + "-3", ".k.json.fxref-" + gone + "-3"}) {
    write("h/" + name, "left");
  }
  // Creating one page also clears the ended process's leftovers of other names: the one for
  // index.html goes, and so does the one for k.json, which neither folder writes.
  FileFolder pages(path("h"), FileFolder::Names::Own);
  pages.create("unit-0001.html")->close();
  // A name given by the user: only what was left of that name goes.
  FileFolder given("", FileFolder::Names::Given);
  given.create(path("h/j.json"))->close();
  // What stays is the temporary with a live process's number, .notes.fxref-x, whose ending is no
  // process number, and the user's file.
  EXPECT_EQ(names(path("h")),
            (std::set<std::string>{".index.html.fxref-" + alive + "-900", ".notes.fxref-x",
                                   "j.json", "mine.html", "unit-0001.html"}));
}

TEST_F(FileFolderTest, ASymbolicLinkGivenAsTheNameStaysAndItsFileIsReplaced) {
  write("target.json", "old");
  std::filesystem::create_symlink(path("target.json"), path("link.json"));
  FileFolder folder("", FileFolder::Names::Given);
  auto document = folder.create(path("link.json"));
  document->write("new");
  document->close();
  // Renaming a finished file onto link.json would replace the link itself, so the file it leads to
  // has to be found first.
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.json")));
  EXPECT_EQ(contents(path("target.json")), "new");
}

TEST_F(FileFolderTest, AFolderThatCannotBeMadeIsTheFirstFailureAtOnce) {
  write("file", "");
  for (const bool background : {false, true}) {
    FileFolder folder(path("file/sub"), FileFolder::Names::Given, background);
    // With Given the failure is known straight after construction, before a document is asked for.
    // The system's reason after the colon is not compared.
    EXPECT_EQ(folder.problem().rfind("cannot make the folder " + path("file/sub") + ": ", 0), 0u)
        << folder.problem();
    folder.create("index.html")->write("dropped");
    folder.finish();
    EXPECT_FALSE(std::filesystem::exists(path("file/sub")));
  }
}

// Text from write and from take has to join in the order of the calls.
TEST(MemoryFolderTest, KeepsWhatADocumentIsGivenAndTakes) {
  MemoryFolder folder;
  auto document = folder.create("a");
  document->write("one ");
  TextBuffer text;
  text.append("two");
  document->take(text);
  EXPECT_EQ(text.size(), 0u);
  document->close();
  EXPECT_EQ(folder["a"], "one two");
}

}  // namespace
}  // namespace fxref
