#include "platform/status_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace fxref {
namespace {

// What the status line wrote into a file (not a terminal: no width to cut to).
std::string written(bool paint, void (*use)(StatusLine&)) {
  std::FILE* file = std::tmpfile();
  {
    StatusLine line(::fileno(file), paint);
    use(line);
  }
  std::string bytes;
  char block[4096];
  ssize_t got;
  for (off_t at = 0; (got = ::pread(::fileno(file), block, sizeof block, at)) > 0; at += got) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  std::fclose(file);
  return bytes;
}

TEST(StatusLineTest, PaintsOverItselfAndSaysLinesAboveIt) {
  const auto use = [](StatusLine& line) {
    line.paint("1 of 3 files");
    line.say("a.f: File not found");
    line.paint("2 of 3");
    line.paint("3 of 3 files");
  };
  EXPECT_EQ(written(true, use),
            "\r1 of 3 files"
            "\r            \r"       // taken away
            "a.f: File not found\n"  // said
            "\r1 of 3 files"         // and painted again
            "\r2 of 3      "         // the rest of the longer line blanked
            "\r3 of 3 files"
            "\r            \r");  // taken away at the end
  EXPECT_EQ(written(false, use), "a.f: File not found\n");
}

}  // namespace
}  // namespace fxref
