// Bytes that are no program and limits that the machine sets: the source file on disk,
// the transcript and the printer file meet them without a crash and by their rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/failure_codes.h"
#include "platform/interrupt.h"
#include "platform/posix_source_file.h"
#include "platform/printer_ports.h"
#include "platform/transcript_console.h"
#include "testing/scratch_directory.h"
#include "testing/source_lines.h"

namespace fxref {
namespace {

using namespace std::chrono_literals;

class HostileInputTest : public test_support::ScratchDirectoryTest {};

// Every line of the file, read in blocks of the given size.
std::vector<std::string> readAll(const std::string& name, std::size_t blockSize) {
  PosixSourceFile file(blockSize);
  file.open(name);
  return test_support::readAllLines(file);
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);  // the same bytes on every machine
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

TEST_F(HostileInputTest, ANameHoldingANulByteIsRefusedEvenWhereItsFirstPartIsAFile) {
  write("PROG", "      X = 1\r\n");
  write("PROG.FOR", "      X = 1\r\n");
  PosixSourceFile file;
  for (const std::string& name :
       {path("PROG") + std::string(1, '\0') + ".FOR", path("PROG.FOR") + std::string(1, '\0')}) {
    int code = 0;
    try {
      file.open(name);
    } catch (const PlatformFailure& failure) {
      code = failure.code;
    }
    EXPECT_EQ(code, BAD_FILE_NUMBER) << "the name cut at its NUL byte was opened";
    EXPECT_FALSE(file.isOpen());
  }
}

// Random bytes: whatever the block size, the same lines, none longer than 255 bytes or
// holding a line end, NUL or Ctrl-Z, and together every other byte before the first
// Ctrl-Z, in order.
TEST_F(HostileInputTest, RandomBytesAreReadByTheRulesAtEveryBlockSize) {
  std::string bytes = randomBytes(1 << 20, 20240314);
  for (char& byte : bytes) {
    if (byte == '\x1a') byte = '\x1b';  // so that the whole megabyte is read...
  }
  bytes[3 * bytes.size() / 4] = '\x1a';  // ...up to one Ctrl-Z near its end
  write("RANDOM.FOR", bytes);

  std::string kept;
  for (const char byte : bytes.substr(0, bytes.find('\x1a'))) {
    if (byte != '\0' && byte != '\r' && byte != '\n') kept += byte;
  }
  const std::vector<std::string> lines = readAll(path("RANDOM.FOR"), 256 * 1024);
  std::string joined;
  for (const std::string& line : lines) {
    ASSERT_LE(line.size(), 255u);
    ASSERT_EQ(line.find_first_of(std::string("\r\n\x1a\0", 4)), std::string::npos);
    joined += line;
  }
  EXPECT_EQ(joined, kept);
  for (const std::size_t blockSize : {7u, 255u, 4096u}) {
    EXPECT_EQ(readAll(path("RANDOM.FOR"), blockSize), lines) << "blocks of " << blockSize;
  }
}

TEST_F(HostileInputTest, ATenMegabyteLineComesIn255BytePiecesAcrossBlocks) {
  std::string line(10 << 20, ' ');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('A' + i % 26);
  write("LINE.FOR", line + "\r\n");
  const std::vector<std::string> pieces = readAll(path("LINE.FOR"), 256 * 1024);
  ASSERT_EQ(pieces.size(), line.size() / 255 + 1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_EQ(pieces[i], line.substr(i * 255, 255)) << "piece " << i;
  }
  EXPECT_EQ(pieces.back().size(), line.size() % 255);  // no empty piece after the last
}

// ---- The transcript ------------------------------------------------------------------

// The code points of UTF-8 text; empty when the text is not well-formed UTF-8.
std::optional<std::vector<char32_t>> decodeUtf8(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + extra >= text.size()) return std::nullopt;
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3F);
    }
    points.push_back(point);
    i += extra + 1;
  }
  return points;
}

// Every byte, written as an item and typed in a reply, becomes one visible glyph of the
// transcript: no control code of either kind reaches the output, and no two bytes look
// alike but the blank and NUL.
TEST_F(HostileInputTest, TheTranscriptShowsEveryByteAsOneGlyph) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string reply;
  for (const char byte : all) {
    if (byte != '\n' && reply.size() < 255) reply += byte;
  }
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::write(input[1], (reply + "\n").data(), reply.size() + 1),
            static_cast<ssize_t>(reply.size() + 1));
  ::close(input[1]);
  const std::string out = path("transcript");
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(outFd, 0);
  {
    TranscriptConsole console(outFd, input[0]);
    console.writeLine(all);
    EXPECT_EQ(console.readLine(), reply);
  }
  ::close(outFd);
  ::close(input[0]);

  const std::optional<std::vector<char32_t>> points = decodeUtf8(contents(out));
  ASSERT_TRUE(points.has_value()) << "the transcript is not UTF-8";
  ASSERT_EQ(points->size(), all.size() + 1 + reply.size() + 1);
  ASSERT_EQ((*points)[256], U'\n');
  ASSERT_EQ(points->back(), U'\n');
  std::set<char32_t> glyphs;
  for (std::size_t i = 0; i < points->size(); ++i) {
    if (i == 256 || i + 1 == points->size()) continue;
    const char32_t point = (*points)[i];
    EXPECT_TRUE(point >= 0x20 && !(point >= 0x7F && point <= 0x9F))
        << "a control code for byte " << i;
    if (i < 256) glyphs.insert(point);
  }
  EXPECT_EQ(glyphs.size(), 255u);  // NUL shows as the blank
  for (int byte = 33; byte < 127; ++byte) EXPECT_EQ((*points)[byte], char32_t(byte));
}

