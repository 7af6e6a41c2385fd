/*
 * Checks the tags file from the reader's side as well as by its text. lookUp() imitates an editor,
 * finding a name by binary search and then the line through the pattern or number, and its answers
 * are compared with TAG_CASES. The same cases are then put to Vim itself where it is installed, so
 * both must agree on one table. Other tests fix the whole text for the fixture, the fall-back to
 * line numbers, and the escaping and spelling helpers.
 */
#include "global/tags_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/global_fixture.h"
#include "testing/scratch_directory.h"

namespace fxref::global {
namespace {

using test_support::FortranFile;
using test_support::globalFixture;

// A null result means the fixture has no file of that name, and the callers check for it.
const FortranFile* fileNamed(const std::string& name) {
  for (const FortranFile& file : globalFixture()) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// Serves as the LineText of the tests, so tags take their patterns from the same text that
// lookUp() later searches.
std::optional<std::string> fixtureLine(const std::string& file, int line) {
  const FortranFile* f = fileNamed(file);
  if (f == nullptr) return std::nullopt;
  return test_support::lineOf(*f, line);
}

std::string fixtureTags() {
  return tagsFile(test_support::globalTableOf(globalFixture()), fixtureLine);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A tag as an editor finds it: by binary search over the sorted lines (the header's
// lines begin with "!_TAG_"), then the file and its line found by the search pattern
// (the first line of the file it matches) or by the line number.
struct Found {
  // The file as the tag names it, and the line number counted from 1.
  std::string file;
  int line = 0;
  std::string kind;
  // Lets EXPECT_EQ compare whole results, including an optional that holds none.
  bool operator==(const Found&) const = default;
};

// Gives nothing when the name is absent, the tag is malformed, its file is unknown or no line
// matches the pattern. A wrong sort order shows up as a name not found.
std::optional<Found> lookUp(const std::string& tags, const std::string& name) {
  std::vector<std::string> lines = linesOf(tags);
  // The search runs over the tags alone, after the header's lines.
  const auto body = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("!_TAG_", 0) != 0; });
  // Only the text before the first tab is compared, so FCN does not match FCN2.
  const auto nameOf = [](const std::string& line) { return line.substr(0, line.find('\t')); };
  // The first line whose name is not less than name.
  auto low = body, high = lines.end();
  while (low < high) {
    // An equal name moves high down to mid, so low ends on the first of several tags: FCN gives
    // b.f, not sub/c.f.
    const auto mid = low + (high - low) / 2;
    if (nameOf(*mid) < name)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == lines.end() || nameOf(*low) != name) return std::nullopt;
  const std::string& line = *low;
  const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
  // Searching from npos finds nothing and gives npos again, so a line without enough tabs can be
  // checked after both searches.
  const std::size_t fieldsAt = line.find(";\"\t", t2);
  if (t2 == std::string::npos || fieldsAt == std::string::npos) return std::nullopt;
  // The three characters ;" and tab are skipped, and the kind is the single letter after them.
  Found found{line.substr(t1 + 1, t2 - t1 - 1), 0, line.substr(fieldsAt + 3, 1)};
  const std::string address = line.substr(t2 + 1, fieldsAt - t2 - 1);
  const FortranFile* file = fileNamed(found.file);
  if (file == nullptr) return std::nullopt;
  if (address.front() != '/') {
    found.line = std::stoi(address);
    return found;
  }
  // /^TEXT$/ with \\ \/ and a final \$ unescaped.
  if (address.size() < 4 || address.substr(0, 2) != "/^" ||
      address.substr(address.size() - 2) != "$/")
    return std::nullopt;
  std::string text;
  for (std::size_t i = 2; i < address.size() - 2; ++i) {
    if (address[i] == '\\' && i + 1 < address.size() - 2) ++i;
    text += address[i];
  }
  const std::vector<std::string> source = linesOf(file->text);
  for (std::size_t n = 0; n < source.size(); ++n) {
    // The whole line must be equal, as the pattern is tied to both ends. Of two identical lines
    // the first is taken.
    if (source[n] == text) {
      found.line = static_cast<int>(n) + 1;
      return found;
    }
  }
  return std::nullopt;
}

// An empty found means that the name must have no tag.
struct TagCase {
  const char* name;
  std::optional<Found> found;
};

// Several tags for one name are ordered by their file and then by their pattern, so LEN gives a.f.
// The lower-case len comes from the one line that spells it so.
const TagCase TAG_CASES[] = {
    {"MAIN", Found{"a.f", 1, "p"}},
    {"SOLVE", Found{"b.f", 1, "s"}},
    {"Solve", Found{"b.f", 1, "s"}},  // as the line spells it
    {"FCN", Found{"b.f", 5, "s"}},    // the first of two, in sorted order
    {"FCN2", Found{"b.f", 9, "e"}},
    {"LONELY", Found{"b.f", 12, "f"}},  // a line with \ / and a final $
    {"INIT", Found{"b.f", 16, "b"}},
    {"LEN", Found{"a.f", 3, "c"}},
    {"len", Found{"b.f", 17, "c"}},
    {"SQ", Found{"b.f", 13, "f"}},
    {"sq", Found{"b.f", 13, "f"}},
    {"NOWHERE", std::nullopt},  // defined nowhere
    {"solve", std::nullopt},    // not spelt so anywhere
    {"F", std::nullopt},        // a dummy argument
};

TEST(TagsFileTest, AnEditorFindsEachDefinitionByBinarySearchAndItsPattern) {
  const std::string tags = fixtureTags();
  for (const TagCase& c : TAG_CASES) EXPECT_EQ(lookUp(tags, c.name), c.found) << c.name;
}

// Byte order puts capitals before small letters: SQ stands before Solve, and len and sq come last.
// A slash in the source appears as \/ and the final dollar sign of LONELY's line as \$.
TEST(TagsFileTest, TheFileWhole) {
  EXPECT_EQ(fixtureTags(),
            "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
            "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
            "!_TAG_PROGRAM_NAME\tfxref\t//\n"
            "FCN\tb.f\t/^      SUBROUTINE FCN(N)$/;\"\ts\n"
            "FCN\tsub/c.f\t/^      SUBROUTINE FCN(N)$/;\"\ts\n"
            "FCN2\tb.f\t/^      ENTRY FCN2(N)$/;\"\te\tsubroutine:FCN\n"
            "INIT\tb.f\t/^      BLOCK DATA INIT$/;\"\tb\n"
            "LEN\ta.f\t/^      COMMON \\/LEN\\/ A(10)$/;\"\tc\tprogram:MAIN\n"
            "LEN\tb.f\t/^      COMMON \\/LEN\\/ A(11)$/;\"\tc\tsubroutine:FCN\n"
            "LEN\tb.f\t/^      common \\/len\\/ A(10)$/;\"\tc\tblockData:INIT\n"
            "LONELY\tb.f\t/^      FUNCTION LONELY(X) ! a\\/b\\\\c \\$$/;\"\tf\n"
            "MAIN\ta.f\t/^      PROGRAM MAIN$/;\"\tp\n"
            "SOLVE\tb.f\t/^      subroutine Solve(F, N)$/;\"\ts\n"
            "SQ\tb.f\t/^      sq(Y) = Y*Y$/;\"\tf\tfunction:LONELY\tfile:\n"
            "Solve\tb.f\t/^      subroutine Solve(F, N)$/;\"\ts\n"
            "len\tb.f\t/^      common \\/len\\/ A(10)$/;\"\tc\tblockData:INIT\n"
            "sq\tb.f\t/^      sq(Y) = Y*Y$/;\"\tf\tfunction:LONELY\tfile:\n");
}

// Only a.f refuses its lines, so number and pattern addresses stand in one file and the search has
// to cope with both.
TEST(TagsFileTest, ALineThatCannotBeHadIsAddressedByItsNumber) {
  const GlobalTable table = test_support::globalTableOf(globalFixture());
  const std::string tags = tagsFile(table, [](const std::string& file, int line) {
    return file == "a.f" ? std::nullopt : fixtureLine(file, line);
  });
  EXPECT_NE(tags.find("MAIN\ta.f\t1;\"\tp\n"), std::string::npos);
  EXPECT_NE(tags.find("LEN\ta.f\t3;\"\tc\tprogram:MAIN\n"), std::string::npos);
  EXPECT_EQ(lookUp(tags, "MAIN"), (Found{"a.f", 1, "p"}));
  EXPECT_EQ(lookUp(tags, "SOLVE"), (Found{"b.f", 1, "s"}));
}

TEST(TagsFileTest, UnnamedUnitsAndUnwritableFileNamesGetNoTag) {
  GlobalTable table;
  const auto add = [&](UnitKind kind, const std::string& name, const std::string& file) {
    UnitSummary s;
    s.kind = kind;
    s.unit = {name, file, 1};
    s.commons.push_back({"", {{"K", "INTEGER", 4}}, file, 2});
    table.add(s);
  };
  add(UnitKind::Program, "MAIN__", "p.f");
  add(UnitKind::BlockData, "", "d.f");
  add(UnitKind::Subroutine, "S", "tab\there.f");
  add(UnitKind::Subroutine, "T", "t.f");
  // No LineText is given, so T is addressed by its line number, 1.
  const std::string tags = tagsFile(table, {});
  EXPECT_EQ(tags.substr(tags.find("\nT\t") + 1), "T\tt.f\t1;\"\ts\n");
}

TEST(TagsFileTest, SearchPatternsAndSpellings) {
  const struct {
    const char* line;
    const char* pattern;
  } patterns[] = {
      {"      CALL X", "/^      CALL X$/"},
      {"      A = B / C\r\n", "/^      A = B \\/ C$/"},
      {"C  \\ and $ and ^ and *", "/^C  \\\\ and $ and ^ and *$/"},
      {"      X = '$'$", "/^      X = '$'\\$$/"},
      {"", "/^$/"},
  };
  // A carriage return and line feed are left off, and an empty line gives /^$/, which matches
  // empty lines.
  for (const auto& c : patterns) EXPECT_EQ(searchPattern(c.line), c.pattern) << c.line;
  const struct {
    const char* name;
    const char* line;
    const char* spelt;
  } spellings[] = {
      {"SUB", "      subroutine sub(n)", "sub"},  // not the keyword's first letters
      {"S", "      SUBROUTINE S", "S"},
      {"FCN2", "      entry Fcn2 (n)", "Fcn2"},
      {"X1", "   10 x1(i) = i", "x1"},  // from column 7
      {"A", "      COMMON /a/ A_B", "a"},
      {"GONE", "      SUBROUTINE G ONE", ""},  // split by a blank
      {"AB", "      CALL AB$C(AB)", "AB"},
  };
  // SUB does not match the start of subroutine, because the R after it continues the word; the
  // search goes on to the name itself.
  for (const auto& c : spellings) EXPECT_EQ(spelling(c.name, c.line), c.spelt) << c.line;
}

// Vim itself, run without a terminal, goes to each tag's line.
class TagsInVimTest : public test_support::ScratchDirectoryTest {};

TEST_F(TagsInVimTest, VimGoesToTheDefinition) {
  if (std::system("command -v vim >/dev/null 2>&1") != 0) GTEST_SKIP() << "vim is not installed";
  for (const FortranFile& file : globalFixture()) {
    // A fixture file may lie in a subdirectory, such as sub/c.f, which must exist before the file
    // is written.
    std::filesystem::create_directories(std::filesystem::path(path(file.name)).parent_path());
    write(file.name, file.text);
  }
  write("tags", fixtureTags());
  for (const TagCase& c : TAG_CASES) {
    // Names without a tag have no place to compare, so they are left to the binary search test.
    if (!c.found) continue;
    // Vim runs in silent Ex mode without start-up files, jumps to the tag and writes FILE:LINE
    // into the file "at". The name stands inside single quotes of the shell, so a case must not
    // hold a quote.
    const std::string command =
        "cd '" + directory_.string() +
        "' && vim -u NONE -i NONE -N -n -es -c 'set tags=./tags' -c 'tag " + c.name +
        "' -c 'call writefile([expand(\"%\") . \":\" . line(\".\")], \"at\")'"
        " -c 'qa!' </dev/null >/dev/null 2>&1";
    // Removing the last answer keeps a run that writes nothing from passing with the answer of the
    // case before.
    std::remove(path("at").c_str());
    // The exit status is ignored; what Vim wrote decides the test.
    static_cast<void>(std::system(command.c_str()));
    EXPECT_EQ(contents(path("at")), c.found->file + ":" + std::to_string(c.found->line) + "\n")
        << c.name;
  }
}

}  // namespace
}  // namespace fxref::global
