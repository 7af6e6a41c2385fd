// The source reader against a plain model of the reading rules: every file, served in
// blocks of every small size, gives exactly the model's lines, and the end-of-file
// test is true exactly when the model has no line left.
//
// Input: byte 0 chooses the block size (its low six bits, plus one, times 16 when bit
// 7 is set) and whether the end-of-file test is asked twice (bit 6); the rest is the
// file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "reading_model.h"
#include "testing/scripted_source_file.h"

namespace {

using fxref::ScriptedSourceFile;

// All lines of the open file, as the line reader takes them: the end-of-file test
// before every read.
std::vector<std::string> readAll(ScriptedSourceFile& file, bool askTwice, std::size_t bound) {
  std::vector<std::string> lines;
  // Storage that holds text already, as the reader's reused line does.
  std::string line = "stale text that every read must replace";
  while (!file.atEnd()) {
    if (askTwice) FUZZ_CHECK(!file.atEnd());
    file.readLine(line);
    FUZZ_CHECK(line.size() <= fxref::SourceFile::MAX_LINE_LENGTH);
    lines.push_back(line);
    // Every line but an empty one takes at least one byte of the file, and an empty
    // one at least its line end: a reader that stops advancing is caught here.
    FUZZ_CHECK(lines.size() <= bound);
  }
  FUZZ_CHECK(file.atEnd());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::size_t blockSize = (control & 0x3f) + 1;
  if (control & 0x80) blockSize *= 16;
  const bool askTwice = (control & 0x40) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<std::string> expected = fxref::fuzz::modelLines(bytes);

  ScriptedSourceFile file(blockSize);
  file.addFile("PROG.FOR", bytes);
  file.open("PROG.FOR");
  FUZZ_CHECK(readAll(file, askTwice, bytes.size() + 1) == expected);
  // Opening again starts from the first byte, whatever the last read left behind.
  file.open("PROG.FOR");
  FUZZ_CHECK(readAll(file, !askTwice, bytes.size() + 1) == expected);
  file.close();
  FUZZ_CHECK(!file.isOpen());
  return 0;
}