// A name on standard error is shown as the transcript shows it: every byte that is not
// printable ASCII as its glyph, so that no name can retitle or clear the terminal.
TEST(VisibleName, EveryByteButPrintableAsciiIsAGlyph) {
  EXPECT_EQ(visibleName("prog.f"), "prog.f");
  EXPECT_EQ(visibleName("\x1b]0;owned\x07x.f"), "\u2190]0;owned\u2022x.f");
  EXPECT_EQ(visibleName("a\nb\rc\x9b" "2J"), "a\u25d9b\u266ac\u00a22J");
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string shown = visibleName(all);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto code = static_cast<unsigned char>(shown[i]);
    EXPECT_TRUE(code >= 0x20 && code != 0x7f) << "a control byte at " << i;
    if (code == 0xc2 && i + 1 < shown.size()) {
      EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xa0) << "a C1 control at " << i;
    }
  }
}

// For a terminal, only the bytes that would control it change: ESC, the C1 controls,
// and the C0 controls but tab, line feed, form feed and carriage return. A terminal
// that reads UTF-8 gets well-formed text whole, but no C1 control in its UTF-8 form.
TEST(TerminalSafe, OnlyTheBytesThatWouldControlTheTerminalChange) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string forUtf8;
    std::string forOthers;
  };
  const Row rows[] = {
      {"text", "A B\t\f\r\n~\x7f", "A B\t\f\r\n~\x7f", "A B\t\f\r\n~\x7f"},
      {"ESC and BEL", "\x1b[2J\x07", "\u2190[2J\u2022", "\u2190[2J\u2022"},
      {"an 8-bit CSI", "\x9b" "2J", "\u00a2" "2J", "\u00a2" "2J"},
      {"a C1 control in UTF-8", "\xc2\x9b" "2J", "\xc2\u00a2" "2J", "\xc2\u00a2" "2J"},
      {"UTF-8 text with continuation bytes from 128 to 159", "\xe2\x82\xac \xc3\xa9",
       "\xe2\x82\xac \xc3\xa9", "\xe2\u00e9\xac \xc3\xa9"},
      {"a cut sequence", "\xe2\x82", "\xe2\u00e9", "\xe2\u00e9"},
      {"bytes from 160 up stay", "\xa0\xff", "\xa0\xff", "\xa0\xff"},
  };
  for (const Row& row : rows) {
    std::string utf8, others;
    appendTerminalSafe(utf8, row.bytes, true);
    appendTerminalSafe(others, row.bytes, false);
    EXPECT_EQ(utf8, row.forUtf8) << row.name;
    EXPECT_EQ(others, row.forOthers) << row.name;
  }
}

// ---- The file-size limit -------------------------------------------------------------

// A printer file that reaches the limit is out of paper, not the end of the program by
// SIGXFSZ; what it took stays in it, what earlier operations handed over stays queued,
// and the unsent rest of the failing operation is dropped (its step is printed again).
TEST_F(HostileInputTest, APrinterFileAtTheSizeLimitIsOutOfPaper) {
  // Forked where it stands, so that the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string file = path("out.prn");
  const std::string earlier(60 * 1024, 'E');  // queued: less than a block
  const std::string failing(8 * 1024, 'F');   // fills the block, so it is written
  auto printAtTheLimit = [&] {
    installInterruptHandlers();
    const rlimit limit{4096, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    auto port = makePrinterPort(file, 1min);
    try {
      port->connect();
      port->send(earlier);
      port->send(failing);
    } catch (const PlatformFailure& failure) {
      std::_Exit(failure.code == OUT_OF_PAPER && port->release() == earlier.size() - 4096 ? 0 : 1);
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(printAtTheLimit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(contents(file), earlier.substr(0, 4096));
}

// The command of a printer pipe starts with SIGXFSZ at its default, as any command does.
TEST_F(HostileInputTest, APrinterCommandDoesNotInheritTheIgnoredSizeLimitSignal) {
  installInterruptHandlers();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  auto port = makePrinterPort("|ulimit -f 1 && exec cat >" + path("out.prn"), 1min);
  port->connect();
  try {
    port->send(std::string(8192, 'P'));
  } catch (const PlatformFailure&) {
    // The command may be gone before it has taken everything.
  }
  port->release();
  EXPECT_EQ(port->releaseProblem(),
            "the printer command was ended by signal " + std::to_string(SIGXFSZ));
}

}  // namespace
}  // namespace fxref
