#include "platform/block_source_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure_codes.h"
#include "testing/scripted_source_file.h"

namespace fxref {
namespace {

using namespace std::string_literals;  // "\0" inside a literal needs the s suffix

// The lines of a file, readable in a failure message: control bytes escaped, lines
// separated by " | ", the list closed by "<end>".
std::string shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    for (const char byte : line) {
      // Where char is signed, a byte such as 0xff is negative and could not index HEX; as
      // unsigned, 0x1a gives 1 and 10, written \x1a.
      const auto code = static_cast<unsigned char>(byte);
      if (code >= 32 && code < 127) {
        text += byte;
      } else {
        static const char HEX[] = "0123456789abcdef";
        text += "\\x";
        text += HEX[code >> 4];
        text += HEX[code & 15];
      }
    }
    // Ending every line, even an empty one, with the separator keeps no lines ("<end>") distinct
    // from one empty line (" | <end>").
    text += " | ";
  }
  return text + "<end>";
}

// Every line the file yields, reading while the end-of-file test says there is more.
std::vector<std::string> readAll(const std::string& bytes, std::size_t blockSize) {
  ScriptedSourceFile file(blockSize);
  file.addFile("T.FOR", bytes);
  file.open("T.FOR");
  std::vector<std::string> lines;
  std::string line;
  // The cap ends the loop if the reader stops advancing; no row expects more than three lines.
  while (!file.atEnd() && lines.size() < 100) {
    file.readLine(line);
    lines.push_back(line);
  }
  return lines;
}

TEST(BlockSourceFile, ReadsLinesByTheRulesAtEveryBlockSize) {
  // A line returned at 255 characters leaves its CR LF unread, so the next read yields an empty
  // line.
  const std::string x255(255, 'X');
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"empty file", "", {}},
      {"CR", "A\rB\r", {"A", "B"}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"LF", "A\nB\n", {"A", "B"}},
      {"CR LF LF: a line end and an empty line", "A\r\n\nB", {"A", "", "B"}},
      {"LF CR: the CR ends an empty line", "A\n\rB", {"A", "", "B"}},
      {"CR CR", "A\r\rB", {"A", "", "B"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"NUL inside a line", "A\0B\0\r\n"s, {"AB"}},
      {"NUL between CR and LF", "A\r\0\nB"s, {"A", "B"}},
      {"NUL at the start of a line", "A\r\n\0B"s, {"A", "B"}},
      {"nothing but NULs", "\0\0\0"s, {}},
      {"NULs after the last line end", "A\r\n\0\0"s, {"A"}},
      {"Ctrl-Z in the middle", "A\r\nB\x1a\r\nC\r\n", {"A", "B"}},
      {"Ctrl-Z at the start of a line",
       "A\r\n\x1a"
       "B",
       {"A"}},
      {"Ctrl-Z at the end", "A\r\n\x1a", {"A"}},
      {"Ctrl-Z between CR and LF", "A\r\x1a\nB", {"A"}},
      {"Ctrl-Z first",
       "\x1a"
       "A\r\n",
       {}},
      {"300 characters", std::string(300, 'X') + "\r\n", {x255, std::string(45, 'X')}},
      {"255 characters and CR LF", x255 + "\r\nB\r\n", {x255, "", "B"}},
      {"510 characters", std::string(510, 'X'), {x255, x255}},
      {"NULs do not count to 255",
       std::string(200, 'X') + "\0\0"s + std::string(60, 'X'),
       {x255, "XXXXX"}},
      {"ends between CR and LF", "A\r\nB\r", {"A", "B"}},
      {"last line without a line end", "A\r\nB", {"A", "B"}},
      {"no extra line after a final CR LF", "A\r\n", {"A"}},
      // Specials far from any other, where whole words are scanned at once.
      {"a Ctrl-Z inside a long run",
       "0123456789abcdef\x1a"
       "0123456789abcdef\r\n",
       {"0123456789abcdef"}},
      {"a NUL inside a long run",
       "0123456789abcdef\0"
       "0123456789abcdef"s,
       {"0123456789abcdef0123456789abcdef"}},
      {"CR and LF inside long runs",
       "0123456789abcdef\r0123456789abcdef\n0123456789abcdef",
       {"0123456789abcdef", "0123456789abcdef", "0123456789abcdef"}},
      {"other bytes are kept", "\t\x01\x7f\x80\xff\r\n", {"\t\x01\x7f\x80\xff"}},
  };
  for (const Row& row : rows) {
    // Size 1 puts CR and LF in different blocks; blocks under 8 bytes use only the bytewise scan,
    // while 4096 holds any row whole and lets words be scanned.
    for (const std::size_t blockSize : {1, 2, 3, 7, 4096}) {
      EXPECT_EQ(shown(readAll(row.bytes, blockSize)), shown(row.lines))
          << row.name << ", blocks of " << blockSize;
    }
  }
}

TEST(BlockSourceFile, OpeningAnotherFileStartsItFromTheBeginning) {
  ScriptedSourceFile file(4);
  file.addFile("A.FOR", "A1\r\nA2\r\n\x1a");
  file.addFile("B.FOR", "B1\r\nB2\r\n");
  std::string line;
  file.open("A.FOR");
  file.readLine(line);
  file.readLine(line);
  ASSERT_TRUE(file.atEnd());  // stopped by the Ctrl-Z, which must not carry over

  // A.FOR is still open here, so open() must close it and reset the position, the filled count and
  // the end mark.
  file.open("B.FOR");
  ASSERT_FALSE(file.atEnd());
  file.readLine(line);
  EXPECT_EQ(line, "B1");
}

// A mebibyte of NULs in a row, with no other byte among them, is no text: reading ends
// there with code 52 (a device that delivers nothing else, such as /dev/zero, would be
// read for ever). One byte fewer, or NULs that other bytes break up, are dropped as
// ever.
TEST(BlockSourceFile, AMebibyteOfNothingButNulsHoldsNoText) {
  const std::size_t run = BlockSourceFile::MAX_NUL_RUN;
  const std::string nuls(run, '\0');
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // read before the end, or before the failure
    bool holdsNoText;
  };
  const Row rows[] = {
      {"nothing but NULs", nuls + "A\r\n", {}, true},
      {"a line, then the NULs", "A\r\n" + nuls + "B\r\n", {"A"}, true},
      {"the NULs inside a line", "AB" + nuls + "C\r\n", {}, true},
      {"one NUL fewer", nuls.substr(1) + "A\r\n", {"A"}, false},
      {"broken up by a blank",
       nuls.substr(run / 2) + " " + nuls.substr(run / 2) + "A\r\n",
       {" A"},
       false},
  };
  for (const Row& row : rows) {
    for (const std::size_t blockSize : {4096, 1 << 21}) {
      ScriptedSourceFile file(blockSize);
      file.addFile("T.FOR", row.bytes);
      file.open("T.FOR");
      std::vector<std::string> lines;
      std::string line;
      int code = 0;
      try {
        while (!file.atEnd()) {
          file.readLine(line);
          lines.push_back(line);
        }
      } catch (const PlatformFailure& failure) {
        code = failure.code;
      }
      EXPECT_EQ(shown(lines), shown(row.lines)) << row.name << ", blocks of " << blockSize;
      EXPECT_EQ(code, row.holdsNoText ? BAD_FILE_NUMBER : 0) << row.name;
      EXPECT_EQ(file.holdsNoText(), row.holdsNoText) << row.name;
      if (row.holdsNoText) {
        EXPECT_TRUE(file.atEnd()) << row.name << ": the source has ended";
      }
    }
  }
}

}  // namespace
}  // namespace fxref
