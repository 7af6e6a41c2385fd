#include "platform/posix_source_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/before_waiting.h"
#include "platform/failure_codes.h"
#include "testing/scratch_directory.h"
#include "testing/source_lines.h"

namespace fxref {
namespace {

class PosixSourceFileTest : public test_support::ScratchDirectoryTest {
 protected:
  // The failure code of opening the name, or 0 when it opens.
  static int openFailure(PosixSourceFile& file, const std::string& name) {
    try {
      file.open(name);
    } catch (const PlatformFailure& failure) {
      return failure.code;
    }
    return 0;
  }

  static std::vector<std::string> lines(PosixSourceFile& file) {
    return test_support::readAllLines(file);
  }
};

TEST_F(PosixSourceFileTest, NamesThatCannotBeOpenedGiveTheirCodes) {
  write(".FOR", "an empty base name is refused even when such a file exists");
  write("FILE.FOR", "");
  write("Two.for", "");
  write("TWO.for", "");
  std::filesystem::create_directory(path("DIR.FOR"));
  struct Row {
    std::string name;
    int code;
  };
  const Row rows[] = {
      {path("MISSING.FOR"), FILE_NOT_FOUND},
      {path("NO/SUCH.FOR"), FILE_NOT_FOUND},
      {path("FILE.FOR/X.FOR"), FILE_NOT_FOUND},  // a file where a directory should be
      {path("TWO.FOR"), FILE_NOT_FOUND},         // two names match ignoring case
      {path("DIR.FOR"), BAD_FILE_NUMBER},
      {path(".FOR"), BAD_FILE_NUMBER},
      {".FOR", BAD_FILE_NUMBER},
      {path(std::string(300, 'X') + ".FOR"), BAD_FILE_NUMBER},
  };
  for (const Row& row : rows) {
    PosixSourceFile file;
    EXPECT_EQ(openFailure(file, row.name), row.code) << row.name;
    EXPECT_FALSE(file.isOpen()) << row.name;
  }
}

TEST_F(PosixSourceFileTest, ANameOfOtherCaseIsFoundWhenTheExactNameIsMissing) {
  write("prog.for", "      LOWER\r\n");
  write("Both.For", "      MIXED\r\n");
  write("BOTH.FOR", "      EXACT\r\n");
  struct Row {
    std::string name;
    std::string line;
  };
  const Row rows[] = {
      {path("PROG.FOR"), "      LOWER"}, {path("BOTH.FOR"), "      EXACT"},  // the exact name wins
  };
  for (const Row& row : rows) {
    PosixSourceFile file;
    ASSERT_EQ(openFailure(file, row.name), 0) << row.name;
    EXPECT_EQ(lines(file), std::vector<std::string>{row.line}) << row.name;
  }
}

TEST_F(PosixSourceFileTest, AFileInTheCurrentDirectoryIsFoundByItsBareName) {
  write("prog.for", "      X = 1\r\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory_);
  PosixSourceFile file;
  const int code = openFailure(file, "PROG.FOR");
  std::filesystem::current_path(previous);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(lines(file), std::vector<std::string>{"      X = 1"});
}

TEST_F(PosixSourceFileTest, ReadsARealFileByTheRulesAcrossBlocks) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    std::string line = "      X" + std::to_string(i) + std::string(i % 90, '+');
    bytes += line + (i % 3 == 0 ? "\n" : "\r\n");
    expected.push_back(line);
  }
  bytes += "\x1a      NEVER READ\r\n";
  write("BIG.FOR", bytes);
  for (const std::size_t blockSize : {std::size_t{3}, std::size_t{4096}, std::size_t{256 * 1024}}) {
    PosixSourceFile file(blockSize);
    ASSERT_EQ(openFailure(file, path("BIG.FOR")), 0);
    EXPECT_EQ(lines(file), expected) << "blocks of " << blockSize;
    file.close();
    EXPECT_FALSE(file.isOpen());
  }
}

// Files that end short of a block, at its end, or just past it, read one after the
// other through one file object: each is read to its last byte.
TEST_F(PosixSourceFileTest, EachFileIsReadToItsLastByteWhereverItsEndFalls) {
  constexpr std::size_t BLOCK = 8;
  PosixSourceFile file(BLOCK);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, BLOCK - 1, BLOCK, BLOCK + 1,
                                 2 * BLOCK, 3 * BLOCK + 5}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += i % 4 == 3 ? '\n' : static_cast<char>('A' + i % 26);
    const std::string name = "F" + std::to_string(size) + ".FOR";
    write(name, bytes);
    ASSERT_EQ(openFailure(file, path(name)), 0);
    std::string read;
    for (const std::string& line : lines(file)) read += line + '\n';
    std::string expected = bytes;
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    EXPECT_EQ(read, expected) << size << " bytes";
  }
}

