#include "views/documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    index->write("<h1>");
    TextBuffer text;
    for (int i = 0; i < 3000; ++i) {
      text.append("line " + std::to_string(i) + "\n");
      if (text.size() > 5000) page->take(text);
    }
    page->take(text);
    EXPECT_EQ(text.size(), 0u);
    page->write(std::string(300000, 'x'));
    page->close();
    index->write("</h1>");
    index->close();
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
    auto later = folder.create("later.html");
    later->write("dropped");
    later->close();
    folder.finish();
    EXPECT_EQ(folder.problem(), "cannot write " + folderPath + "/unit-0001.html: Is a directory")
        << background;
    EXPECT_EQ(contents(folderPath + "/index.html"), "<h1></h1>");
    EXPECT_FALSE(std::filesystem::exists(folderPath + "/later.html"));
  }
}

TEST_F(FileFolderTest, AFolderThatCannotBeMadeIsTheFirstFailureAtOnce) {
  write("file", "");
  for (const bool background : {false, true}) {
    FileFolder folder(path("file/sub"), FileFolder::Names::Given, background);
    EXPECT_EQ(folder.problem().rfind("cannot make the folder " + path("file/sub") + ": ", 0), 0u)
        << folder.problem();
    folder.create("index.html")->write("dropped");
    folder.finish();
    EXPECT_FALSE(std::filesystem::exists(path("file/sub")));
  }
}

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
