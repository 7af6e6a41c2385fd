/*
 * Turns the joined table into the text of a sorted tags file. tagsFile() makes one pass over the
 * definitions and one over each unit's COMMON blocks and statement functions; Tags::add() formats
 * each as a line, with a second line when the source spells the name differently. Sorting has to
 * wait until both passes are done, and the header goes in front afterwards.
 */
#include "global/tags_file.h"

#include <algorithm>
#include <vector>

namespace fxref::global {

namespace {

// The header is not sorted with the tags. Its lines begin with "!", which comes before every
// character a Fortran name can hold, so the file as a whole still stands in byte order.
constexpr std::string_view HEADER =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tfxref\t//\n";

// Where the statement of a fixed-form line begins: after the label field and the
// continuation column.
constexpr std::size_t STATEMENT_COLUMN = 6;

// Only ASCII letters change, whatever the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The dollar sign and underscore belong to names, so AB is not found inside AB$C.
bool nameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view scopeKind(UnitKind kind) {
  switch (kind) {
    case UnitKind::Program:
      return "program";
    case UnitKind::Subroutine:
      return "subroutine";
    case UnitKind::Function:
      return "function";
    case UnitKind::BlockData:
      return "blockData";
  }
  return "program";
}

char kindLetter(std::string_view kind) {
  if (kind == "PROGRAM") return 'p';
  if (kind == "SUBROUTINE") return 's';
  if (kind == "FUNCTION") return 'f';
  if (kind == "BLOCK DATA") return 'b';
  return 'e';  // ENTRY
}

// Holds the caller's lineText by reference, so it must not outlive the call that made it.
struct Tags {
  const LineText& lineText;
  std::vector<std::string> lines;

  // The tag of a name defined at a file line, and of its spelling there.
  void add(std::string_view name, const std::string& file, int line, char kind,
           std::string_view fields) {
    if (name.empty() || line <= 0 || file.find_first_of("\t\r\n") != std::string::npos) return;
    // Calling an empty std::function throws, so it is tested first; an empty one leads to line
    // numbers throughout.
    const std::optional<std::string> text = lineText ? lineText(file, line) : std::nullopt;
    std::string rest = "\t" + file + "\t";
    rest += text ? searchPattern(*text) : std::to_string(line);
    // To vi, what follows ;" is a comment, which lets the extra fields follow the address.
    rest += ";\"\t";
    rest += kind;
    rest += fields;
    lines.push_back(std::string(name) + rest);
    // Without the line its spelling is unknown, so only the table's form of the name gets a tag.
    if (!text) return;
    const std::string spelt = spelling(name, *text);
    if (!spelt.empty() && spelt != name) lines.push_back(spelt + rest);
  }
};

}  // namespace

std::string searchPattern(std::string_view line) {
  line = withoutLineEnd(line);
  std::string out = "/^";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A dollar sign is special only at the end of a pattern, so one inside the line stays as it
    // is.
    if (c == '\\' || c == '/' || (c == '$' && i + 1 == line.size())) out += '\\';
    out += c;
  }
  out += "$/";
  return out;
}

std::string spelling(std::string_view name, std::string_view line) {
  line = withoutLineEnd(line);
  const auto find = [&](std::size_t from) -> std::string {
    // Adding on the left avoids an unsigned subtraction that would wrap when the name is longer
    // than the line.
    for (std::size_t at = from; at + name.size() <= line.size(); ++at) {
      if (at > 0 && nameCharacter(line[at - 1])) continue;
      const std::size_t end = at + name.size();
      if (end < line.size() && nameCharacter(line[end])) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i)
        same = upper(line[at + i]) == upper(name[i]);
      if (same) return std::string(line.substr(at, name.size()));
    }
    return {};
  };
  if (name.empty()) return {};
  // Starting at the statement keeps the label field out; the whole line is tried only when that
  // finds nothing.
  std::string found = line.size() > STATEMENT_COLUMN ? find(STATEMENT_COLUMN) : std::string();
  return found.empty() ? find(0) : found;
}

std::string tagsFile(const GlobalTable& table, const LineText& lineText) {
  Tags tags{lineText, {}};
  const std::vector<UnitSummary>& units = table.units();
  for (const GlobalTable::Defined& d : table.definitions()) {
    const UnitSummary& unit = units[d.unit];
    // MAIN__ is the compiler's name for a main program that names itself nowhere.
    if (unit.kind == UnitKind::Program && d.name == "MAIN__") continue;
    std::string fields;
    // The scope names the unit that holds the ENTRY, not the ENTRY itself.
    if (d.kind == "ENTRY") fields = "\t" + std::string(scopeKind(unit.kind)) + ":" + unit.unit.name;
    tags.add(d.name, d.file, d.line, kindLetter(d.kind), fields);
  }
  for (const UnitSummary& unit : units) {
    const std::string scope = unit.unit.name.empty()
                                  ? std::string()
                                  : "\t" + std::string(scopeKind(unit.kind)) + ":" + unit.unit.name;
    for (const CommonUse& use : unit.commons) tags.add(use.block, use.file, use.line, 'c', scope);
    for (const Definition& f : unit.statementFunctions) {
      tags.add(f.name, f.file, f.line, 'f', scope + "\tfile:");
    }
  }
  // Whole lines are compared by bytes. The tab after a name sorts below any name character, so FCN
  // comes before FCN2. Equal lines must be neighbours for unique() to drop them; they arise when
  // two units of the same name in one file declare a block with the same text.
  std::sort(tags.lines.begin(), tags.lines.end());
  tags.lines.erase(std::unique(tags.lines.begin(), tags.lines.end()), tags.lines.end());
  std::string out(HEADER);
  for (const std::string& line : tags.lines) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace fxref::global