TEST_F(PosixSourceFileTest, ACharacterDeviceCanBeRead) {
  PosixSourceFile file;
  ASSERT_EQ(openFailure(file, "/dev/null"), 0);
  EXPECT_TRUE(file.atEnd());
}

// A FIFO is opened at once, with no writer yet, and read as the writer delivers: the
// first line is there before the writer has written the second. It ends when the writer
// closes it.
TEST_F(PosixSourceFileTest, AFifoIsReadAsItsWriterDelivers) {
  ASSERT_EQ(::mkfifo(path("PIPE.FOR").c_str(), 0600), 0);
  PosixSourceFile file;
  ASSERT_EQ(openFailure(file, path("PIPE.FOR")), 0);
  std::promise<void> firstLineRead;
  std::thread writer([&] {
    const int fd = ::open(path("PIPE.FOR").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    auto put = [fd](std::string_view bytes) { return ::write(fd, bytes.data(), bytes.size()); };
    put("      FIRST\r\n");
    firstLineRead.get_future().wait();
    put("      SECOND\r\n");
    ::close(fd);
  });
  std::string line;
  EXPECT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_EQ(line, "      FIRST");
  firstLineRead.set_value();
  EXPECT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_EQ(line, "      SECOND");
  EXPECT_TRUE(file.atEnd());
  writer.join();
}

// Before the FIFO is waited for, what the run holds back is let out (beforeWaiting):
// the console paints the line just read while the next is awaited. Here the hook itself
// is the writer's next step, so the read can only go on once the hook was called.
TEST_F(PosixSourceFileTest, BeforeAFifoIsWaitedForTheHoldersAreTold) {
  ASSERT_EQ(::mkfifo(path("PIPE.FOR").c_str(), 0600), 0);
  PosixSourceFile file;
  ASSERT_EQ(openFailure(file, path("PIPE.FOR")), 0);
  struct Writer {
    int fd;
    int calls = 0;
  } writer{::open(path("PIPE.FOR").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
  ASSERT_GE(writer.fd, 0);
  ASSERT_EQ(::write(writer.fd, "      FIRST\r\n", 13), 13);
  setBeforeWaiting(
      [](void* context) noexcept {
        auto& told = *static_cast<Writer*>(context);
        if (told.calls++ > 0) return;
        (void)!::write(told.fd, "      SECOND\r\n", 14);
        ::close(told.fd);
      },
      &writer);
  std::string line;
  EXPECT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_EQ(line, "      FIRST");
  EXPECT_EQ(writer.calls, 0) << "told while there was something to read";
  EXPECT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_EQ(line, "      SECOND");
  EXPECT_TRUE(file.atEnd());
  setBeforeWaiting(nullptr, nullptr);
  EXPECT_GE(writer.calls, 1);
}

// The end of a FIFO is its writer closing it, also when that writer wrote nothing; a
// FIFO that no writer has opened yet is not at its end.
TEST_F(PosixSourceFileTest, AFifoWhoseWriterWritesNothingIsAnEmptyProgram) {
  ASSERT_EQ(::mkfifo(path("PIPE.FOR").c_str(), 0600), 0);
  PosixSourceFile file;
  ASSERT_EQ(openFailure(file, path("PIPE.FOR")), 0);
  std::thread writer([&] {
    const int fd = ::open(path("PIPE.FOR").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  });
  EXPECT_TRUE(file.atEnd());
  writer.join();
}

// The printer's file is not opened under any name that leads to it; it stays as it was,
// and every other file opens.
TEST_F(PosixSourceFileTest, TheFileThatIsRefusedIsNotOpenedUnderAnyName) {
  write("SELF.FOR", "      X = 1\r\n");
  write("OTHER.FOR", "      Y = 2\r\n");
  ASSERT_EQ(::link(path("SELF.FOR").c_str(), path("HARD.FOR").c_str()), 0);
  ASSERT_EQ(::symlink("SELF.FOR", path("SOFT.FOR").c_str()), 0);
  const std::optional<FileIdentity> self = PosixSourceFile::identify(path("Self.For"));
  ASSERT_TRUE(self.has_value());
  PosixSourceFile file;
  file.refuse([&](const FileIdentity& candidate) { return candidate == *self; });
  for (const char* name : {"SELF.FOR", "HARD.FOR", "SOFT.FOR", "self.for"}) {
    EXPECT_EQ(openFailure(file, path(name)), SOURCE_IS_PRINTER_FILE) << name;
    EXPECT_FALSE(file.isOpen()) << name;
  }
  EXPECT_EQ(contents(path("SELF.FOR")), "      X = 1\r\n");
  ASSERT_EQ(openFailure(file, path("OTHER.FOR")), 0);
  EXPECT_EQ(lines(file), std::vector<std::string>{"      Y = 2"});
  // No identity where no file would be read, or where printing changes nothing.
  EXPECT_FALSE(PosixSourceFile::identify(path("MISSING.FOR")).has_value());
  EXPECT_FALSE(PosixSourceFile::identify("/dev/null").has_value());
}

// The identity of the open file is the same under every name that leads to it, so that
// a file that includes itself can be told whatever name it is included by.
TEST_F(PosixSourceFileTest, TheOpenFileIsToldByItsIdentityUnderEveryName) {
  write("ONE.FOR", "      X = 1\r\n");
  write("TWO.FOR", "      X = 1\r\n");
  ASSERT_EQ(::link(path("ONE.FOR").c_str(), path("HARD.FOR").c_str()), 0);
  ASSERT_EQ(::symlink("ONE.FOR", path("SOFT.FOR").c_str()), 0);
  PosixSourceFile file;
  EXPECT_FALSE(file.identity().has_value()) << "nothing open";
  file.open(path("ONE.FOR"));
  const std::optional<SourceIdentity> one = file.identity();
  ASSERT_TRUE(one.has_value());
  for (const char* name : {"HARD.FOR", "SOFT.FOR", "one.for"}) {
    PosixSourceFile other;
    other.open(path(name));
    EXPECT_EQ(other.identity(), one) << name;
  }
  PosixSourceFile two;
  two.open(path("TWO.FOR"));
  EXPECT_NE(two.identity(), one);
  file.close();
  EXPECT_FALSE(file.identity().has_value()) << "closed";
}

// findable says whether open would find something to open, by the same two ways.
TEST_F(PosixSourceFileTest, FindableIsWhatOpenWouldFind) {
  write("covar.f", "");
  write("Two.for", "");
  write("TWO.for", "");
  std::filesystem::create_directory(path("DIR.FOR"));
  ASSERT_EQ(::mkfifo(path("PIPE.FOR").c_str(), 0600), 0);
  const struct {
    std::string name;
    bool findable;
  } rows[] = {
      {path("covar.f"), true},  {path("COVAR.F"), true},  // the one match ignoring case
      {path("TWO.FOR"), false},                           // two matches
      {path("Two.for"), true},  {path("DIR.FOR"), false},     {path("PIPE.FOR"), true},
      {"/dev/null", true},      {path("MISSING.FOR"), false}, {path("covar.f/X"), false},
      {path(".FOR"), false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(PosixSourceFile::findable(row.name), row.findable) << row.name;
}

TEST_F(PosixSourceFileTest, OpeningAgainReplacesTheOpenFile) {
  write("A.FOR", "A\r\n");
  write("B.FOR", "B\r\n");
  PosixSourceFile file;
  file.open(path("A.FOR"));
  file.open(path("B.FOR"));
  EXPECT_EQ(lines(file), std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace fxref
