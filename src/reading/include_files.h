// The files that INCLUDE lines bring into the program: looked for beside the file
// that includes them, then in each directory given (-I), in order; open inside each
// other to a fixed depth; a file that would include itself, directly or through
// others, is refused.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/source_file.h"

namespace fxref {

class IncludeFiles {
 public:
  // Included files open inside each other, below the program.
  static constexpr int MAX_DEPTH = 16;

  // A new source file, not open; one is made for each depth when it is first reached
  // and kept for every later file at that depth.
  using MakeSource = std::function<std::unique_ptr<SourceFile>()>;

  // Why the file that an INCLUDE line names is not read.
  enum class Refusal {
    None,            // it is open, and its lines come next
    NotFound,        // in none of the places where it is looked for
    CannotBeOpened,  // found, but the open failed (code)
    IncludesItself,  // it is the program or one of the files that include it
    TooDeep,         // MAX_DEPTH files are open inside each other already
    CannotBeRead,    // it was open, and a read failed (code): the rest of it is left out
    HoldsNoText,     // it was open, and gave nothing but NULs for as long as a source may
                     // (code 52): the rest of it is left out
    IsAnOutput,      // it is a file that the run writes (the printer's file, a printer
                     // file, the JSON file, or one in the folder of the pages): not read
  };
  struct Outcome {
    Refusal refusal = Refusal::None;
    int code = 0;  // the failure code of CannotBeOpened and CannotBeRead
  };

  IncludeFiles(MakeSource makeSource, std::vector<std::string> directories)
      : makeSource_(std::move(makeSource)), directories_(std::move(directories)) {}

  // Opens the file named by an INCLUDE line of the innermost file being read: the
  // innermost included file, or the program (programPath the name it was opened by,
  // program its file) when none is open. The name is tried as it stands when it begins
  // with "/"; otherwise in the directory of the including file, then in each directory
  // given. Every try has the source file's own fallback: the one file whose name
  // matches ignoring case. A name that is not found, or not usable as a name, sends
  // the search on; any other failure of an open ends it.
  Outcome open(std::string_view name, const SourceFile& program, std::string_view programPath);

  // The innermost included file open, or null when the program itself is read.
  SourceFile* current() { return depth_ == 0 ? nullptr : levels_[depth_ - 1].file.get(); }
  int depth() const { return depth_; }
  // Closes the innermost included file: reading goes on in the file that included it.
  void closeCurrent();
  // Closes every included file.
  void closeAll();

  // The line that tells the operator, and the listing, that the file that an INCLUDE
  // line names was left out, in whole or in part.
  static std::string notice(std::string_view name, Outcome outcome);

 private:
  struct Level {
    std::unique_ptr<SourceFile> file;
    std::string path;  // the name it was opened by: its directory is searched first
  };
  bool isOpenAlready(const SourceFile& file, const SourceFile& program) const;

  MakeSource makeSource_;
  std::vector<std::string> directories_;
  std::vector<Level> levels_;
  int depth_ = 0;
  std::string candidate_;
};

}  // namespace fxref
