// The views of one file's run in a run over many files, as the run over many files
// sees them: a listener of that file's run, told when the run has ended. What they are
// (pages, a JSON document) and where they go is the views' own affair; the run over
// many files only makes them, in the process that lists the file, and ends them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/run_listener.h"

namespace fxref {

// A file of a run over many files.
struct FileOfMany {
  std::size_t position = 0;         // among the programs, from 0, in the order given
  std::string program;              // as named on the command line
  std::optional<std::string> name;  // the file it names; none when the reply rule refuses it
  // The folder of its views below the views' directory, named as its printer file is
  // without ".PRN" (SRC/DGESVD.f, __/lib/b.f); empty without views' directory or name.
  std::string folder;

  // The name as listed, or as given when it names no file.
  const std::string& shownName() const { return name ? *name : program; }
};

class FileRunViews {
 public:
  virtual ~FileRunViews() = default;
  virtual RunListener& listener() = 0;
  // The file's run has ended, however it ended; problem is the sentence that says why
  // it did not list the file to its end, empty when it did. Completes every document.
  virtual void finish(std::string_view problem) = 0;
  // After finish: what could not be written, empty when everything was.
  virtual std::string problem() const = 0;
};

// Makes the views of a file's run; never null.
using MakeFileViews = std::function<std::unique_ptr<FileRunViews>(const FileOfMany& file)>;

// How a file's run ended: its status (as file_run.h counts them) and the sentences
// said about it, without "fxref: ", one a line (empty when nothing was said).
struct FileEnd {
  FileOfMany file;
  int status = 0;
  std::string problem;
};

}  // namespace fxref
