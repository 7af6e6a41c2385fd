// What a program named on the command line stands for. A name with a directory part or
// an extension (covar.f, src/DGESVD.FOR) is the file's own name, opened as it stands;
// a bare name (PROG) is the first reply to "PROGRAM TO XREF:", to which ".FOR" is
// appended as to every reply.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fxref {

struct ProgramArgument {
  enum class Form {
    Reply,  // the first reply, as if typed: the reply rule, then ".FOR"
    File,   // the file's name as it stands
  };
  Form form;
  std::string text;  // the argument as given
};

// True when opening the name would find a file.
using Findable = std::function<bool(const std::string& name)>;

// A bare name (no "/" and no "." in it) is a reply. Any other name is the file's own
// name when such a file can be found; otherwise it is a reply when the file that the
// reply leads to can be found (PROG.V2 for PROG.V2.FOR), and otherwise, missing both
// ways, the file's own name when its last part has an extension (so that a message
// names covar.f, not covar.f.FOR) and a reply when it has none (examples/SAMPLE).
ProgramArgument resolveProgramArgument(std::string_view argument, const Findable& findable);

// The name of the file that the argument leads to: the file's own name, or the reply
// that the reply rule takes from it followed by ".FOR"; empty when the reply rule
// refuses the argument (a comma in it, say).
std::optional<std::string> fileNameOf(const ProgramArgument& argument);

}  // namespace fxref
