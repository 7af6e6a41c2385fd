#include "driver/fortran77_scan.h"

#include "reading/fortran77_rules.h"

namespace fxref {
namespace {

// The offset in the listed line (tabs expanded) of the character at offset column of
// the line as read.
int listedColumn(std::string_view line, int column) {
  int listed = 0;
  for (int i = 0; i < column && i < static_cast<int>(line.size()); ++i) {
    listed = Fortran77Rules::listedAfter(listed, line[static_cast<std::size_t>(i)]);
  }
  return listed;
}

// Enough words to hold a declaration such as DOUBLE PRECISION FUNCTION DLAMCH.
constexpr std::size_t HEADING_WORDS = 8;
// Without a unit keyword among them, this many of the first words name the unit.
constexpr std::size_t PLAIN_HEADING_WORDS = 3;

bool namesUnit(analyser::StatementKind kind) {
  using analyser::StatementKind;
  return kind == StatementKind::Program || kind == StatementKind::Subroutine ||
         kind == StatementKind::Function || kind == StatementKind::BlockData ||
         kind == StatementKind::Entry;
}

}  // namespace

Fortran77Scan::Fortran77Scan(int lastColumn, bool fileLines)
    : analyser_(*this, lastColumn), fileLines_(fileLines) {}

void Fortran77Scan::listen(RunListener& listener, bool places) {
  listener_ = &listener;
  telling_ = &listener != &SILENT_LISTENER;
  places_ = telling_ && places;
}

void Fortran77Scan::beginUnit() {
  table_.clear();
  numbers_.clear();
  keptCount_ = 0;
  heading_.clear();
  headingDone_ = false;
}

void Fortran77Scan::keepLine(std::string_view text, int file, int fileLine) {
  if (keptCount_ == kept_.size()) kept_.emplace_back();
  Kept& kept = kept_[keptCount_++];
  kept.file = file;
  kept.fileLine = fileLine;
  kept.text.assign(text);
}

void Fortran77Scan::tellHeld() {
  for (std::size_t i = 0; i < heldCount_; ++i) {
    const Told& told = held_[i];
    listener_->wordRecorded(told.word, told.statement, told.entry, told.use);
  }
  heldCount_ = 0;
}

void Fortran77Scan::endUnit() {
  analyser_.finish();
  listed();
  table_.sort();
}

int Fortran77Scan::numberOf(int file, int fileLine) const {
  for (const Numbered& numbered : numbers_) {
    if (numbered.file == file && numbered.fileLine == fileLine) return numbered.number;
  }
  return numbers_.empty() ? 0 : numbers_.front().number;
}

void Fortran77Scan::noteHeading(const analyser::Statement& statement) {
  if (statement.references.empty()) return;
  headingDone_ = true;
  const bool naming = namesUnit(statement.kind);
  std::size_t count = 0;
  // The operators are left out (CHARACTER*8 FUNCTION F is CHARACTER 8 FUNCTION F).
  for (const analyser::Reference& reference : statement.references) {
    const analyser::Role role = reference.role;
    if (role == analyser::Role::LabelDefined || role == analyser::Role::Operator) continue;
    if (count == (naming ? HEADING_WORDS : PLAIN_HEADING_WORDS)) break;
    if (count++ > 0) heading_ += ' ';
    heading_ += reference.word;
    if (naming && role != analyser::Role::Keyword && role != analyser::Role::Constant) break;
  }
}

void Fortran77Scan::statement(const analyser::Statement& statement) {
  if (!headingDone_) noteHeading(statement);
  const int number = numberOf(statement.file, statement.fileLine);
  for (const analyser::Reference& reference : statement.references) {
    const bool label = reference.role == analyser::Role::LabelDefined ||
                       reference.role == analyser::Role::LabelReferenced;
    const int shown = fileLines_ ? reference.fileLine : number;
    const int entry = table_.record(reference.word, label, shown, reference);
    if (telling_) tell(reference, number, entry);
  }
  // The lines kept for places: only the one being read can belong to a later statement.
  if (keptCount_ > 1) {
    std::swap(kept_[0], kept_[keptCount_ - 1]);
    keptCount_ = 1;
  }
}

void Fortran77Scan::tell(const analyser::Reference& reference, int statement, int entry) {
  WordUse use;
  use.fileLine = reference.fileLine;
  use.role = reference.role;
  if (places_ && reference.length > 0) {
    for (std::size_t i = keptCount_; i-- > 0;) {
      const Kept& kept = kept_[i];
      if (kept.file != reference.file || kept.fileLine != reference.fileLine) continue;
      if (static_cast<std::size_t>(reference.column - 1 + reference.length) <= kept.text.size()) {
        const int start = listedColumn(kept.text, reference.column - 1);
        use.place = {start, listedColumn(kept.text, reference.column - 1 + reference.length) - start};
      }
      break;
    }
  }
  // A word of the line being read is told once that line is listed.
  if (reference.file != readingFile_ || reference.fileLine != readingLine_) {
    listener_->wordRecorded(reference.word, statement, entry, use);
    return;
  }
  if (heldCount_ == held_.size()) held_.emplace_back();
  Told& told = held_[heldCount_++];
  told.word.assign(reference.word);
  told.statement = statement;
  told.entry = entry;
  told.use = use;
}

void Fortran77Scan::unitEnded(std::span<const analyser::UnitName> names) {
  table_.describe(names);
  table_.forgetSymbols();
}

}  // namespace fxref
