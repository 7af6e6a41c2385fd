/*
 * Gathers the facts of one program unit while its statements arrive, settles them when the unit
 * ends, and carries the results through tab-separated text. statement() mostly collects words,
 * because what a name is (function, array, COMMON member) is taken from the name list that
 * unitEnded() receives. unitEnded() checks the collected words against that list, appends the
 * finished summary and empties the state kept for the unit, so the next statement opens a new one.
 * A unit's statements must therefore all arrive before its unitEnded(). encode() and decode() use
 * nothing of the builder, but must agree on tags, field counts and line order.
 */
#include "global/unit_summary.h"

#include <algorithm>
#include <charconv>

namespace fxref::global {

using analyser::NameClass;
using analyser::Role;
using analyser::StatementKind;

std::string_view unitKindName(UnitKind kind) {
  switch (kind) {
    case UnitKind::Program: return "PROGRAM";
    case UnitKind::Subroutine: return "SUBROUTINE";
    case UnitKind::Function: return "FUNCTION";
    case UnitKind::BlockData: return "BLOCK DATA";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a kind is added without a name.
  return "PROGRAM";
}

namespace {

// The whole text must be one decimal number that fits a long: "12" and "+5" pass, while "", "8X"
// and an overflowing number give nullopt. from_chars accepts a minus but no plus, hence the plus
// is taken off first.
std::optional<long> integer(std::string_view text) {
  long value = 0;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Splits the type at its star: "REAL*8" gives base REAL and length 8. Without a star the length
// stays -1, and the base alone chooses the size.
long elementSize(std::string_view type) {
  std::string_view base = type;
  long length = -1;
  const std::size_t star = type.find('*');
  if (star != std::string_view::npos) {
    base = type.substr(0, star);
    const std::optional<long> n = integer(type.substr(star + 1));
    if (!n) return -1;  // CHARACTER*(*), CHARACTER*(N)
    length = *n;
  }
  if (base == "CHARACTER") return length < 0 ? 1 : length;
  // Must stand before the default sizes, or REAL*8 would count as 4.
  if (length >= 0) return length;  // REAL*8, COMPLEX*16, INTEGER*2
  if (base == "INTEGER" || base == "REAL" || base == "LOGICAL") return 4;
  if (base == "DOUBLE PRECISION" || base == "COMPLEX") return 8;
  if (base == "DOUBLE COMPLEX") return 16;
  if (base == "BYTE") return 1;
  return -1;
}

// Multiplies the extents of the dimensions: for "(0:5,3)" the first runs from 0 to 5 and gives 6,
// the second from 1 to 3 and gives 3, so the result is 18.
long elementCount(std::string_view bounds,
                  std::span<const std::pair<std::string, long>> constants) {
  if (bounds.size() < 2 || bounds.front() != '(' || bounds.back() != ')') return -1;
  bounds = bounds.substr(1, bounds.size() - 2);
  // A bound is a literal or exactly the name of a constant. An expression such as N+1, or the * of
  // an assumed size, matches neither and makes the whole count -1.
  const auto value = [&](std::string_view text) -> std::optional<long> {
    if (const std::optional<long> n = integer(text)) return n;
    for (const auto& [name, v] : constants) {
      if (name == text) return v;
    }
    return std::nullopt;
  };
  long count = 1;
  while (true) {
    const std::size_t comma = bounds.find(',');
    const std::string_view dimension = bounds.substr(0, comma);
    const std::size_t colon = dimension.find(':');
    std::optional<long> low = 1;
    if (colon != std::string_view::npos) low = value(dimension.substr(0, colon));
    const std::optional<long> high =
        value(colon == std::string_view::npos ? dimension : dimension.substr(colon + 1));
    // An upper bound one below the lower is let through as an empty dimension: "(1:0)" counts 0
    // elements. Anything lower is refused.
    if (!low || !high || *high < *low - 1) return -1;
    count *= *high - *low + 1;
    if (comma == std::string_view::npos) return count;
    bounds.remove_prefix(comma + 1);
  }
}

UnitSummaryBuilder::UnitSummaryBuilder(std::vector<std::string> files) : files_(std::move(files)) {}

std::string UnitSummaryBuilder::fileName(int file) const {
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return {};
  return files_[static_cast<std::size_t>(file)];
}

// Opens a unit if none is open, then files the statement's words by its kind. ENTRY, COMMON,
// PARAMETER and USE return early, so their words never become candidates for external references.
void UnitSummaryBuilder::statement(const analyser::Statement& statement) {
  const auto firstDeclared = [&]() -> std::string {
    for (const analyser::Reference& reference : statement.references) {
      if (reference.role == Role::Declared) return std::string(reference.word);
    }
    return {};
  };
  // Whatever statement comes first opens the unit and gives it its file and line. If it is no
  // heading, the name MAIN__ and the kind Program set here remain.
  if (!unitBegun_) {
    unitBegun_ = true;
    current_ = UnitSummary{};
    current_.unit = {"MAIN__", fileName(statement.file), statement.fileLine};
    switch (statement.kind) {
      case StatementKind::Program: current_.unit.name = firstDeclared(); break;
      case StatementKind::Subroutine:
        current_.kind = UnitKind::Subroutine;
        current_.unit.name = firstDeclared();
        break;
      case StatementKind::Function:
        current_.kind = UnitKind::Function;
        current_.unit.name = firstDeclared();
        break;
      case StatementKind::BlockData:
        current_.kind = UnitKind::BlockData;
        current_.unit.name = firstDeclared();
        break;
      default: break;
    }
  }
  switch (statement.kind) {
    case StatementKind::Entry:
      current_.entries.push_back({firstDeclared(), fileName(statement.file), statement.fileLine});
      return;
    case StatementKind::Common:
      for (const analyser::Reference& reference : statement.references) {
        if (reference.role != Role::Declared) continue;
        commonWords_.emplace_back(reference.word);
        commonPlaces_.push_back({std::string(reference.word), fileName(reference.file),
                                 reference.fileLine});
      }
      return;
    // The first word is the name being defined. The case breaks rather than returns, because the
    // expression on the right may call externals too.
    case StatementKind::StatementFunction:
      if (!statement.references.empty()) {
        const analyser::Reference& name = statement.references.front();
        statementFunctions_.push_back({std::string(name.word), fileName(name.file), name.fileLine});
      }
      break;
    case StatementKind::Parameter: {
      // NAME = CONSTANT, one word each: the constant's value, for bounds that name it.
      const auto& words = statement.references;
      for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        if (words[i].role != Role::Initialized || words[i + 1].word != "=" ||
            words[i + 2].role != Role::Constant)
          continue;
        // The constant must be the whole value: the list has to end after it, or the next NAME has
        // to begin. The words N = 10 M = 20 give both constants, while a further word that belongs
        // to N's expression leaves N out.
        if (i + 3 < words.size() && words[i + 3].role != Role::Initialized) continue;
        if (const std::optional<long> n = integer(words[i + 2].word)) {
          constants_.emplace_back(std::string(words[i].word), *n);
        }
      }
      return;
    }
    default: break;
  }
  if (statement.kind == StatementKind::Unknown && !statement.references.empty() &&
      statement.references.front().word == "USE") {
    // A module's procedures are the module's, no external of the unit's.
    for (const analyser::Reference& reference : statement.references.subspan(1)) {
      moduleNames_.emplace_back(reference.word);
    }
    return;
  }
  for (const analyser::Reference& reference : statement.references) {
    // The role is kept because unitEnded() asks more of an argument than of a call.
    if (reference.role == Role::Called || reference.role == Role::Argument) {
      candidates_.push_back({std::string(reference.word), reference.role, reference.fileLine});
    }
  }
}

void UnitSummaryBuilder::unitEnded(std::span<const analyser::UnitName> names) {
  // The names come sorted with the labels last: looked up by name alone.
  index_.clear();
  // The map points into names, so its entries may be used only during this call. Labels stay out
  // because a label and a name are different things that the lookup could not tell apart.
  for (const analyser::UnitName& name : names) {
    if (name.nameClass != NameClass::Label) index_.emplace(name.name, &name);
  }
  const auto find = [&](std::string_view name) -> const analyser::UnitName* {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : at->second;
  };
  const auto has = [](const analyser::UnitName& name, std::string_view attribute) {
    return std::find(name.attributes.begin(), name.attributes.end(), attribute) !=
           name.attributes.end();
  };
  // Keeps the words that turned out to be procedures from outside the unit. A dummy procedure is
  // dropped since the caller decides what it stands for, and an argument counts only if it is
  // declared external. Repeated calls are all kept, each with its line.
  for (const Word& word : candidates_) {
    const analyser::UnitName* name = find(word.name);
    if (name == nullptr) continue;
    if (name->nameClass != NameClass::Subroutine && name->nameClass != NameClass::Function) continue;
    if (has(*name, "dummy")) continue;
    if (std::find(moduleNames_.begin(), moduleNames_.end(), word.name) != moduleNames_.end()) continue;
    if (word.role == Role::Argument && !has(*name, "external")) continue;
    current_.references.push_back({word.name, word.line});
  }
  for (const std::string& word : commonWords_) {
    const analyser::UnitName* name = find(word);
    if (name == nullptr) continue;
    std::string block;
    bool member = false;
    std::string_view bounds;
    // The prefix has 11 characters and the closing slash is one more: "in COMMON /BLK/" has 15, so
    // 3 are taken from position 11, giving BLK. "in COMMON //" has 12 and gives the empty name of
    // blank COMMON, which is why member is a separate flag.
    for (const std::string& attribute : name->attributes) {
      if (startsWith(attribute, "in COMMON /") && attribute.size() >= 12) {
        block = attribute.substr(11, attribute.size() - 12);
        member = true;
      } else if (startsWith(attribute, "(")) {
        bounds = attribute;
      }
    }
    if (!member) continue;
    auto use = std::find_if(current_.commons.begin(), current_.commons.end(),
                            [&](const CommonUse& c) { return c.block == block; });
    if (use == current_.commons.end()) {
      current_.commons.push_back({block, {}, {}, 0});
      // push_back may move the elements, so the iterator is taken afresh.
      use = current_.commons.end() - 1;
    }
    if (std::any_of(use->members.begin(), use->members.end(),
                    [&](const CommonMember& m) { return m.name == word; }))
      continue;
    long size = elementSize(name->type);
    const std::string_view type = name->type;
    if (size < 0 && startsWith(type, "CHARACTER*(") && type.back() == ')') {
      // CHARACTER*(N) with N a named constant.
      size = elementCount(type.substr(10), constants_);
    }
    // DOUBLE PRECISION with bounds (10) gives 8 * 10 = 80 bytes. An unknown element size stays -1
    // and is never multiplied.
    if (size >= 0 && name->nameClass == NameClass::Array) {
      const long count = elementCount(bounds, constants_);
      size = count < 0 ? -1 : size * count;
    }
    use->members.push_back({word, std::string(name->type), size});
  }
  // Where each block is first named: its name among the words of the COMMON
  // statements, or for blank COMMON the first of its members. (The words come without
  // their slashes: a member spelt as a block the unit names elsewhere is taken for it.)
  for (CommonUse& use : current_.commons) {
    // The places are in statement order, so the first match is the earliest one.
    for (const Definition& word : commonPlaces_) {
      const analyser::UnitName* name = find(word.name);
      const bool blockName = use.block.empty()
                                 ? name != nullptr && has(*name, "in COMMON //")
                                 : word.name == use.block;
      if (blockName) {
        use.file = word.file;
        use.line = word.line;
        break;
      }
    }
  }
  // An assignment to an array element was collected as well; the name's class sorts it out here.
  // For a repeated name the first place is kept.
  for (Definition& function : statementFunctions_) {
    const analyser::UnitName* name = find(function.name);
    if (name == nullptr || name->nameClass != NameClass::StatementFunction) continue;
    if (std::any_of(current_.statementFunctions.begin(), current_.statementFunctions.end(),
                    [&](const Definition& d) { return d.name == function.name; }))
      continue;
    current_.statementFunctions.push_back(std::move(function));
  }
  summaries_.push_back(std::move(current_));
  current_ = UnitSummary{};
  // Makes the next statement open a new unit. The lists below must be emptied with it, or a
  // constant N of this unit would size the arrays of the next.
  unitBegun_ = false;
  candidates_.clear();
  commonWords_.clear();
  commonPlaces_.clear();
  statementFunctions_.clear();
  constants_.clear();
  moduleNames_.clear();
}

// The text form: a line for each fact, fields separated by tabs, a file name with its
// tabs, newlines and backslashes escaped.
//   U KIND NAME FILE LINE    a unit (KIND a number)
//   E NAME FILE LINE         an ENTRY of the unit above
//   F NAME FILE LINE         a statement function of the unit
//   R NAME LINE              an external reference
//   C BLOCK FILE LINE        a COMMON block the unit declares, where it first does
//   M NAME TYPE SIZE         its next member
namespace {

// The backslash is escaped too; otherwise a name holding a backslash followed by t would come back
// with a tab.
void escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 't' ? '\t' : text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// Empty fields are kept, which blank COMMON relies on for its empty block name. There is at least
// one field even for an empty line, so decode() may read f[0] unchecked.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

// The order of lines carries the structure: decode() gives each line to the latest U, and each M
// to the latest C. Kinds go out as the enumerators' numbers, so reordering UnitKind changes the
// text.
std::string encode(std::span<const UnitSummary> summaries) {
  std::string out;
  for (const UnitSummary& s : summaries) {
    out += "U\t" + std::to_string(static_cast<int>(s.kind)) + "\t" + s.unit.name + "\t";
    escaped(out, s.unit.file);
    out += "\t" + std::to_string(s.unit.line) + "\n";
    for (const Definition& e : s.entries) {
      out += "E\t" + e.name + "\t";
      escaped(out, e.file);
      out += "\t" + std::to_string(e.line) + "\n";
    }
    for (const Definition& f : s.statementFunctions) {
      out += "F\t" + f.name + "\t";
      escaped(out, f.file);
      out += "\t" + std::to_string(f.line) + "\n";
    }
    for (const ExternalReference& r : s.references) {
      out += "R\t" + r.name + "\t" + std::to_string(r.line) + "\n";
    }
    for (const CommonUse& c : s.commons) {
      out += "C\t" + c.block + "\t";
      escaped(out, c.file);
      out += "\t" + std::to_string(c.line) + "\n";
      for (const CommonMember& m : c.members) {
        out += "M\t" + m.name + "\t" + m.type + "\t" + std::to_string(m.size) + "\n";
      }
    }
  }
  return out;
}

// A single malformed line, or a last line without its newline, rejects the whole text. Empty text
// is valid and gives an empty list.
std::optional<std::vector<UnitSummary>> decode(std::string_view text) {
  std::vector<UnitSummary> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> f = fields(text.substr(0, end));
    text.remove_prefix(end + 1);
    const std::string_view tag = f[0];
    if (tag == "U" && f.size() == 5) {
      const std::optional<long> kind = integer(f[1]);
      const std::optional<long> line = integer(f[4]);
      // The 3 is BlockData, the last enumerator; a new kind needs this limit raised, or its units
      // are refused.
      if (!kind || *kind < 0 || *kind > 3 || !line) return std::nullopt;
      UnitSummary s;
      s.kind = static_cast<UnitKind>(*kind);
      s.unit = {std::string(f[2]), unescaped(f[3]), static_cast<int>(*line)};
      out.push_back(std::move(s));
      continue;
    }
    if (out.empty()) return std::nullopt;
    UnitSummary& s = out.back();
    if ((tag == "E" || tag == "F") && f.size() == 4) {
      const std::optional<long> line = integer(f[3]);
      if (!line) return std::nullopt;
      (tag == "E" ? s.entries : s.statementFunctions)
          .push_back({std::string(f[1]), unescaped(f[2]), static_cast<int>(*line)});
    } else if (tag == "R" && f.size() == 3) {
      const std::optional<long> line = integer(f[2]);
      if (!line) return std::nullopt;
      s.references.push_back({std::string(f[1]), static_cast<int>(*line)});
    } else if (tag == "C" && f.size() == 4) {
      const std::optional<long> line = integer(f[3]);
      if (!line) return std::nullopt;
      s.commons.push_back({std::string(f[1]), {}, unescaped(f[2]), static_cast<int>(*line)});
    } else if (tag == "M" && f.size() == 4 && !s.commons.empty()) {
      const std::optional<long> size = integer(f[3]);
      if (!size) return std::nullopt;
      s.commons.back().members.push_back({std::string(f[1]), std::string(f[2]), *size});
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace fxref::global
