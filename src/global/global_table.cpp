/*
 * Gathers the summaries of program units and answers questions across them: where a name is
 * defined, who refers to it, and whether units lay out a COMMON block alike. add() gives each unit
 * the next index and enters its names in two maps, by definition and by reference; undefined() and
 * neverCalled() compare the two. commonBlocks() instead reads the stored summaries and sorts the
 * uses of a block into layouts with storageDifference().
 */
#include "global/global_table.h"

#include <algorithm>
#include <set>

namespace fxref::global {

void GlobalTable::add(UnitSummary summary) {
  const std::size_t index = units_.size();
  const auto define = [&](const Definition& d, std::string_view kind) {
    definedAt_[d.name].push_back(definitions_.size());
    definitions_.push_back({d.name, kind, d.file, d.line, index});
  };
  // A unit without a name gets no definition, but it keeps its index, and its entries, references
  // and COMMON blocks still count.
  if (!summary.unit.name.empty()) define(summary.unit, unitKindName(summary.kind));
  for (const Definition& entry : summary.entries) define(entry, "ENTRY");
  for (const ExternalReference& reference : summary.references) {
    std::vector<std::size_t>& callers = callersOf_[reference.name];
    // One unit's references arrive together, so looking at the last caller is enough to list a
    // unit once per name.
    if (callers.empty() || callers.back() != index) callers.push_back(index);
  }
  // Moved last, because the loops above still read summary.
  units_.push_back(std::move(summary));
}

std::vector<const GlobalTable::Defined*> GlobalTable::definitionsOf(std::string_view name) const {
  std::vector<const Defined*> out;
  const auto at = definedAt_.find(name);
  if (at == definedAt_.end()) return out;
  // These pointers hold until the next add(), which may move definitions_.
  for (const std::size_t i : at->second) out.push_back(&definitions_[i]);
  return out;
}

std::vector<std::string> GlobalTable::calls(std::size_t unit) const {
  std::vector<std::string> out;
  for (const ExternalReference& reference : units_.at(unit).references) {
    if (std::find(out.begin(), out.end(), reference.name) == out.end()) {
      out.push_back(reference.name);
    }
  }
  return out;
}

std::vector<std::size_t> GlobalTable::callers(std::string_view name) const {
  const auto at = callersOf_.find(name);
  return at == callersOf_.end() ? std::vector<std::size_t>{} : at->second;
}

std::vector<std::string> GlobalTable::undefined() const {
  std::vector<std::string> out;
  for (const auto& [name, callers] : callersOf_) {
    if (!definedAt_.contains(name)) out.push_back(name);
  }
  return out;
}

std::vector<const GlobalTable::Defined*> GlobalTable::neverCalled() const {
  std::vector<const Defined*> out;
  for (const Defined& d : definitions_) {
    if (d.kind == "PROGRAM" || d.kind == "BLOCK DATA") continue;
    // The match is by name alone, so one reference covers each definition of that name, and a unit
    // that refers to itself counts as called.
    if (!callersOf_.contains(d.name)) out.push_back(&d);
  }
  return out;
}

std::vector<std::string> GlobalTable::definedMoreThanOnce() const {
  std::vector<std::string> out;
  for (const auto& [name, at] : definedAt_) {
    if (at.size() > 1) out.push_back(name);
  }
  return out;
}

namespace {

// A stretch of storage of one type: bytes [begin, end) of elements of a type.
struct Stretch {
  long begin;
  long end;
  std::string type;
};

// The type one element has in storage: REAL*8 is DOUBLE PRECISION, CHARACTER*n is
// CHARACTER, INTEGER*4 is INTEGER.
std::string storageType(std::string_view type) {
  const long size = elementSize(type);
  std::string_view base = type.substr(0, type.find('*'));
  if (base == "CHARACTER") return "CHARACTER";
  if (base == "REAL" && size == 8) return "DOUBLE PRECISION";
  if (base == "COMPLEX" && size == 16) return "DOUBLE COMPLEX";
  // A star size survives only when it is not the default: INTEGER*2 stays as it is, INTEGER*4 and
  // COMPLEX*8 lose theirs.
  if ((base == "INTEGER" || base == "REAL" || base == "LOGICAL" || base == "COMPLEX") &&
      type.find('*') != std::string_view::npos && size != (base == "COMPLEX" ? 8 : 4)) {
    return std::string(type);
  }
  return std::string(base);
}

// The stretches as far as the sizes are known, neighbours of one type joined; whether
// all of the block is known.
bool stretches(const std::vector<CommonMember>& members, std::vector<Stretch>& out) {
  long at = 0;
  for (const CommonMember& m : members) {
    // Beyond a member of unknown size or type no offset is certain, so out keeps just the
    // stretches before it.
    if (m.size < 0 || m.type.empty()) return false;
    std::string type = storageType(m.type);
    if (!out.empty() && out.back().type == type && out.back().end == at) {
      out.back().end += m.size;
    } else if (m.size > 0) {
      out.push_back({at, at + m.size, std::move(type)});
    }
    at += m.size;
  }
  return true;
}

}  // namespace

std::string storageDifference(const std::vector<CommonMember>& a,
                              const std::vector<CommonMember>& b, bool compareLength) {
  std::vector<Stretch> sa, sb;
  const bool wholeA = stretches(a, sa);
  const bool wholeB = stretches(b, sb);
  std::size_t i = 0, j = 0;
  while (i < sa.size() && j < sb.size()) {
    const long begin = std::max(sa[i].begin, sb[j].begin);
    if (sa[i].type != sb[j].type) {
      return "at byte " + std::to_string(begin) + " " + sa[i].type + " and " + sb[j].type;
    }
    // The stretch that ends first is passed. With INTEGER over [0, 8) against INTEGER [0, 4) and
    // REAL [4, 8), j moves on and the next round reports byte 4.
    if (sa[i].end < sb[j].end) ++i;
    else if (sb[j].end < sa[i].end) ++j;
    else { ++i; ++j; }
  }
  if (compareLength && wholeA && wholeB) {
    const long lengthA = sa.empty() ? 0 : sa.back().end;
    const long lengthB = sb.empty() ? 0 : sb.back().end;
    if (lengthA != lengthB) {
      return "length " + std::to_string(lengthA) + " and " + std::to_string(lengthB) + " bytes";
    }
  }
  return {};
}

std::vector<GlobalTable::CommonBlock> GlobalTable::commonBlocks() const {
  std::vector<CommonBlock> out;
  std::map<std::string, std::size_t, std::less<>> index;
  for (std::size_t u = 0; u < units_.size(); ++u) {
    for (const CommonUse& use : units_[u].commons) {
      auto [at, fresh] = index.try_emplace(use.block, out.size());
      if (fresh) out.push_back({use.block, {}, {}, {}});
      // Taken after the push_back, which may move the blocks.
      CommonBlock& block = out[at->second];
      block.units.push_back(u);
      // Blank COMMON may be of a different length in each unit.
      const bool compareLength = !use.block.empty();
      bool placed = false;
      for (Layout& layout : block.layouts) {
        // The members of its first unit stand for a layout; a use joins the first layout that
        // shows no difference.
        if (storageDifference(layout.members, use.members, compareLength).empty()) {
          layout.units.push_back(u);
          placed = true;
          break;
        }
      }
      if (!placed) {
        // Set when the second layout appears and then kept: the note tells how that layout differs
        // from the first.
        if (block.note.empty() && !block.layouts.empty()) {
          block.note = storageDifference(block.layouts.front().members, use.members, compareLength);
        }
        block.layouts.push_back({{u}, use.members});
      }
    }
  }
  return out;
}

}  // namespace fxref::global
