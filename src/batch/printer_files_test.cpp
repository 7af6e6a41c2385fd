/*
 * Checks against tables of names that programs get the expected printer files and places, and that
 * the first pair sharing a file is reported by position.
 */
#include "batch/printer_files.h"

#include <gtest/gtest.h>

namespace fxref {
namespace {

// The name is rewritten as text, not resolved: a/../../b.f keeps its a and becomes a/__/__/b.f.
// Only a whole part of two dots is replaced, so ...f stays. An empty directory gives the same path
// as ".".
TEST(PrinterFilesTest, EachProgramHasItsFileBelowTheDirectory) {
  const struct {
    const char* directory;
    const char* program;
    const char* file;
    const char* place;
  } rows[] = {
      {"out", "DGESVD.f", "out/DGESVD.f.PRN", "DGESVD.f"},
      {"out/", "SRC/DGESVD.f", "out/SRC/DGESVD.f.PRN", "SRC/DGESVD.f"},
      {"out", "PROG.FOR", "out/PROG.FOR.PRN", "PROG.FOR"},
      {"/tmp/out", "/usr/src/a.f", "/tmp/out/usr/src/a.f.PRN", "usr/src/a.f"},
      {"out", "./a.f", "out/a.f.PRN", "a.f"},
      {"out", "src//./a.f", "out/src/a.f.PRN", "src/a.f"},
      {"out", "../lib/b.f", "out/__/lib/b.f.PRN", "__/lib/b.f"},
      {"out", "a/../../b.f", "out/a/__/__/b.f.PRN", "a/__/__/b.f"},
      {"out", "...f", "out/...f.PRN", "...f"},
      {".", "a.f", "./a.f.PRN", "a.f"},
      {"", "a.f", "./a.f.PRN", "a.f"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(printerFileFor(row.directory, row.program), row.file) << row.program;
    // The views' folder of the program is the same place without the suffix.
    EXPECT_EQ(placeBelow(row.program), row.place) << row.program;
  }
}

// a.f.PRN beside a.f is no clash, since its own printer file is a.f.PRN.PRN; A.f differs by case.
TEST(PrinterFilesTest, ProgramsThatWouldShareAFileAreFound) {
  using Names = std::vector<std::string>;
  const struct {
    Names programs;
    std::optional<std::pair<std::size_t, std::size_t>> clash;
  } rows[] = {
      {{"a.f", "b.f", "src/a.f", "a.f.PRN", "A.f"}, std::nullopt},
      {{"a.f", "b.f", "./a.f"}, std::pair<std::size_t, std::size_t>{0, 2}},
      {{"x.f", "/a.f", "a.f"}, std::pair<std::size_t, std::size_t>{1, 2}},
      {{"b.f", "b.f"}, std::pair<std::size_t, std::size_t>{0, 1}},
      {{}, std::nullopt},
  };
  for (const auto& row : rows) {
    const std::optional<PrinterFileClash> clash = printerFileClash("out", row.programs);
    // Ends the test when only one side has a clash, so row.clash holds a value where it is read
    // below.
    ASSERT_EQ(clash.has_value(), row.clash.has_value()) << testing::PrintToString(row.programs);
    if (clash) {
      EXPECT_EQ(clash->first, row.clash->first);
      EXPECT_EQ(clash->second, row.clash->second);
    }
  }
}

}  // namespace
}  // namespace fxref
