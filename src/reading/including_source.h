// The program and the files its INCLUDE lines name, read as one source: after an
// INCLUDE line come the named file's lines, then the including file's again. A file
// that cannot be found or read is left out, in whole or from the failing read on, and
// a notice says so; failures of the program itself are the program's, as in every
// reading.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/source_file.h"
#include "reading/include_files.h"

namespace fxref {

// Read by the line reader as it reads a source file (atEnd, readLine), but a type of
// its own: the default reading's source file keeps the only implementations of
// SourceFile that its reading calls. What the line reader asks is kept out of line, as
// Fortran77Rules's operations are.
class IncludingSource {
 public:
  // programPath: the name the program was opened by (its directory is searched first);
  // it is read when an INCLUDE line of the program is met.
  IncludingSource(SourceFile& program, const std::string& programPath,
                  IncludeFiles::MakeSource makeSource, std::vector<std::string> directories)
      : program_(program),
        programPath_(programPath),
        files_(std::move(makeSource), std::move(directories)) {}

  // The line just read is an INCLUDE line naming this file: its lines come next.
  void include(std::string_view name) {
    pending_ = name;
    hasPending_ = true;
  }
  // How deep the file of the last line read is included: 0 for the program itself.
  int depth() const { return depth_; }
  // The oldest notice of a file left out that has not been taken, or an empty text.
  // Valid until the next call of any operation.
  [[gnu::noinline]] std::string_view takeNotice();
  // Files left out so far, in whole or in part.
  int leftOut() const { return leftOut_; }
  // The names, as written, of the files left out because the run writes them.
  const std::vector<std::string>& outputsIncluded() const { return outputsIncluded_; }

  // First opens the file of an INCLUDE line read, and closes each included file that
  // has ended: true only when the program has ended.
  [[gnu::noinline]] bool atEnd();
  // A line is read whole up to this length; a longer one goes on as the next line.
  static constexpr std::size_t LONGEST_LINE = 1024 * 1024;
  // The next line of the innermost file open, read whole however long, up to
  // LONGEST_LINE. When an included file fails here, the line is empty and the rest of
  // that file is left out.
  [[gnu::noinline]] void readLine(std::string& line);
  // The line last read was cut at LONGEST_LINE: the next line read is the rest of it.
  bool lineCut() const { return lineCut_; }
  // Closes every included file (not the program, which its owner closes); a close that
  // fails loses nothing of a file read for its lines, and is not reported.
  void closeIncluded();

 private:
  void leaveOut(std::string_view name, IncludeFiles::Outcome outcome);
  void readWhole(SourceFile& file, std::string& line);

  SourceFile& program_;
  const std::string& programPath_;
  IncludeFiles files_;
  std::string pending_;
  bool hasPending_ = false;
  int depth_ = 0;
  std::string piece_;
  bool lineCut_ = false;
  // The names the open included files were included by, innermost last.
  std::vector<std::string> names_;
  std::deque<std::string> notices_;
  std::string taken_;
  int leftOut_ = 0;
  std::vector<std::string> outputsIncluded_;
};

}  // namespace fxref
