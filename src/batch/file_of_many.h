// A file of a run over many files, the listener that follows its run (the file's
// views, made by whoever wants them, in the process that lists the file), and how its
// run ended.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/run_listener.h"

namespace fxref {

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

// Makes the listener of a file's run, given the file's position, name and folder of
// views; never null. Its runEnds completes what it writes, and its problem is the
// file's failure.
using MakeFileListener = std::function<std::unique_ptr<RunListener>(
    std::size_t position, const std::string& name, const std::string& folder)>;

// How a file's run ended: its status (as exit_status.h counts them) and the sentences
// said about it, without "fxref: ", one a line (empty when nothing was said).
struct FileEnd {
  FileOfMany file;
  int status = 0;
  std::string problem;
};

}  // namespace fxref
