// The program units of a run joined into one table: every definition, who calls whom,
// the externals defined nowhere, the units nobody calls, and the COMMON blocks with the
// units that declare them. Summaries join in the order given; every answer keeps that
// order (a unit's calls in the order it first makes them).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "global/unit_summary.h"

namespace fxref::global {

class GlobalTable {
 public:
  // What a name defines: a unit, or an ENTRY of one (kind "ENTRY").
  struct Defined {
    std::string name;
    std::string_view kind;  // SUBROUTINE, FUNCTION, PROGRAM, BLOCK DATA, ENTRY
    std::string file;
    int line;
    std::size_t unit;  // index of the summary
  };
  // One storage layout of a COMMON block, and the units that give it.
  struct Layout {
    std::vector<std::size_t> units;
    std::vector<CommonMember> members;
  };
  struct CommonBlock {
    std::string name;  // empty for blank COMMON
    std::vector<std::size_t> units;
    // The different storage the units give it; one layout when they agree, or when
    // a member's size is not known.
    std::vector<Layout> layouts;
    // What differs between the first two layouts that differ, in words.
    std::string note;
    bool layoutsDiffer() const { return layouts.size() > 1; }
  };

  void add(UnitSummary summary);

  const std::vector<UnitSummary>& units() const { return units_; }
  // Every definition, units and their ENTRYs in the order given.
  const std::vector<Defined>& definitions() const { return definitions_; }
  std::vector<const Defined*> definitionsOf(std::string_view name) const;
  // The names a unit references, each once.
  std::vector<std::string> calls(std::size_t unit) const;
  // The units that reference a name, each once.
  std::vector<std::size_t> callers(std::string_view name) const;
  // Names referenced and defined nowhere, sorted.
  std::vector<std::string> undefined() const;
  // Subroutines, functions and ENTRYs defined and referenced by no unit, in order.
  std::vector<const Defined*> neverCalled() const;
  // Names with more than one definition, sorted.
  std::vector<std::string> definedMoreThanOnce() const;
  // The COMMON blocks in the order first declared.
  std::vector<CommonBlock> commonBlocks() const;

 private:
  std::vector<UnitSummary> units_;
  std::vector<Defined> definitions_;
  std::map<std::string, std::vector<std::size_t>, std::less<>> definedAt_;  // into definitions_
  std::map<std::string, std::vector<std::size_t>, std::less<>> callersOf_;
};

// Where two layouts of a COMMON block differ: "length 16 and 12 bytes", "at byte 8
// DOUBLE PRECISION and INTEGER"; empty when they give the same storage (however split
// into members) or when one is not known far enough to tell.
std::string storageDifference(const std::vector<CommonMember>& a,
                              const std::vector<CommonMember>& b, bool compareLength);

}  // namespace fxref::global
