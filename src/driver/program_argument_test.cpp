#include "driver/program_argument.h"

#include <gtest/gtest.h>

#include <set>

namespace fxref {
namespace {

// The forms of a program named on the command line, against a file system holding the
// files below, and the file that each one opens.
TEST(ProgramArgumentTest, EachFormOfNameOpensItsFile) {
  const std::set<std::string> files = {"SAMPLE",      "SAMPLE.FOR",     "covar.f",
                                       "LAPACK.FOR",  "src/DGESVD.FOR", "src/README",
                                       "PROG.V2.FOR", "a,b.f",          "examples/SAMPLE.FOR"};
  const Findable findable = [&](const std::string& name) { return files.count(name) > 0; };
  using Form = ProgramArgument::Form;
  const struct {
    const char* argument;
    Form form;
    std::optional<std::string> opens;
  } rows[] = {
      // A bare name is the reply, also where a file of that very name exists.
      {"SAMPLE", Form::Reply, "SAMPLE.FOR"},
      {"NOPE", Form::Reply, "NOPE.FOR"},
      {"  PROG  ", Form::Reply, "PROG.FOR"},
      {"", Form::Reply, ".FOR"},
      // With an extension or a directory part, the file as it stands.
      {"covar.f", Form::File, "covar.f"},
      {"LAPACK.FOR", Form::File, "LAPACK.FOR"},
      {"src/DGESVD.FOR", Form::File, "src/DGESVD.FOR"},
      {"src/README", Form::File, "src/README"},
      {"a,b.f", Form::File, "a,b.f"},  // no reply rule for a file's own name
      // Not found as it stands, but as a reply.
      {"examples/SAMPLE", Form::Reply, "examples/SAMPLE.FOR"},
      {"PROG.V2", Form::Reply, "PROG.V2.FOR"},
      // Missing both ways: named as given when it has an extension.
      {"missing.f", Form::File, "missing.f"},
      {"src/missing.f", Form::File, "src/missing.f"},
      {"src/MISSING", Form::Reply, "src/MISSING.FOR"},
      // A bare reply that the reply rule refuses leads to no file.
      {"A,B", Form::Reply, std::nullopt},
  };
  for (const auto& row : rows) {
    const ProgramArgument argument = resolveProgramArgument(row.argument, findable);
    EXPECT_EQ(argument.form, row.form) << row.argument;
    EXPECT_EQ(argument.text, row.argument);
    EXPECT_EQ(fileNameOf(argument), row.opens) << row.argument;
  }
}

}  // namespace
}  // namespace fxref
