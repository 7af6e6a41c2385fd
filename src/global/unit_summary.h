// What the run over many files needs to know of one program unit: what it defines, which
// externals it references, and how it lays out its COMMON blocks. A UnitSummaryBuilder
// listens to the FORTRAN 77 statement analyser and makes one summary for each unit that
// ends; a summary goes to text and back so that a child process can hand it to its parent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analyser/statement_analyser.h"

namespace fxref::global {

enum class UnitKind : std::uint8_t { Program, Subroutine, Function, BlockData };
std::string_view unitKindName(UnitKind kind);

// A name defined at a file line: the unit itself, or one of its ENTRYs.
struct Definition {
  std::string name;
  std::string file;
  int line = 0;
  bool operator==(const Definition&) const = default;
};

// A CALL, a function reference, or an EXTERNAL name passed as an actual argument.
struct ExternalReference {
  std::string name;
  int line = 0;
  bool operator==(const ExternalReference&) const = default;
};

// A member of a COMMON block, in the order the unit's COMMON statements give it. The
// type as the analyser writes it ("DOUBLE PRECISION", "CHARACTER*8", empty when unknown);
// the size in bytes, or -1 when the type's length or an array's bounds are not constants.
struct CommonMember {
  std::string name;
  std::string type;
  long size = -1;
  bool operator==(const CommonMember&) const = default;
};

struct CommonUse {
  std::string block;  // empty for blank COMMON
  std::vector<CommonMember> members;
  // Where the unit first names the block: its first COMMON statement that does.
  std::string file;
  int line = 0;
  bool operator==(const CommonUse&) const = default;
};

struct UnitSummary {
  UnitKind kind = UnitKind::Program;
  // The unit itself; a main program without a PROGRAM statement is MAIN__, a BLOCK DATA
  // without a name is empty.
  Definition unit;
  std::vector<Definition> entries;
  // The unit's statement functions, where each is defined.
  std::vector<Definition> statementFunctions;
  std::vector<ExternalReference> references;
  std::vector<CommonUse> commons;
  bool operator==(const UnitSummary&) const = default;
};

// The bytes one element of a type takes (INTEGER 4, DOUBLE PRECISION 8, CHARACTER*n n,
// TYPE*n n), or -1 when its length is not a constant.
long elementSize(std::string_view type);
// The number of elements of bounds as written, "(10)", "(0:5,3)", or -1 when a bound is
// not an integer constant (after the named constants given).
long elementCount(std::string_view bounds,
                  std::span<const std::pair<std::string, long>> constants = {});

// The summaries as lines of text, and back; nullopt when the text is not one that
// encode() writes.
std::string encode(std::span<const UnitSummary> summaries);
std::optional<std::vector<UnitSummary>> decode(std::string_view text);

// Listens to the analyser of one source: a summary for each unit that ends.
class UnitSummaryBuilder : public analyser::AnalysisSink {
 public:
  // The names of the files the analyser's lines come from, by their number.
  explicit UnitSummaryBuilder(std::vector<std::string> files);

  void statement(const analyser::Statement& statement) override;
  void unitEnded(std::span<const analyser::UnitName> names) override;

  std::vector<UnitSummary>& summaries() { return summaries_; }

 private:
  struct Word {
    std::string name;
    analyser::Role role;
    int line;
  };
  std::string fileName(int file) const;

  std::vector<std::string> files_;
  std::vector<UnitSummary> summaries_;
  bool unitBegun_ = false;
  UnitSummary current_;
  // Words of the unit whose meaning its end decides: calls and arguments (in statement
  // order), the names of COMMON statements, and named constants with a constant value.
  std::vector<Word> candidates_;
  std::vector<std::string> commonWords_;
  // The declared words of the COMMON statements where they stand; the statements that
  // look like statement functions (an array element's assignment looks the same until
  // the unit's end).
  std::vector<Definition> commonPlaces_;
  std::vector<Definition> statementFunctions_;
  std::vector<std::pair<std::string, long>> constants_;
  std::vector<std::string> moduleNames_;  // the words of USE statements
  std::unordered_map<std::string_view, const analyser::UnitName*> index_;
};

}  // namespace fxref::global
